/*
 * Starts a headless sway, KWin or Mutter under the daemon user inside its own dbus-run-session,
 * waits until its Wayland socket, sway's IPC socket and the bus address file appear, then lets
 * tests drive it through client programs. AsClient wraps every such program with the display, bus
 * and sway socket variables, and screenshots, key presses, pointer moves and window listings all
 * go through it. Failure is set with a message when start-up or the keyboard goes wrong, and Log
 * reads the server's output and error files. Destruction ends the keyboard holder, then the
 * compositor through the pid its shell wrote, then every process still using the user's runtime
 * folder.
 */
#include "support/Compositors.h"

#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace glimmer::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Bounds each wait for the display, for the held keyboard and for a KWin window listing.
constexpr auto StartLimit = 30s;

// A file that cannot be opened inserts no characters, so the result is an empty string, which the
// callers' parsing then rejects.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes whose XDG_RUNTIME_DIR is runtime.
std::vector<pid_t> ProcessesUsing(const std::string& runtime) {
    std::vector<pid_t> found;
    // The error-code forms: a process may end while the folder is read.
    std::error_code error;
    // With the error_code forms the loop stops at the first error instead of throwing.
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Only all-digit entries of /proc are processes, so std::stoi always gets digits here.
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            EnvironmentOf(std::stoi(name), "XDG_RUNTIME_DIR") == runtime) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// The first entry of folder whose name starts with prefix and does not end in suffixToSkip.
std::optional<std::string> EntryStartingWith(const fs::path& folder, const std::string& prefix,
                                             const std::string& suffixToSkip) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A name ending in the suffix is skipped: with suffix ".lock", "wayland-1.lock" is skipped
        // and "wayland-1" is not; an empty suffix skips nothing.
        const bool skipped =
            !suffixToSkip.empty() && name.size() >= suffixToSkip.size() &&
            name.compare(name.size() - suffixToSkip.size(), suffixToSkip.size(), suffixToSkip) == 0;
        // rfind at position 0 is a starts-with test; "first" means first in directory order, which
        // std::filesystem leaves unspecified, and a missing folder yields nullopt.
        if (name.rfind(prefix, 0) == 0 && !skipped) {
            return name;
        }
    }
    return std::nullopt;
}

// The Linux key code of the few XKB key names the tests press.
int LinuxKeyCode(const std::string& key) {
    // Codes from the Linux input event codes (Escape is 1, Return 28); any other name gives 0.
    static const std::pair<const char*, int> Codes[] = {
        {"Escape", 1}, {"Return", 28}, {"space", 57}, {"F1", 59}, {"F2", 60}};
    for (const auto& [name, code] : Codes) {
        if (key == name) {
            return code;
        }
    }
    return 0;
}

// The windows of sway's layout tree, read from its JSON by the few fields they need: every
// node with a "pid" is a window; its "rect" and "fullscreen_mode" come before its children.
void ReadSwayWindows(const std::string& tree, std::vector<Compositor::Window>& windows) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(tree), &error);
    // Walks the tree depth first with an explicit stack; JSON that fails to parse gives an empty
    // object and so no windows.
    std::vector<QJsonObject> pending = {document.object()};
    while (!pending.empty()) {
        const QJsonObject node = pending.back();
        pending.pop_back();
        if (node.contains(QStringLiteral("pid"))) {
            const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
            Compositor::Window window;
            window.Pid = node.value(QStringLiteral("pid")).toInt();
            window.X = rect.value(QStringLiteral("x")).toInt();
            window.Y = rect.value(QStringLiteral("y")).toInt();
            window.Width = rect.value(QStringLiteral("width")).toInt();
            window.Height = rect.value(QStringLiteral("height")).toInt();
            window.FullScreen = node.value(QStringLiteral("fullscreen_mode")).toInt() != 0;
            windows.push_back(window);
        }
        // Both tiled and floating children are visited, so floating windows are listed too.
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
                pending.push_back(child.toObject());
            }
        }
    }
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
    // Reached only by a value outside the enum.
    return {};
}

bool Installed(CompositorKind kind) {
    const char* program = kind == CompositorKind::Sway   ? "sway"
                          : kind == CompositorKind::KWin ? "kwin_wayland"
                                                         : "mutter";
    // command -v exits 0 only when the program is found on PATH.
    return Run({"sh", "-c", std::string("command -v ") + program}).ExitCode == 0;
}

Compositor::Compositor(CompositorKind kind, int outputs, int width, int height, bool panel)
    : Which(kind), Panel(panel && kind == CompositorKind::Sway) {
    User.Prepare();
    Start(outputs, width, height);
}

Compositor::~Compositor() {
    // The holder is a client of the compositor, so it is ended while the compositor still runs.
    if (KeyboardHolder) {
        ::kill(KeyboardHolder->Id(), SIGTERM);
        KeyboardHolder->Wait(5s);
    }
    if (Server) {
        // The compositor is ended itself: dbus-run-session then ends its bus and returns. (Ended
        // by a signal, it would leave both running.)
        std::istringstream pidText(Slurp((User.Tmp / "bus-address.pid").string()));
        // Requiring pid > 1 keeps a missing or unreadable file from becoming kill(0), which would
        // signal this whole process group, or from signalling init.
        if (pid_t pid = 0; pidText >> pid && pid > 1) {
            ::kill(pid, SIGTERM);
        }
        Server->Wait(20s);
    }
    // Runs last, after the compositor and its bus have had their chance to end.
    EndLeftovers();
}

// Ends what the compositor or its bus started and left running: every process in the user's
// runtime folder, given a moment to end by itself first.
void Compositor::EndLeftovers() const {
    // SIGTERM to each user of the runtime folder, two seconds to vanish, then SIGKILL to whatever
    // is left.
    const std::string runtime = (User.Dir.Path() / "runtime").string();
    for (const pid_t pid : ProcessesUsing(runtime)) {
        ::kill(pid, SIGTERM);
    }
    if (!WaitUntil([&] { return ProcessesUsing(runtime).empty(); }, 2s)) {
        for (const pid_t pid : ProcessesUsing(runtime)) {
            ::kill(pid, SIGKILL);
        }
    }
}

std::vector<std::string> Compositor::AsClient(const std::vector<std::string>& command,
                                              const std::vector<std::string>& variables) const {
    // DISPLAY is removed so no client falls back to X; env applies assignments left to right, so a
    // caller's variables listed later override these.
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
    // The shell that becomes the compositor writes its process id beside the bus address.
    const std::string busFile = (User.Tmp / "bus-address").string();
    std::vector<std::string> environment = {"env", "-u", "DISPLAY"};
    std::vector<std::string> program;
    switch (Which) {
        case CompositorKind::Sway: {
            const std::string config = (User.Dir.Path() / "sway.conf").string();
            std::ofstream out(config);
            out << "xwayland disable\n";
            // Outputs sit side by side: with two 800x600 outputs, HEADLESS-1 is at 0 0 and
            // HEADLESS-2 at 800 0.
            for (int output = 0; output < outputs; ++output) {
                const std::string name = "HEADLESS-" + std::to_string(output + 1);
                out << "output " << name << " resolution " << width << "x" << height << " position "
                    << output * width << " 0\n";
                OutputNames.push_back(name);
            }
            if (Panel) {
                // No status line and no workspace buttons: the bar is its background alone.
                char colour[8];
                // Eight bytes hold "#RRGGBB" and its terminator; a colour of 0x808080 becomes
                // "#808080".
                std::snprintf(colour, sizeof colour, "#%06X", PanelColour);
                out << "bar {\n    position top\n    height " << PanelHeight
                    << "\n    workspace_buttons no\n    colors {\n        background " << colour
                    << "\n    }\n}\n";
            }
            // wlroots variables: the headless back end, the pixman software renderer, one headless
            // output per requested output, and no libinput devices.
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
            // Mode 0755, so the copy can be executed by a user other than its owner.
            fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
            program = {
                copy.string(),           "--virtual", "--no-lockscreen",      "--width",
                std::to_string(width),   "--height",  std::to_string(height), "--output-count",
                std::to_string(outputs), "--socket",  "wayland-glimmer"};
            for (int output = 0; output < outputs; ++output) {
                OutputNames.push_back("Virtual-" + std::to_string(output));
            }
            break;
        }
        case CompositorKind::Mutter: {
            program = {"mutter",   "--headless",        "--wayland",
                       "--no-x11", "--wayland-display", "wayland-glimmer"};
            for (int output = 0; output < outputs; ++output) {
                // Mutter takes one --virtual-monitor WIDTHxHEIGHT pair per output.
                program.insert(program.end(), {"--virtual-monitor", std::to_string(width) + "x" +
                                                                        std::to_string(height)});
                OutputNames.push_back("Meta-" + std::to_string(output));
            }
            break;
        }
    }
    std::vector<std::string> command = environment;
    // In the sh script $0 is the bus file and "$@" the compositor command; $$ is written before
    // exec, and exec makes that shell the compositor, so the .pid file holds the compositor's own
    // pid.
    command.insert(command.end(),
                   {"dbus-run-session", "--", "sh", "-c",
                    "echo $$ > \"$0.pid\"; printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0\"; "
                    "exec \"$@\"",
                    busFile});
    command.insert(command.end(), program.begin(), program.end());
    Server = std::make_unique<Process>(User.AsDaemonUser(command));
    if (!WaitForDisplay()) {
        Failure = NameOf(Which) + " did not come up:\n" + Log();
        return;
    }
    // Only the first whitespace-separated word of the file is kept as the address.
    std::istringstream(Slurp(busFile)) >> BusAddress;
    if (Which == CompositorKind::Sway) {
        // -s 3600000 has wtype sleep an hour, so its keyboard stays for the session.
        HoldKeyboard({"wtype", "-s", "3600000"});
    } else if (Which == CompositorKind::KWin) {
        // The desktop entry must exist before the fake input holder starts, or KWin refuses it.
        AllowKWinFakeInput();
        HoldKeyboard({GLIMMER_KWIN_FAKE_INPUT, "hold", "-"});
    }
}

// The virtual back ends have no keyboard: one held for the whole session makes every client
// bind its keyboard at once, so that no key is lost to a keyboard that a short-lived input
// program brought and took away again.
void Compositor::HoldKeyboard(const std::vector<std::string>& holder) {
    KeyboardHolder = std::make_unique<Process>(AsClient(holder));
    // Polls wayland-info until a keyboard appears in its output.
    const bool held = WaitUntil(
        [&] {
            return Run(AsClient({"wayland-info"})).Stdout.find("keyboard") != std::string::npos;
        },
        StartLimit);
    if (!held) {
        Failure = NameOf(Which) + " took no keyboard from " + holder[0] + ":\n" + Log();
    }
}

// KWin lets a program use its fake input only when a desktop entry of the program's executable
// asks for it.
void Compositor::AllowKWinFakeInput() {
    const fs::path applications = User.Home / ".local" / "share" / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "glimmer-kwin-fake-input.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test input\nNoDisplay=true\n"
        << "Exec=" << GLIMMER_KWIN_FAKE_INPUT << "\n"
        << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
    // Only a root test run hands the home folder over, before the client-side tool below reads it.
    if (::getuid() == 0) {
        GiveToNobody(User.Home);
    }
    // Rebuilds the KDE service cache so the new desktop entry is known.
    Run(AsClient({"kbuildsycoca5"}));
}

bool Compositor::WaitForDisplay() {
    const fs::path runtime = User.Dir.Path() / "runtime";
    return WaitUntil(
               [&] {
                   // A dead server ends the wait at once; the checks after WaitUntil then make the
                   // result false.
                   if (!Server->Running()) {
                       return true;
                   }
                   // The ".lock" file beside the socket shares its prefix and must not be taken
                   // for it.
                   const auto socket = EntryStartingWith(runtime, "wayland-", ".lock");
                   // sway opens its IPC socket after its Wayland one.
                   const auto ipc = EntryStartingWith(runtime, "sway-ipc.", "");
                   const bool ipcReady = Which != CompositorKind::Sway || ipc;
                   if (socket && ipcReady && fs::exists(User.Tmp / "bus-address")) {
                       DisplayName = (runtime / *socket).string();
                       SwaySocket = ipc ? (runtime / *ipc).string() : "";
                       return true;
                   }
                   return false;
               },
               StartLimit) &&
           !DisplayName.empty() && Server->Running();
}

QImage Compositor::Screenshot(const std::string& output) const {
    const std::string file = (User.Tmp / ("shot-" + output + ".png")).string();
    // Removing the old shot keeps a stale file from being loaded when grim fails; a missing file
    // loads as a null QImage.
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
        case CompositorKind::KWin: {
            const auto result =
                Run(AsClient({GLIMMER_KWIN_FAKE_INPUT, "key", std::to_string(LinuxKeyCode(key))}));
            return result.Exited && result.ExitCode == 0;
        }
        case CompositorKind::Mutter:
            // Mutter has no key path here, so it always reports false.
            break;
    }
    return false;
}

bool Compositor::MovePointer(int x, int y) const {
    if (!MovesPointer()) {
        return false;
    }
    const auto result =
        Run(AsClient({GLIMMER_KWIN_FAKE_INPUT, "move", std::to_string(x), std::to_string(y)}));
    return result.Exited && result.ExitCode == 0;
}

bool Compositor::NudgePointer(int dx, int dy) const {
    if (!MovesPointer()) {
        return false;
    }
    const auto result =
        Run(AsClient({GLIMMER_KWIN_FAKE_INPUT, "nudge", std::to_string(dx), std::to_string(dy)}));
    return result.Exited && result.ExitCode == 0;
}

bool Compositor::StirCursor() const {
    if (Which != CompositorKind::Sway) {
        return false;
    }
    // Moves sway's cursor by 5 5 relative to where it is.
    const auto result = Run(AsClient({"swaymsg", "seat", "seat0", "cursor", "move", "5", "5"}));
    return result.Exited && result.ExitCode == 0;
}

std::vector<Compositor::Window> Compositor::Windows() const {
    std::vector<Window> windows;
    if (Which == CompositorKind::Sway) {
        // -r gives the raw JSON tree that ReadSwayWindows walks.
        const std::string tree = Run(AsClient({"swaymsg", "-t", "get_tree", "-r"})).Stdout;
        ReadSwayWindows(tree, windows);
    } else if (Which == CompositorKind::KWin) {
        windows = KWinWindows();
    }
    return windows;
}

std::vector<Compositor::Window> Compositor::StackedWindows() const {
    // Only KWin reports a stacking order; others give an empty list. Sorting is ascending, so the
    // bottom window comes first.
    std::vector<Window> windows =
        Which == CompositorKind::KWin ? KWinWindows() : std::vector<Window>();
    std::sort(windows.begin(), windows.end(),
              [](const Window& low, const Window& high) { return low.Stacking < high.Stacking; });
    return windows;
}

std::vector<Compositor::Window> Compositor::KWinWindows() const {
    std::vector<Window> windows;
    // A script printed into KWin's log, each listing marked apart from the ones before.
    const std::string mark = "glimmer-listing-" + std::to_string(++Listings);
    const std::string script = (User.Tmp / (mark + ".js")).string();
    std::ofstream(script) << "for (const c of workspace.clientList()) {\n"
                          << "    print('" << mark << "', c.pid, c.frameGeometry.x,"
                          << " c.frameGeometry.y, c.frameGeometry.width,"
                          << " c.frameGeometry.height, c.fullScreen ? 1 : 0, c.stackingOrder);\n}\n"
                          << "print('" << mark << "-end');\n";
    // Readable by every user, as the compositor runs under the daemon user rather than as the
    // test.
    fs::permissions(script, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The mark doubles as the script's name at load time; start then runs the loaded script.
    Run(AsClient({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                  "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript", script, mark}));
    Run(AsClient({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                  "/Scripting", "--method", "org.kde.kwin.Scripting.start"}));
    std::string log;
    // If the end mark never shows within the limit, whatever log was last read is parsed as it is.
    WaitUntil(
        [&] {
            log = Log();
            return log.find(mark + "-end") != std::string::npos;
        },
        StartLimit);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string prefix, name;
        Window window;
        int fullScreen = 0;
        // The first word is whatever KWin puts before printed text and is skipped; a line such as
        // "js: glimmer-listing-3 1234 0 0 800 600 0 5" matches, while the end line fails
        // extraction and is dropped.
        if (fields >> prefix >> name >> window.Pid >> window.X >> window.Y >> window.Width >>
                window.Height >> fullScreen >> window.Stacking &&
            name == mark) {
            window.FullScreen = fullScreen != 0;
            windows.push_back(window);
        }
    }
    return windows;
}

std::string Compositor::Log() const {
    // Standard output then standard error, joined; empty before a server exists.
    return Server ? Slurp(Server->OutputPath()) + Slurp(Server->ErrorPath()) : std::string();
}

}  // namespace glimmer::test
