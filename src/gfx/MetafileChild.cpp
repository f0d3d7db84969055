// Metafiles decoded in a child process under limits.
//
// libwmf, libemf2svg and QtSvg were not written for hostile input: a metafile of a few hundred
// bytes can make them allocate gigabytes or draw for minutes, and nothing in their interfaces
// bounds either. So the decoding runs in a child process whose address space and CPU time the
// kernel limits, and which the parent kills after a wall-clock limit; whatever goes wrong there
// (a limit, a crash, garbage) ends as a broken picture here, never as a stall or a crash of the
// show.
//
// The child is this same executable started again (through /proc/self/exe, so a screen saver
// stays one file wherever it was copied) with a first argument that no program of ours takes.
// Starting a fresh program rather than forking keeps the child clear of the parent's threads and
// locks; posix_spawn starts it without copying the parent's address space. The hand-over to the
// helper mode is the first call of the main of every program that decodes pictures
// (AnswerAsMetafileHelperIfAsked); a program that never made it starts no child, as the child
// would run that program's own main. The helper uses only this file's decoders and the
// libraries they load.
//
// The child writes to descriptor 3: a header of four 32-bit words (magic, width, height, length
// of an error text), then either the error text or the picture's Format_RGB32 rows, tightly
// packed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Metafile.h"

extern char** environ;

namespace glimmer {

namespace {

constexpr const char* HelperFlag = "--glimmer-decode-metafile";
constexpr std::uint32_t Magic = 0x464D4C47;  // "GLMF"
constexpr int ResultDescriptor = 3;
constexpr std::uint32_t MaxErrorLength = 4096;

// ---- the child ----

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
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), MaxErrorLength));
    const std::uint32_t header[4] = {Magic, 0, 0, length};
    return WriteAll(ResultDescriptor, header, sizeof header) &&
           WriteAll(ResultDescriptor, text.data(), length);
}

bool SendPicture(const QImage& picture) {
    const std::uint32_t header[4] = {Magic, static_cast<std::uint32_t>(picture.width()),
                                     static_cast<std::uint32_t>(picture.height()), 0};
    if (!WriteAll(ResultDescriptor, header, sizeof header)) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        if (!WriteAll(ResultDescriptor, picture.constScanLine(y), rowBytes)) {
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
    if (::fcntl(ResultDescriptor, F_GETFD) < 0) {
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
constexpr const char* NoHandOver =
    "this program cannot decode metafiles: its main does not call AnswerAsMetafileHelperIfAsked";

// ---- the parent ----

using Clock = std::chrono::steady_clock;

// Reads exactly count bytes before deadline; false on end of data, error or time-out.
bool ReadAll(int descriptor, void* data, std::size_t count, Clock::time_point deadline,
             bool& timedOut) {
    auto* p = static_cast<char*>(data);
    while (count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            return false;
        }
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (polled < 0 && errno != EINTR) {
            return false;
        }
        if (polled <= 0) {
            continue;
        }
        const ssize_t n = ::read(descriptor, p, count);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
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

// The child's environment: the parent's, drawing off screen.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** v = environ; v != nullptr && *v != nullptr; ++v) {
        if (std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0) {
            variables.emplace_back(*v);
        }
    }
    variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The started child, killed and reaped on every way out.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            Reap();
        }
        if (Output >= 0) {
            ::close(Output);
        }
    }

    bool Start(const std::vector<std::string>& arguments) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return false;
        }
        Output = pipe[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], ResultDescriptor);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The parent may block or catch signals for its own shutdown; the child starts plain.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXCPU, SIGXFSZ, SIGCHLD}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> argumentStrings = arguments;
        std::vector<char*> argv = Pointers(argumentStrings);
        std::vector<std::string> environmentStrings = ChildEnvironment();
        std::vector<char*> envp = Pointers(environmentStrings);
        const int spawned =
            posix_spawn(&Pid, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(pipe[1]);
        if (spawned != 0) {
            Pid = -1;
            errno = spawned;  // posix_spawn returns its error rather than setting errno
            return false;
        }
        return true;
    }

    int Output = -1;

    // Ends the child (if it has not ended by itself already) and tells how it ended: a child
    // that stopped answering because a limit or a fault ended it says so; one that had to be
    // killed here is described by why.
    std::string Kill(const std::string& why) {
        ::kill(Pid, SIGKILL);
        const std::string end = Reap();
        return end.empty() || end == KilledHere ? why : end;
    }

    // Waits for the child's end; a description of an abnormal end, or "" for exit status 0.
    std::string Reap() {
        int status = 0;
        pid_t waited = 0;
        do {
            waited = ::waitpid(Pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        Pid = -1;
        if (waited < 0) {
            return "the metafile decoder was lost";
        }
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGKILL) {
                return KilledHere;
            }
            if (signal == SIGXCPU) {
                return "the metafile decoder ran out of CPU time";
            }
            return std::string("the metafile decoder ended on signal ") + strsignal(signal);
        }
        if (WEXITSTATUS(status) != 0) {
            return "the metafile decoder failed";
        }
        return "";
    }

    static constexpr const char* KilledHere = "the metafile decoder was killed";

private:
    pid_t Pid = -1;
};

}  // namespace

void AnswerAsMetafileHelperIfAsked(int argc, char** argv) {
    if (argc >= 2 && argv != nullptr && argv[1] != nullptr &&
        std::strcmp(argv[1], HelperFlag) == 0) {
        ::_exit(ServeMetafile(argc, argv));
    }
    HelperEntryInPlace = true;
}

Expected<QImage, Error> DecodeMetafileInChild(const std::string& path, MetafileKind kind,
                                              qint64 maxBytes, const MetafileChildLimits& limits) {
    if (!HelperEntryInPlace) {
        return Fail(NoHandOver);
    }
    Child child;
    if (!child.Start({"glimmer-metafile", HelperFlag, kind == MetafileKind::Wmf ? "wmf" : "emf",
                      path, std::to_string(maxBytes), std::to_string(limits.MemoryBytes),
                      std::to_string(limits.CpuSeconds)})) {
        return Fail(std::string("cannot start the metafile decoder: ") + std::strerror(errno));
    }
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(limits.WallMilliseconds);
    bool timedOut = false;
    auto broken = [&](const std::string& what) {
        if (timedOut) {
            child.Kill("");
            return Fail("the metafile decoder took longer than " +
                        std::to_string(limits.WallMilliseconds) + " ms");
        }
        return Fail(child.Kill(what));
    };
    std::uint32_t header[4] = {};
    if (!ReadAll(child.Output, header, sizeof header, deadline, timedOut)) {
        return broken("the metafile decoder gave no answer");
    }
    if (header[0] != Magic) {
        return broken("the metafile decoder answered garbage");
    }
    if (header[3] > 0) {
        if (header[3] > MaxErrorLength) {
            return broken("the metafile decoder answered garbage");
        }
        std::string text(header[3], '\0');
        if (!ReadAll(child.Output, text.data(), text.size(), deadline, timedOut)) {
            return broken("the metafile decoder gave no answer");
        }
        child.Reap();
        return Fail(text);  // the decoder's own verdict
    }
    const std::int64_t width = header[1];
    const std::int64_t height = header[2];
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        width * height * 4 > maxBytes) {
        return broken("the metafile decoder answered a picture of no usable size");
    }
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (picture.isNull()) {
        return broken("out of memory");
    }
    for (int y = 0; y < picture.height(); ++y) {
        if (!ReadAll(child.Output, picture.scanLine(y), static_cast<std::size_t>(width) * 4,
                     deadline, timedOut)) {
            return broken("the metafile decoder's picture ended early");
        }
    }
    if (const std::string end = child.Reap(); !end.empty()) {
        return Fail(end);  // the picture came whole, but its decoder did not end well
    }
    return picture;
}

}  // namespace glimmer
