// A headless sway for glimmer-idle's tests: two virtual outputs, software rendering, no Xwayland,
// run as "nobody" when the test runs as root (sway refuses root) with a runtime folder of its own.
// Its clients reach it through the absolute path of its socket, which root may open.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/SaverDaemons.h"
#include "support/TestFiles.h"

namespace glimmer::test {

class HeadlessSway {
public:
    HeadlessSway() {
        namespace fs = std::filesystem;
        fs::permissions(Dir.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(Dir.Path() / "home");
        fs::create_directories(Dir.Path() / "runtime");
        fs::permissions(Dir.Path() / "runtime", fs::perms::owner_all);
        std::ofstream(Dir.Path() / "config") << "xwayland disable\n"
                                                "output * bg #000000 solid_color\n";
        fs::permissions(Dir.Path() / "config",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        std::vector<std::string> command;
        if (::getuid() == 0) {
            GiveToNobody(Dir.Path() / "home");
            GiveToNobody(Dir.Path() / "runtime");
            command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        const std::vector<std::string> sway = {
            "env",
            "-i",
            "PATH=/usr/bin:/bin",
            "HOME=" + (Dir.Path() / "home").string(),
            "XDG_RUNTIME_DIR=" + (Dir.Path() / "runtime").string(),
            "WLR_BACKENDS=headless",
            "WLR_RENDERER=pixman",
            "WLR_HEADLESS_OUTPUTS=2",
            "WLR_LIBINPUT_NO_DEVICES=1",
            "sway",
            "-c",
            (Dir.Path() / "config").string()};
        command.insert(command.end(), sway.begin(), sway.end());
        Sway = std::make_unique<Process>(command);
        WaitUntil([&] { return !IpcSocket().empty() && Command("-t get_version"); },
                  std::chrono::seconds(20));
    }

    // Empty when sway did not start.
    std::string Socket() const {
        const auto socket = Dir.Path() / "runtime" / "wayland-1";
        return std::filesystem::exists(socket) && !IpcSocket().empty() ? socket.string() : "";
    }

    // Runs `swaymsg ARGUMENTS` (split at spaces); true when sway answered with success.
    bool Command(const std::string& arguments) const {
        std::vector<std::string> command = {"swaymsg", "-s", IpcSocket()};
        std::size_t start = 0;
        while (start < arguments.size()) {
            const auto end = std::min(arguments.find(' ', start), arguments.size());
            command.push_back(arguments.substr(start, end - start));
            start = end + 1;
        }
        return Run(command, std::chrono::seconds(10)).ExitCode == 0;
    }

private:
    std::string IpcSocket() const {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(Dir.Path() / "runtime", error)) {
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                return entry.path().string();
            }
        }
        return {};
    }

    TempDir Dir;
    std::unique_ptr<Process> Sway;
};

}  // namespace glimmer::test
