#include "Build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <vector>

#include "Manifest.h"
#include "package/PackageWriter.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Inputs above this size report their progress on stderr, a line per tenth.
constexpr std::int64_t ProgressThreshold = 50LL * 1024 * 1024;

// The temporary output, for the signal watchdog to remove; guarded by PendingLock.
std::mutex PendingLock;
std::string PendingPath;

// The temporary output: removed when it goes out of scope unless it was renamed into place.
class PendingOutput {
public:
    PendingOutput() = default;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput() {
        const std::lock_guard guard(PendingLock);
        if (!Path.empty() && !Committed) {
            ::unlink(Path.c_str());
        }
        PendingPath.clear();
    }

    Expected<Ok, ToolError> Create(const fs::path& output) {
        fs::path folder = output.parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        // A hidden name in the output's folder, so that the final rename stays on one file system.
        std::string name(".");
        name += output.filename().string();
        name += ".XXXXXX";
        std::string pattern = (folder / name).string();
        const std::lock_guard guard(PendingLock);
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) {
            return Failure("cannot write in " + folder.string() + ": " + std::strerror(errno));
        }
        ::close(descriptor);
        Path = pattern;
        PendingPath = Path;
        return Ok{};
    }

    // Makes the file executable, flushes it to disk and renames it over output.
    Expected<Ok, ToolError> Commit(const fs::path& output) {
        const int descriptor = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced =
            descriptor >= 0 && ::fchmod(descriptor, 0755) == 0 && ::fsync(descriptor) == 0;
        const int savedErrno = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        if (!synced) {
            return Failure("cannot finish " + Path + ": " + std::strerror(savedErrno));
        }
        const std::lock_guard guard(PendingLock);
        if (::rename(Path.c_str(), output.c_str()) != 0) {
            return Failure("cannot replace " + output.string() + ": " + std::strerror(errno));
        }
        Committed = true;
        PendingPath.clear();
        return Ok{};
    }

    const std::string& File() const { return Path; }

private:
    std::string Path;
    bool Committed = false;
};

Expected<fs::path, ToolError> RuntimePath(const BuildRequest& request) {
    if (!request.Runtime.empty()) {
        return fs::path(request.Runtime);
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return Failure("cannot find this program's folder (" + error.message() +
                       "); give --runtime PATH");
    }
    return self.parent_path() / "glimmer-saver";
}

Expected<Ok, ToolError> CopyRuntime(const fs::path& runtime, std::ostream& out) {
    std::ifstream in(runtime, std::ios::binary);
    if (!in) {
        return Failure("cannot read the runtime " + runtime.string() + ": " + std::strerror(errno) +
                       (runtime.filename() == "glimmer-saver" ? " (give --runtime PATH)" : ""));
    }
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
    }
    if (in.bad()) {
        return Failure("cannot read the runtime " + runtime.string());
    }
    return Ok{};
}

// Reports each further tenth of a large build on stderr.
class ProgressReport {
public:
    void operator()(std::int64_t done, std::int64_t total) {
        if (total <= ProgressThreshold) {
            return;
        }
        const int tenth = static_cast<int>(done * 10 / total);
        if (tenth > LastTenth) {
            LastTenth = tenth;
            std::cerr << "glimmer-pack: packed " << tenth * 10 << "% (" << done / (1024 * 1024)
                      << " of " << total / (1024 * 1024) << " MB)\n";
        }
    }

private:
    int LastTenth = 0;
};

}  // namespace

void RemovePendingOutput() {
    const std::lock_guard guard(PendingLock);
    if (!PendingPath.empty()) {
        ::unlink(PendingPath.c_str());
        PendingPath.clear();
    }
}

Expected<Ok, ToolError> BuildScreenSaver(const BuildRequest& request) {
    auto content = ReadManifest(request.Manifest);
    if (!content) {
        return MakeUnexpected(content.Error());
    }
    if (auto ok = PreparePhotos(content->Items, request.Photos, std::cerr); !ok) {
        return ok;
    }
    auto runtime = RuntimePath(request);
    if (!runtime) {
        return MakeUnexpected(runtime.Error());
    }
    const fs::path output(request.Output);
    if (fs::is_directory(output)) {
        return Failure(request.Output + " is a folder; -o names the file to write");
    }

    PendingOutput pending;
    if (auto ok = pending.Create(output); !ok) {
        return ok;
    }
    std::ofstream out(pending.File(), std::ios::binary | std::ios::trunc);
    if (!out) {
        return Failure("cannot write " + pending.File() + ": " + std::strerror(errno));
    }
    if (auto ok = CopyRuntime(*runtime, out); !ok) {
        return ok;
    }
    ProgressReport progress;
    auto written = WritePackage(out, *content, std::ref(progress));
    if (!written) {
        return Failure(request.Output + ": " + written.Error().Detail);
    }
    out.close();
    if (!out) {
        return Failure("cannot write " + pending.File() + ": " + std::strerror(errno));
    }
    return pending.Commit(output);
}

}  // namespace glimmer::pack
