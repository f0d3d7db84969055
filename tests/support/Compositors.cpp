#include "support/Compositors.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace glimmer::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto StartLimit = 30s;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first entry of folder whose name starts with prefix and does not end in suffixToSkip.
std::optional<std::string> EntryStartingWith(const fs::path& folder, const std::string& prefix,
                                             const std::string& suffixToSkip) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool skipped =
            !suffixToSkip.empty() && name.size() >= suffixToSkip.size() &&
            name.compare(name.size() - suffixToSkip.size(), suffixToSkip.size(), suffixToSkip) == 0;
        if (name.rfind(prefix, 0) == 0 && !skipped) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string NameOf(CompositorKind kind) {
    switch (kind) {
        case CompositorKind::Sway:
            return "sway";
        case CompositorKind::KWin:
            return "KWin";
        case CompositorKind::Mutter:
            return "Mutter";
    }
    return {};
}

Compositor::Compositor(CompositorKind kind, int outputs, int width, int height) : Which(kind) {
    User.Prepare();
    Start(outputs, width, height);
}

Compositor::~Compositor() {
    if (KeyboardHolder) {
        ::kill(KeyboardHolder->Id(), SIGTERM);
        KeyboardHolder->Wait(5s);
    }
    if (Server) {
        // dbus-run-session ends its bus and returns once the compositor has gone.
        ::kill(Server->Id(), SIGTERM);
        Server->Wait(10s);
    }
}

std::vector<std::string> Compositor::AsClient(const std::vector<std::string>& command,
                                              const std::vector<std::string>& variables) const {
    std::vector<std::string> inner = {"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=" + DisplayName,
                                      "DBUS_SESSION_BUS_ADDRESS=" + BusAddress};
    if (!SwaySocket.empty()) {
        inner.push_back("SWAYSOCK=" + SwaySocket);
    }
    inner.insert(inner.end(), variables.begin(), variables.end());
    inner.insert(inner.end(), command.begin(), command.end());
    return User.AsDaemonUser(inner);
}

void Compositor::Start(int outputs, int width, int height) {
    const fs::path runtime = User.Dir.Path() / "runtime";
    const std::string busFile = (User.Tmp / "bus-address").string();
    std::vector<std::string> environment = {"env", "-u", "DISPLAY"};
    std::vector<std::string> program;
    switch (Which) {
        case CompositorKind::Sway: {
            const std::string config = (User.Dir.Path() / "sway.conf").string();
            std::ofstream out(config);
            out << "xwayland disable\n";
            for (int output = 0; output < outputs; ++output) {
                const std::string name = "HEADLESS-" + std::to_string(output + 1);
                out << "output " << name << " resolution " << width << "x" << height << " position "
                    << output * width << " 0\n";
                OutputNames.push_back(name);
            }
            environment.insert(
                environment.end(),
                {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                 "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "WLR_LIBINPUT_NO_DEVICES=1"});
            program = {"sway", "-c", config};
            break;
        }
        case CompositorKind::KWin: {
            // The installed program carries a file capability that a process without it in its
            // bounding set may not execute; a plain copy runs the same.
            const fs::path copy = User.Dir.Path() / "build" / "kwin_wayland";
            std::error_code error;
            fs::copy_file("/usr/bin/kwin_wayland", copy, fs::copy_options::overwrite_existing,
                          error);
            if (error) {
                Failure = "kwin_wayland cannot be copied: " + error.message();
                return;
            }
            fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
            program = {copy.string(),    "--virtual",
                       "--width",        std::to_string(width),
                       "--height",       std::to_string(height),
                       "--output-count", std::to_string(outputs),
                       "--socket",       "wayland-glimmer"};
            for (int output = 0; output < outputs; ++output) {
                OutputNames.push_back("Virtual-" + std::to_string(output));
            }
            break;
        }
        case CompositorKind::Mutter: {
            program = {"mutter",   "--headless",        "--wayland",
                       "--no-x11", "--wayland-display", "wayland-glimmer"};
            for (int output = 0; output < outputs; ++output) {
                program.insert(program.end(), {"--virtual-monitor", std::to_string(width) + "x" +
                                                                        std::to_string(height)});
                OutputNames.push_back("Meta-" + std::to_string(output));
            }
            break;
        }
    }
    std::vector<std::string> command = environment;
    command.insert(command.end(),
                   {"dbus-run-session", "--", "sh", "-c",
                    "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0\"; exec \"$@\"", busFile});
    command.insert(command.end(), program.begin(), program.end());
    Server = std::make_unique<Process>(User.AsDaemonUser(command));
    if (!WaitForDisplay()) {
        Failure = NameOf(Which) + " did not come up:\n" + Log();
        return;
    }
    std::istringstream(Slurp(busFile)) >> BusAddress;
    if (Which == CompositorKind::Sway) {
        SwaySocket = (runtime / EntryStartingWith(runtime, "sway-ipc.", "").value_or("")).string();
        // The headless back end has no keyboard: one held for the whole session makes every
        // client bind its keyboard at once, so that no key is lost to a keyboard that a
        // short-lived input program brought and took away again.
        KeyboardHolder = std::make_unique<Process>(AsClient({"wtype", "-s", "3600000"}));
        const bool keyboard = WaitUntil(
            [&] {
                return Run(AsClient({"swaymsg", "-t", "get_inputs"})).Stdout.find("keyboard") !=
                       std::string::npos;
            },
            StartLimit);
        if (!keyboard) {
            Failure = "sway took no virtual keyboard:\n" + Log();
        }
    }
}

bool Compositor::WaitForDisplay() {
    const fs::path runtime = User.Dir.Path() / "runtime";
    return WaitUntil(
               [&] {
                   if (!Server->Running()) {
                       return true;
                   }
                   const auto socket = EntryStartingWith(runtime, "wayland-", ".lock");
                   if (socket && fs::exists(User.Tmp / "bus-address")) {
                       DisplayName = (runtime / *socket).string();
                       return true;
                   }
                   return false;
               },
               StartLimit) &&
           !DisplayName.empty() && Server->Running();
}

QImage Compositor::Screenshot(const std::string& output) const {
    const std::string file = (User.Tmp / ("shot-" + output + ".png")).string();
    fs::remove(file);
    if (!TakesScreenshots() || !Run(AsClient({"grim", "-o", output, file})).Exited) {
        return {};
    }
    return QImage(QString::fromStdString(file));
}

bool Compositor::PressKey(const std::string& key) const {
    switch (Which) {
        case CompositorKind::Sway: {
            const auto result = Run(AsClient({"wtype", "-k", key}));
            return result.Exited && result.ExitCode == 0;
        }
        case CompositorKind::KWin:
        case CompositorKind::Mutter:
            break;
    }
    return false;
}

std::string Compositor::Log() const {
    return Server ? Slurp(Server->OutputPath()) + Slurp(Server->ErrorPath()) : std::string();
}

}  // namespace glimmer::test
