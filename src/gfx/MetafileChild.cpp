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
// would run that program's own main. This file is the parent's side: it starts the child and
// reads its answer (framed as MetafileProtocol.h says); MetafileHelper.cpp is the child's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/Metafile.h"
#include "gfx/MetafileProtocol.h"

extern char** environ;

namespace glimmer {

namespace {

constexpr const char* NoHandOver =
    "this program cannot decode metafiles: its main does not call AnswerAsMetafileHelperIfAsked";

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
        posix_spawn_file_actions_adddup2(&actions, pipe[1], MetafileAnswerDescriptor);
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

// Whether the answer's picture size is one to read: at most 65535 pixels a side, and no more
// bytes than the caller allows.
bool UsableSize(std::int64_t width, std::int64_t height, qint64 maxBytes) {
    return width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
           width * height * 4 <= maxBytes;
}

// Reads the answer's rows into picture; false when they end early or time out.
bool ReadRows(int descriptor, QImage& picture, Clock::time_point deadline, bool& timedOut) {
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        if (!ReadAll(descriptor, picture.scanLine(y), rowBytes, deadline, timedOut)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Expected<QImage, Error> DecodeMetafileInChild(const std::string& path, MetafileKind kind,
                                              qint64 maxBytes, const MetafileChildLimits& limits) {
    if (!MetafileHelperEntryInPlace()) {
        return Fail(NoHandOver);
    }
    Child child;
    if (!child.Start({"glimmer-metafile", MetafileHelperFlag,
                      kind == MetafileKind::Wmf ? "wmf" : "emf", path, std::to_string(maxBytes),
                      std::to_string(limits.MemoryBytes), std::to_string(limits.CpuSeconds)})) {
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
    if (header[0] != MetafileAnswerMagic) {
        return broken("the metafile decoder answered garbage");
    }
    if (header[3] > 0) {
        if (header[3] > MetafileMaxErrorLength) {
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
    if (!UsableSize(width, height, maxBytes)) {
        return broken("the metafile decoder answered a picture of no usable size");
    }
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (picture.isNull()) {
        return broken("out of memory");
    }
    if (!ReadRows(child.Output, picture, deadline, timedOut)) {
        return broken("the metafile decoder's picture ended early");
    }
    if (const std::string end = child.Reap(); !end.empty()) {
        return Fail(end);  // the picture came whole, but its decoder did not end well
    }
    return picture;
}

}  // namespace glimmer
