// The child's side of the metafile decoding (see MetafileChild.cpp): the helper mode that the
// same executable enters when started with the helper flag. It limits its own memory, CPU time
// and file size, decodes the one metafile it was given and writes the answer to the result
// descriptor.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/Metafile.h"
#include "gfx/MetafileProtocol.h"

namespace glimmer {

namespace {

bool WriteAll(int descriptor, const void* data, std::size_t count) {
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(descriptor, p, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendError(const std::string& text) {
    const std::uint32_t length =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), MetafileMaxErrorLength));
    const std::uint32_t header[4] = {MetafileAnswerMagic, 0, 0, length};
    return WriteAll(MetafileAnswerDescriptor, header, sizeof header) &&
           WriteAll(MetafileAnswerDescriptor, text.data(), length);
}

bool SendPicture(const QImage& picture) {
    const std::uint32_t header[4] = {MetafileAnswerMagic,
                                     static_cast<std::uint32_t>(picture.width()),
                                     static_cast<std::uint32_t>(picture.height()), 0};
    if (!WriteAll(MetafileAnswerDescriptor, header, sizeof header)) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        if (!WriteAll(MetafileAnswerDescriptor, picture.constScanLine(y), rowBytes)) {
            return false;
        }
    }
    return true;
}

// The address space mapped now, in bytes: the limit is set above what the program has already
// mapped (its libraries, and under AddressSanitizer the shadow memory).
std::int64_t MappedBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return -1;
    }
    long long pages = -1;
    if (std::fscanf(statm, "%lld", &pages) != 1) {
        pages = -1;
    }
    std::fclose(statm);
    return pages < 0 ? -1 : pages * ::sysconf(_SC_PAGESIZE);
}

bool LimitSelf(std::int64_t memoryBytes, int cpuSeconds, std::int64_t fileBytes) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The drawing of a Windows metafile passes through a temporary PNG file.
    const rlimit file{static_cast<rlim_t>(fileBytes), static_cast<rlim_t>(fileBytes)};
    ::setrlimit(RLIMIT_FSIZE, &file);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    // SIGXCPU at the soft limit ends the child; SIGKILL a second later if it is caught.
    const rlimit cpu{used + static_cast<rlim_t>(cpuSeconds),
                     used + static_cast<rlim_t>(cpuSeconds) + 1};
    const std::int64_t mapped = MappedBytes();
    if (mapped < 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0) {
        return false;
    }
    const rlimit memory{static_cast<rlim_t>(mapped + memoryBytes),
                        static_cast<rlim_t>(mapped + memoryBytes)};
    return ::setrlimit(RLIMIT_AS, &memory) == 0;
}

// argv: flag, "wmf" or "emf", path, maxBytes, memoryBytes, cpuSeconds.
int ServeMetafile(int argc, char** argv) {
    if (argc != 7) {
        return 2;
    }
    // The child ends with the thread that started it, whatever happens to that thread.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::fcntl(MetafileAnswerDescriptor, F_GETFD) < 0) {
        return 2;  // started by hand, without the result pipe
    }
    const std::string kind = argv[2];
    const std::string path = argv[3];
    const qint64 maxBytes = std::strtoll(argv[4], nullptr, 10);
    const std::int64_t memoryBytes = std::strtoll(argv[5], nullptr, 10);
    const int cpuSeconds = std::atoi(argv[6]);
    if ((kind != "wmf" && kind != "emf") || maxBytes <= 0 || memoryBytes <= 0 || cpuSeconds <= 0) {
        return SendError("bad arguments for the metafile decoder") ? 0 : 1;
    }
    // QtSvg draws text, which needs the font database of a GUI application; no screen is used.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int appArgc = 1;
    static char* appArgv[] = {argv[0], nullptr};
    std::unique_ptr<QGuiApplication> application;
    if (kind == "emf") {
        application = std::make_unique<QGuiApplication>(appArgc, appArgv);
    }
    if (!LimitSelf(memoryBytes, cpuSeconds, maxBytes + (16 << 20))) {
        return SendError("cannot limit the metafile decoder") ? 0 : 1;
    }
    auto picture = kind == "wmf" ? DecodeWmf(path, maxBytes) : DecodeEmf(path, maxBytes);
    const bool sent = picture ? SendPicture(*picture) : SendError(picture.Error().Detail);
    return sent ? 0 : 1;
}

// Whether this program's main has handed over to the helper mode when asked. A property of the
// program rather than of a run, so it is kept for the process.
std::atomic<bool> HelperEntryInPlace{false};

}  // namespace

bool MetafileHelperEntryInPlace() {
    return HelperEntryInPlace;
}

void AnswerAsMetafileHelperIfAsked(int argc, char** argv) {
    if (argc >= 2 && argv != nullptr && argv[1] != nullptr &&
        std::strcmp(argv[1], MetafileHelperFlag) == 0) {
        ::_exit(ServeMetafile(argc, argv));
    }
    HelperEntryInPlace = true;
}

}  // namespace glimmer
