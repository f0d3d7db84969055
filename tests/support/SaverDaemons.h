// What the tests of real screen-saver daemons share: daemons refuse to run programs as root, so
// under root they run as "nobody" (setpriv) in a clean environment, with a home, a TMPDIR and an
// XDG_RUNTIME_DIR of their own owned by that user; the saver they run is found through /proc.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/TestFiles.h"

namespace glimmer::test {

constexpr uid_t Nobody = 65534;

template <typename Check>
bool WaitUntil(Check check, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

// The process whose executable is path, found through /proc.
inline std::optional<pid_t> ProcessRunning(const std::filesystem::path& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path() / "exe", error) == path) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return std::nullopt;
}

inline std::optional<std::string> EnvironmentOf(pid_t pid, const std::string& variable) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string item; std::getline(in, item, '\0');) {
        if (item.rfind(variable + "=", 0) == 0) {
            return item.substr(variable.size() + 1);
        }
    }
    return std::nullopt;
}

inline void GiveToNobody(const std::filesystem::path& folder) {
    (void)::chown(folder.c_str(), Nobody, Nobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        (void)::lchown(entry.path().c_str(), Nobody, Nobody);
    }
}

// The daemon's user: its folders in a private temporary folder, and its commands.
class SaverDaemonUser {
public:
    void Prepare() {
        namespace fs = std::filesystem;
        fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        for (const char* folder : {"home", "tmp", "runtime", "build"}) {
            fs::create_directories(Dir.Path() / folder);
        }
        fs::permissions(Dir.Path() / "runtime", fs::perms::owner_all);
        Home = Dir.Path() / "home";
        Tmp = Dir.Path() / "tmp";
        if (::getuid() == 0) {
            for (const char* folder : {"home", "tmp", "runtime"}) {
                GiveToNobody(Dir.Path() / folder);
            }
        }
    }

    // A screen saver titled "Solid Red" (or titleJson, a JSON string) whose one item is a
    // stretched red picture.
    std::string BuildSolidRedSaver(const std::string& titleJson = "\"Solid Red\"") const {
        const std::filesystem::path build = Dir.Path() / "build";
        WriteFile((build / "red.bmp").string(), SolidBitmapFile(40, 30, 0xFF0000));
        std::ofstream(build / "manifest.json")
            << R"({"header": {"Seconds": 60}, "texts": {"Title": )" << titleJson << "},"
            << R"( "items": [{"file": "red.bmp", "ItemStretch": 1}]})";
        const std::string saver = (build / "solid-red").string();
        Run({GLIMMER_PACK_PATH, "build", (build / "manifest.json").string(), "-o", saver,
             "--runtime", GLIMMER_SAVER});
        return saver;
    }

    // A command run in the daemon's clean environment, as nobody when the test runs as root;
    // GSettings keep their values in a key file of the daemon's home; GTK starts no
    // accessibility bus.
    std::vector<std::string> AsDaemonUser(const std::vector<std::string>& command) const {
        std::vector<std::string> full;
        if (::getuid() == 0) {
            full = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        const char* display = std::getenv("DISPLAY");
        const std::vector<std::string> environment = {
            "env",
            "-i",
            "DISPLAY=" + std::string(display != nullptr ? display : ""),
            "HOME=" + Home.string(),
            "PATH=/usr/bin:/bin",
            "TMPDIR=" + Tmp.string(),
            "XDG_RUNTIME_DIR=" + (Dir.Path() / "runtime").string(),
            "GSETTINGS_BACKEND=keyfile",
            "NO_AT_BRIDGE=1"};
        full.insert(full.end(), environment.begin(), environment.end());
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    TempDir Dir;
    std::filesystem::path Home;
    std::filesystem::path Tmp;
};

}  // namespace glimmer::test
