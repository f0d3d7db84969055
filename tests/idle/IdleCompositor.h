// Headless compositors for glimmer-idle's tests: sway (two virtual outputs, software rendering,
// no Xwayland), KWin (--virtual) and Mutter (--headless with a virtual monitor), each run as
// "nobody" when the test runs as root (compositors refuse root) with a runtime folder of its
// own. KWin and Mutter get a session bus of their own (dbus-run-session), whose address they
// write to a file; Mutter's idle monitor is on that bus, so its clients run as the same user.
// Wayland clients reach each compositor through the absolute path of its socket, which root
// may open.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/SaverDaemons.h"
#include "support/TestFiles.h"

namespace glimmer::test {

enum class CompositorKind { Sway, KWin, Mutter };

inline const char* CompositorName(CompositorKind kind) {
    switch (kind) {
        case CompositorKind::Sway:
            return "sway";
        case CompositorKind::KWin:
            return "kwin_wayland";
        case CompositorKind::Mutter:
            return "mutter";
    }
    return "?";
}

class HeadlessCompositor {
public:
    explicit HeadlessCompositor(CompositorKind kind) : Kind(kind) {
        namespace fs = std::filesystem;
        fs::permissions(Dir.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(Dir.Path() / "home");
        fs::create_directories(Dir.Path() / "runtime");
        fs::permissions(Dir.Path() / "runtime", fs::perms::owner_all);
        if (::getuid() == 0) {
            GiveToNobody(Dir.Path() / "home");
            GiveToNobody(Dir.Path() / "runtime");
        }
        Compositor = std::make_unique<Process>(AsUser(Command()));
        WaitUntil([&] { return !Socket().empty(); }, std::chrono::seconds(30));
    }

    // Ends the compositor and everything it or its bus started: every process whose
    // XDG_RUNTIME_DIR is this compositor's folder (dbus-run-session leaves its child behind).
    ~HeadlessCompositor() {
        const std::string runtime = (Dir.Path() / "runtime").string();
        for (int round = 0; round < 2; ++round) {
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") == std::string::npos &&
                    EnvironmentOf(std::stoi(name), "XDG_RUNTIME_DIR") == runtime) {
                    ::kill(std::stoi(name), round == 0 ? SIGTERM : SIGKILL);
                }
            }
            if (round == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a grace period
            }
        }
    }

    // Empty when the compositor did not start.
    std::string Socket() const {
        const auto socket = Dir.Path() / "runtime" /
                            (Kind == CompositorKind::Sway ? "wayland-1" : "wayland-glimmer");
        const bool busReady = Kind == CompositorKind::Sway || !SessionBus().empty();
        const bool ipcReady = Kind != CompositorKind::Sway || !SwayIpcSocket().empty();
        return std::filesystem::exists(socket) && busReady && ipcReady ? socket.string() : "";
    }

    // The compositor's own session bus (KWin, Mutter), or empty.
    std::string SessionBus() const {
        std::ifstream in(Dir.Path() / "runtime" / "bus-address");
        std::string address;
        std::getline(in, address);
        return address;
    }

    // command run as the compositor's user (setpriv when the test runs as root).
    static std::vector<std::string> AsUser(const std::vector<std::string>& command) {
        std::vector<std::string> full;
        if (::getuid() == 0) {
            full = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    const std::filesystem::path& Folder() const { return Dir.Path(); }

    // Moves sway's pointer, which counts as the user's input (sway only).
    bool MovePointer() const {
        return Run({"swaymsg", "-s", SwayIpcSocket(), "seat", "seat0", "cursor", "move", "5", "5"},
                   std::chrono::seconds(10))
                   .ExitCode == 0;
    }

private:
    std::vector<std::string> Command() const {
        const std::string home = (Dir.Path() / "home").string();
        const std::string runtime = (Dir.Path() / "runtime").string();
        std::vector<std::string> command = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home,
                                            "XDG_RUNTIME_DIR=" + runtime};
        // dbus-run-session's bus address, written where the test finds it.
        const std::vector<std::string> ownBus = {
            "dbus-run-session",
            "--",
            "sh",
            "-c",
            "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$XDG_RUNTIME_DIR/bus-address\"; exec \"$@\"",
            "sh"};
        std::vector<std::string> compositor;
        switch (Kind) {
            case CompositorKind::Sway: {
                std::ofstream(Dir.Path() / "sway.conf") << "xwayland disable\n"
                                                           "output * bg #000000 solid_color\n";
                std::filesystem::permissions(Dir.Path() / "sway.conf",
                                             std::filesystem::perms::others_read,
                                             std::filesystem::perm_options::add);
                command.insert(command.end(),
                               {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                "WLR_HEADLESS_OUTPUTS=2", "WLR_LIBINPUT_NO_DEVICES=1"});
                compositor = {"sway", "-c", (Dir.Path() / "sway.conf").string()};
                break;
            }
            case CompositorKind::KWin: {
                // A copy without the file capability (CAP_SYS_NICE) of the installed program:
                // where that capability is outside the bounding set, as in containers, exec of
                // the original fails with EPERM for an ordinary user.
                const auto copy = Dir.Path() / "kwin_wayland";
                std::filesystem::copy_file("/usr/bin/kwin_wayland", copy);
                command.insert(command.end(), {"QT_QPA_PLATFORM=offscreen"});
                command.insert(command.end(), ownBus.begin(), ownBus.end());
                compositor = {copy.string(), "--virtual",       "--no-lockscreen",
                              "--socket",    "wayland-glimmer", "--width",
                              "640",         "--height",        "400"};
                break;
            }
            case CompositorKind::Mutter:
                command.insert(command.end(), ownBus.begin(), ownBus.end());
                compositor = {"mutter",
                              "--headless",
                              "--wayland",
                              "--no-x11",
                              "--wayland-display",
                              "wayland-glimmer",
                              "--virtual-monitor",
                              "640x400"};
                break;
        }
        command.insert(command.end(), compositor.begin(), compositor.end());
        return command;
    }

    // sway names its sockets itself: wayland-1 (its runtime folder is its own) and sway-ipc.*.
    std::string SwayIpcSocket() const {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(Dir.Path() / "runtime", error)) {
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                return entry.path().string();
            }
        }
        return {};
    }

    CompositorKind Kind;
    TempDir Dir;
    std::unique_ptr<Process> Compositor;
};

}  // namespace glimmer::test
