// glimmer-idle: starts the chosen installed screen saver when the session has been idle for the
// idle time, through the desktop's own idle interface. See glimmer-idle(1).
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "DesktopInhibitors.h"
#include "IdleDaemon.h"
#include "LockWatch.h"
#include "SessionProbe.h"
#include "idle/IdleSettings.h"
#include "idle/SourceChoice.h"

namespace {

using namespace glimmer::idle;

// Printed as is for --help and after an unknown argument.
constexpr const char* Usage =
    "usage: glimmer-idle [--status]\n"
    "\n"
    "Starts the screen saver named in $XDG_CONFIG_HOME/Glimmerbox/idle.conf when the session\n"
    "has been idle for its idle minutes, never while a program inhibits idleness or the session\n"
    "is locked; ends it when the session locks. `glimmer-pack install --host idle FILE` writes\n"
    "the settings.\n"
    "\n"
    "  --status   say which idle interface this session offers and why it is used, the settings,\n"
    "             who keeps the inhibitors (and whether GNOME's or KDE's session holds one),\n"
    "             and whether glimmer-idle runs in this session, then exit\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// SIGTERM, SIGINT and SIGHUP end the run through the event loop, so the saver is ended too.
int SignalPipe[2] = {-1, -1};

// Only write is called here, as a signal handler may only make async-signal-safe calls; the byte
// wakes the notifier, which quits inside the event loop. The (void)! discards the result write is
// marked to return.
void OnSignal(int) {
    const char byte = 1;
    (void)!::write(SignalPipe[1], &byte, 1);
}

void QuitOnSignals(QCoreApplication& app) {
    // If the socket pair cannot be made, no handlers are installed and the three signals keep
    // their default action. SOCK_CLOEXEC keeps both ends out of programs this process starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

std::string SettingsLine(const std::filesystem::path& path) {
    const ReadSettings read = ReadIdleSettingsFile(path);
    std::string line = "settings: " + path.string() + ": ";
    // Whether the file exists is checked apart from what the read returned, so a missing file
    // reads "none yet" and any problems the read reported are still listed below.
    if (!std::filesystem::exists(path)) {
        line += "none yet (off; glimmer-pack install --host idle FILE writes them)";
    } else if (!read.Settings.Enabled) {
        line += "off";
    } else {
        std::ostringstream minutes;
        minutes << read.Settings.Minutes;
        line += "on, " + read.Settings.Saver + " after " + minutes.str() + " minutes";
    }
    for (const std::string& problem : read.Problems) {
        line += "\n  " + problem;
    }
    return line;
}

std::string InhibitorsLine() {
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return "inhibitors: no session bus, so none can be taken";
    }
    const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
    const auto owner = bus.interface()->serviceOwner(name);
    // The reply is invalid when no connection owns the name, so glimmer-idle would take it on
    // start.
    if (!owner.isValid()) {
        return "inhibitors: no one serves org.freedesktop.ScreenSaver: glimmer-idle serves it";
    }
    return "inhibitors: org.freedesktop.ScreenSaver is served by " + owner.value().toStdString() +
           " (glimmer-idle itself when it runs, else the desktop, which then keeps them)";
}

// Exits 1 when no idle interface was chosen, else 0, whatever the settings or daemon say.
int Status(const std::filesystem::path& settings) {
    const SourceChoice choice = ChooseIdleSource(ProbeSession());
    std::cout << "idle interface: " << IdleSourceName(choice.Kind) << " (" << choice.Reason
              << ")\n";
    if (choice.Kind == IdleSourceKind::ExtIdleNotify || choice.Kind == IdleSourceKind::KdeIdle) {
        std::cout << "  the compositor holds its idle notice back while a window inhibits idleness"
                  << "\n";
    }
    std::cout << SettingsLine(settings) << "\n" << InhibitorsLine() << "\n";
    for (const InhibitorService* desktop : {&GnomeSessionInhibitors, &PowerDevilInhibitors}) {
        std::cout << "  asks " << DesktopInhibitors::Status(*desktop).toStdString() << "\n";
    }
    // A watch is started only to describe what it found; it ends with this function.
    glimmer::idle::LockWatch lock;
    lock.Start();
    std::cout << "lock: " << lock.Description().toStdString() << "\n";
    const long other = DaemonOfThisSession();
    std::cout << "daemon: "
              << (other != 0 ? "running, process " + std::to_string(other) : "not running") << "\n";
    return choice.Kind == IdleSourceKind::None ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool status = false;
    // --help and --version answer at once wherever they stand; an unknown argument exits with 2
    // before Qt is set up.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Usage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "glimmer-idle " << GLIMMER_VERSION << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--status") == 0) {
            status = true;
        } else {
            std::cerr << "glimmer-idle: unknown argument " << argv[i] << "\n" << Usage;
            return 2;
        }
    }
    // Made only after the arguments are checked; both the status report and the daemon need it for
    // the session bus and the event loop.
    QCoreApplication app(argc, argv);
    const auto settings = IdleSettingsPath();
    if (!settings) {
        std::cerr << "glimmer-idle: cannot find the settings folder: set HOME or "
                     "XDG_CONFIG_HOME to an absolute path\n";
        return 1;
    }
    if (status) {
        return Status(*settings);
    }
    // The name is claimed before signal handlers or the daemon exist, so a second instance leaves
    // at once: a positive result is printed as the other process id, -1 gives no id.
    if (const long other = ClaimThisSession(); other != 0) {
        std::cerr << "glimmer-idle: already running in this session"
                  << (other > 0 ? " as process " + std::to_string(other) : std::string()) << "\n";
        return 1;
    }
    QuitOnSignals(app);
    IdleDaemon daemon(*settings);
    // The daemon's own failures are left to it to report; this only sets the exit status.
    if (!daemon.Start()) {
        return 1;
    }
    return app.exec();
}
