// glimmer-idle with real display servers and a real session bus: the saver installed by
// `glimmer-pack install --host idle` starts after the idle time (X11's MIT-SCREEN-SAVER under
// Xvfb, KDE's idle protocol in a headless sway), not while an inhibitor is held, ends on the
// user's input by its own exit test and not again before a new idle period, and ends when the
// desktop announces a lock.
//
// The test owns a private session bus (dbus-daemon, started by main below before any D-Bus use)
// and plays the other programs of the session on it: a video player taking an inhibitor, the
// desktop serving org.freedesktop.ScreenSaver and announcing its lock. The daemon's log on
// stderr says what it decided; the tests wait for those lines and for the saver's process, and
// check that the saver is absent exactly when the daemon has reported the idle session as
// inhibited.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Compositors.h"
#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SaverDaemons.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ProcessRunning;
using test::WaitUntil;

std::string BusAddress;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program of the session with its own connection to the bus (a video player, the desktop).
class SessionProgram {
public:
    explicit SessionProgram(const QString& name)
        : Name(name),
          Bus(QDBusConnection::connectToBus(QString::fromStdString(BusAddress), name)) {}
    ~SessionProgram() { Leave(); }

    void Leave() {
        if (Bus.isConnected()) {
            // The connection closes when its last handle goes: ours is swapped for a dead one.
            Bus = QDBusConnection(QStringLiteral("left the bus"));
            QDBusConnection::disconnectFromBus(Name);
        }
    }

    std::optional<uint> Inhibit() {
        auto call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                                   "/org/freedesktop/ScreenSaver",
                                                   "org.freedesktop.ScreenSaver", "Inhibit");
        call << QStringLiteral("Video Player") << QStringLiteral("Playing a film");
        const QDBusReply<uint> reply = Bus.call(call);
        return reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt;
    }

    void UnInhibit(uint cookie) {
        auto call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                   "org.freedesktop.ScreenSaver", "UnInhibit");
        call << cookie;
        Bus.call(call);
    }

    // A call to the desktop's own session service (GNOME's or KDE's stand-in); the reply's first
    // value as a number, if it answered.
    std::optional<uint> Call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments) {
        auto call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = Bus.call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return std::nullopt;
        }
        return reply.arguments().isEmpty() ? 0u : reply.arguments().first().toUInt();
    }

    bool ServeScreenSaver() {
        return Bus.interface()->registerService("org.freedesktop.ScreenSaver").value() ==
               QDBusConnectionInterface::ServiceRegistered;
    }

    void AnnounceActive(bool active) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver",
                                                 "org.freedesktop.ScreenSaver", "ActiveChanged");
        signal << active;
        Bus.send(signal);
    }

private:
    QString Name;
    QDBusConnection Bus;
};

// The user's home with the solid red saver installed for glimmer-idle, and the daemon.
class IdleDaemon : public testing::Test {
protected:
    void SetUp() override {
        if (BusAddress.empty()) {
            GTEST_SKIP() << "dbus-daemon did not start";
        }
        User.Prepare();
        // The daemon and saver run as the test's own user: the saver's home must be writable.
        if (::getuid() == 0) {
            (void)::chown(User.Home.c_str(), 0, 0);
        }
        Saver = User.BuildSolidRedSaver();
    }

    void TearDown() override { StopDaemon(); }

    std::vector<std::string> InUsersSession(std::vector<std::string> command) const {
        // env takes its options (-u) before the assignments.
        std::vector<std::string> full = {"env"};
        full.insert(full.end(), Environment.begin(), Environment.end());
        const std::vector<std::string> session = {
            "HOME=" + User.Home.string(), "XDG_CONFIG_HOME=" + (User.Home / ".config").string(),
            "XDG_DATA_HOME=" + (User.Home / ".local/share").string(),
            "DBUS_SESSION_BUS_ADDRESS=" + (SessionBus.empty() ? BusAddress : SessionBus)};
        full.insert(full.end(), session.begin(), session.end());
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    void Install() {
        const auto installed = test::Run(InUsersSession(
            {GLIMMER_PACK_PATH, "install", "--host", "idle", "--idle-minutes", "0.05", Saver}));
        ASSERT_EQ(installed.ExitCode, 0) << installed.Stderr;
        Installed = User.Home / ".local/libexec/glimmer/solid-red";
        ASSERT_TRUE(fs::exists(Installed));
    }

    void StartDaemon() { Daemon = std::make_unique<test::Process>(InUsersSession({GLIMMER_IDLE})); }

    std::string Log() const { return ReadAll(Daemon->ErrorPath()); }

    bool LogSays(const std::string& line, std::chrono::seconds limit = 30s) {
        return WaitUntil([&] { return Log().find(line) != std::string::npos; }, limit);
    }

    bool SaverRuns(std::chrono::seconds limit = 30s) {
        return WaitUntil([&] { return ProcessRunning(Installed).has_value(); }, limit);
    }
    bool SaverGone(std::chrono::seconds limit = 30s) {
        return WaitUntil([&] { return !ProcessRunning(Installed).has_value(); }, limit);
    }

    // Ends the daemon as the session's end does, and with it the saver.
    void StopDaemon() {
        if (Daemon != nullptr && Daemon->Running()) {
            ::kill(Daemon->Id(), SIGTERM);
            const auto result = Daemon->Wait(20s);
            EXPECT_TRUE(result.Exited) << Log();
            EXPECT_EQ(result.ExitCode, 0);
            EXPECT_FALSE(ProcessRunning(Installed)) << "the saver outlived the daemon";
        }
        Daemon.reset();
    }

    test::SaverDaemonUser User;
    std::string Saver;
    fs::path Installed;
    std::vector<std::string> Environment;  // the display server's variables
    std::unique_ptr<test::Process> Daemon;
    std::string SessionBus;  // another session's bus than the test's own, where set
};

class IdleDaemonOnX11 : public IdleDaemon {
protected:
    void SetUp() override {
        IdleDaemon::SetUp();
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr) {
            GTEST_SKIP() << "no X server (DISPLAY)";
        }
        Environment = {"-u", "WAYLAND_DISPLAY", std::string("DISPLAY=") + display};
    }
};

TEST_F(IdleDaemonOnX11, StartsTheSaverWhenIdleAndAgainOnlyAfterTheUserWasBack) {
    Install();
    const auto status = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
    EXPECT_EQ(status.ExitCode, 0) << status.Stderr;
    EXPECT_NE(status.Stdout.find("idle interface: MIT-SCREEN-SAVER"), std::string::npos)
        << status.Stdout;
    EXPECT_NE(status.Stdout.find("on, " + Installed.string()), std::string::npos) << status.Stdout;

    StartDaemon();
    ASSERT_TRUE(SaverRuns()) << Log();
    const auto [width, height] = test::ScreenSize();
    EXPECT_TRUE(WaitUntil(
        [&, w = width, h = height] { return test::ScreenColour(w / 2, h / 2) == "#FF0000"; }, 20s))
        << "the saver does not cover the screen";

    // The user is back: the saver ends by its own exit test, and the daemon follows its end.
    test::Run({"xdotool", "mousemove", "--sync", "10", "10"});
    test::Run({"xdotool", "mousemove", "--sync", "300", "200"});
    ASSERT_TRUE(SaverGone()) << "the saver did not end on input";
    ASSERT_TRUE(LogSays("saver ended")) << Log();

    // A new idle period starts it again.
    ASSERT_TRUE(SaverRuns()) << Log();
}

TEST_F(IdleDaemonOnX11, AnInhibitorHoldsTheSaverBackUntilReleasedOrItsHolderLeaves) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the player leaves the bus" : "the player releases its inhibitor");
        // The daemon runs before the saver is installed, so the inhibitor is surely held before
        // it may start one; the install then switches it on.
        StartDaemon();
        ASSERT_TRUE(LogSays("serving org.freedesktop.ScreenSaver")) << Log();
        SessionProgram player(leave ? "player-leaving" : "player-releasing");
        const auto cookie = player.Inhibit();
        ASSERT_TRUE(cookie) << "Inhibit was not answered";
        Install();
        ASSERT_TRUE(LogSays("nothing (idle, inhibited)")) << Log();
        EXPECT_FALSE(ProcessRunning(Installed)) << "the saver started over the inhibitor";

        if (leave) {
            player.Leave();
        } else {
            player.UnInhibit(*cookie);
        }
        ASSERT_TRUE(LogSays("not inhibited: start the saver")) << Log();
        EXPECT_TRUE(SaverRuns()) << Log();
        StopDaemon();
        ASSERT_EQ(test::Run(InUsersSession({GLIMMER_PACK_PATH, "uninstall", "solid-red"})).ExitCode,
                  0);
    }
}

// A program that does not wait for the reply has often left the bus before the daemon handles its
// call: its inhibitor must end with it all the same.
TEST_F(IdleDaemonOnX11, AnInhibitorOfACallerThatLeftAtOnceIsNotKept) {
    StartDaemon();
    ASSERT_TRUE(LogSays("serving org.freedesktop.ScreenSaver")) << Log();
    for (int call = 0; call < 3; ++call) {
        const auto sent = test::Run(InUsersSession(
            {"dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.ScreenSaver",
             "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.Inhibit",
             "string:Fire And Forget", "string:left at once"}));
        ASSERT_EQ(sent.ExitCode, 0) << sent.Stderr;
    }
    Install();
    EXPECT_TRUE(SaverRuns()) << Log();
}

// One daemon per session: a second one in the same session leaves at once and names the first,
// while another session of the same user (its own session bus) gets its own daemon.
TEST_F(IdleDaemonOnX11, OneDaemonRunsPerSessionNotPerUser) {
    Installed = User.Home / ".local/libexec/glimmer/solid-red";  // not installed: no saver starts
    StartDaemon();
    ASSERT_TRUE(LogSays("serving org.freedesktop.ScreenSaver")) << Log();
    const auto second = test::Run(InUsersSession({GLIMMER_IDLE}), 20s);
    EXPECT_TRUE(second.Exited);
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_NE(second.Stderr.find("already running in this session as process " +
                                 std::to_string(Daemon->Id())),
              std::string::npos)
        << second.Stderr;
    const auto status = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
    EXPECT_NE(status.Stdout.find("daemon: running, process " + std::to_string(Daemon->Id())),
              std::string::npos)
        << status.Stdout;

    std::string otherBus;
    test::Process busDaemon({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string out = ReadAll(busDaemon.OutputPath());
            otherBus = out.substr(0, out.find('\n'));
            return out.find('\n') != std::string::npos;
        },
        10s));
    SessionBus = otherBus;
    const auto otherStatus = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
    EXPECT_NE(otherStatus.Stdout.find("daemon: not running"), std::string::npos)
        << otherStatus.Stdout;
    test::Process other(InUsersSession({GLIMMER_IDLE}));
    const auto otherLog = [&] { return ReadAll(other.ErrorPath()); };
    EXPECT_TRUE(WaitUntil(
        [&] {
            return otherLog().find("serving org.freedesktop.ScreenSaver") != std::string::npos ||
                   !other.Running();
        },
        30s));
    EXPECT_TRUE(other.Running()) << otherLog();
    ::kill(other.Id(), SIGTERM);
    EXPECT_EQ(other.Wait(20s).ExitCode, 0) << otherLog();
    SessionBus.clear();
}

// A saver that cannot start (its program removed behind the settings' back) leaves the daemon
// inactive: players and desktops asking org.freedesktop.ScreenSaver are not told a saver runs.
TEST_F(IdleDaemonOnX11, ASaverThatCannotStartIsNotReportedActive) {
    Installed = User.Home / "no-such-saver";
    const fs::path settings = User.Home / ".config/Glimmerbox/idle.conf";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "Enabled=true\nSaver=" << Installed.string() << "\nMinutes=0.05\n";
    StartDaemon();
    ASSERT_TRUE(LogSays("cannot start")) << Log();
    ASSERT_TRUE(LogSays("saver ended")) << Log();
    SessionProgram player("asking-player");
    const auto active = player.Call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                    "org.freedesktop.ScreenSaver", "GetActive", {});
    ASSERT_TRUE(active) << "GetActive was not answered";
    EXPECT_EQ(*active, 0u) << Log();
}

// The X server ends (the session is over): the daemon says so and ends in order, with its saver.
TEST_F(IdleDaemonOnX11, EndsInOrderWhenTheXServerEnds) {
    auto server = std::make_unique<test::XServer>(640, 480);
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
    Environment = {"-u", "WAYLAND_DISPLAY", "DISPLAY=" + server->Display()};
    Install();
    StartDaemon();
    ASSERT_TRUE(SaverRuns()) << Log();  // the daemon now asks the server every second
    server.reset();
    const auto ended = Daemon->Wait(20s);
    EXPECT_TRUE(ended.Exited) << Log();
    EXPECT_EQ(ended.ExitCode, 0) << Log();
    EXPECT_NE(Log().find("the display server has gone"), std::string::npos) << Log();
    EXPECT_TRUE(SaverGone()) << "the saver outlived the session";
}

TEST_F(IdleDaemonOnX11, TheDesktopsLockEndsTheSaver) {
    Install();
    SessionProgram desktop("desktop");
    ASSERT_TRUE(desktop.ServeScreenSaver());
    StartDaemon();
    ASSERT_TRUE(LogSays("served by the desktop")) << Log();
    ASSERT_TRUE(SaverRuns()) << Log();

    desktop.AnnounceActive(true);
    ASSERT_TRUE(LogSays("locked: stop the saver")) << Log();
    EXPECT_TRUE(SaverGone()) << "the saver still covers the lock screen";
    EXPECT_TRUE(LogSays("saver ended: nothing (locked)")) << Log();
    desktop.AnnounceActive(false);
    EXPECT_TRUE(LogSays("unlocked: nothing")) << Log();
}

// A daemon started while the session is locked (logind's LockedHint, played by a stand-in on the
// bus the daemon takes for the system bus) starts no saver over the lock screen.
TEST_F(IdleDaemonOnX11, ASessionLockedAtStartGetsNoSaver) {
    test::Process logind({GLIMMER_DESKTOP_SESSION_STAND_IN, "logind-locked"});
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(logind.OutputPath()) == "serving\n"; }, 20s))
        << ReadAll(logind.ErrorPath());
    Environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + BusAddress);
    Install();
    StartDaemon();
    ASSERT_TRUE(LogSays("glimmer-idle: idle: ")) << Log();
    EXPECT_NE(Log().find("idle: nothing (locked)"), std::string::npos) << Log();
    EXPECT_FALSE(ProcessRunning(Installed)) << "the saver covers the lock screen";
    const auto status = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
    EXPECT_NE(status.Stdout.find("lock: logind session /org/freedesktop/login1/session/_31"),
              std::string::npos)
        << status.Stdout;
}

// Where GNOME or KDE Plasma serves org.freedesktop.ScreenSaver, a player's inhibitor is kept by
// the desktop's session service (gnome-session, PowerDevil's policy agent), played here by a
// stand-in that speaks their names, methods and signals. The player inhibits as those desktops'
// own programs do: through the service's own method, with the idle flag (GNOME) or the
// screen-settings policy (KDE).
TEST_F(IdleDaemonOnX11, TheDesktopSessionsOwnInhibitorsHoldTheSaverBack) {
    struct Desktop {
        const char* Name;
        QString Service, Path, Interface, Take, Release;
        QVariantList TakeArguments;
        std::string Status;  // what --status says of it while the inhibitor is held
        bool LeavesTheBus;   // the session service ends instead of the player releasing
    };
    const std::vector<Desktop> desktops = {
        {"gnome",
         "org.gnome.SessionManager",
         "/org/gnome/SessionManager",
         "org.gnome.SessionManager",
         "Inhibit",
         "Uninhibit",
         {QStringLiteral("video-player"), 0u, QStringLiteral("Playing a film"), 8u},
         "asks gnome-session (org.gnome.SessionManager IsInhibited, the idle flag): held",
         false},
        {"kde",
         "org.kde.Solid.PowerManagement.PolicyAgent",
         "/org/kde/Solid/PowerManagement/PolicyAgent",
         "org.kde.Solid.PowerManagement.PolicyAgent",
         "AddInhibition",
         "ReleaseInhibition",
         {4u, QStringLiteral("Video Player"), QStringLiteral("Playing a film")},
         "asks PowerDevil (org.kde.Solid.PowerManagement.PolicyAgent HasInhibition, the "
         "screen-settings policy): held",
         false},
        {"gnome",
         "org.gnome.SessionManager",
         "/org/gnome/SessionManager",
         "org.gnome.SessionManager",
         "Inhibit",
         "Uninhibit",
         {QStringLiteral("video-player"), 0u, QStringLiteral("Playing a film"), 8u},
         "asks gnome-session (org.gnome.SessionManager IsInhibited, the idle flag): held",
         true},
    };
    SessionProgram shell("desktop-shell");
    ASSERT_TRUE(shell.ServeScreenSaver());
    for (const Desktop& desktop : desktops) {
        SCOPED_TRACE(std::string(desktop.Name) +
                     (desktop.LeavesTheBus ? ", the session service leaves" : ", released"));
        test::Process session({GLIMMER_DESKTOP_SESSION_STAND_IN, desktop.Name});
        ASSERT_TRUE(WaitUntil([&] { return ReadAll(session.OutputPath()) == "serving\n"; }, 20s))
            << ReadAll(session.ErrorPath());
        // The daemon runs before the inhibitor is taken (so the service's signal must be
        // followed) and before the saver is installed (so it cannot have started one yet).
        StartDaemon();
        ASSERT_TRUE(LogSays("served by the desktop")) << Log();
        ASSERT_TRUE(LogSays("asking gnome-session and PowerDevil")) << Log();
        SessionProgram player("player");
        const auto cookie = player.Call(desktop.Service, desktop.Path, desktop.Interface,
                                        desktop.Take, desktop.TakeArguments);
        ASSERT_TRUE(cookie) << "the stand-in did not take the inhibitor";
        Install();
        ASSERT_TRUE(LogSays("nothing (idle, inhibited)")) << Log();
        EXPECT_FALSE(ProcessRunning(Installed)) << "the saver started over the inhibitor";
        const auto status = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
        EXPECT_NE(status.Stdout.find(desktop.Status), std::string::npos) << status.Stdout;

        if (desktop.LeavesTheBus) {
            ::kill(session.Id(), SIGTERM);
        } else {
            player.Call(desktop.Service, desktop.Path, desktop.Interface, desktop.Release,
                        {*cookie});
        }
        ASSERT_TRUE(LogSays("not inhibited: start the saver")) << Log();
        EXPECT_TRUE(SaverRuns()) << Log();
        StopDaemon();
        ::kill(session.Id(), SIGTERM);
        session.Wait(10s);
        ASSERT_EQ(test::Run(InUsersSession({GLIMMER_PACK_PATH, "uninstall", "solid-red"})).ExitCode,
                  0);
    }
}

// sway offers KDE's idle protocol, KWin ext-idle-notify-v1; glimmer-idle serves the inhibitors
// on the test's bus in both.
class IdleDaemonInCompositor : public IdleDaemon,
                               public testing::WithParamInterface<test::CompositorKind> {
protected:
    void SetUp() override {
        IdleDaemon::SetUp();
        if (!test::Installed(GetParam())) {
            GTEST_SKIP() << test::NameOf(GetParam())
                         << " is not installed (scripts/setup installs it)";
        }
        Compositor = std::make_unique<test::Compositor>(GetParam(), 1, 640, 400);
        ASSERT_TRUE(Compositor->Ready()) << Compositor->Problem();
        fs::create_directories(User.Dir.Path() / "client-runtime");
        fs::permissions(User.Dir.Path() / "client-runtime", fs::perms::owner_all);
        Environment = {"-u", "DISPLAY", "WAYLAND_DISPLAY=" + Compositor->Display(),
                       "QT_QPA_PLATFORM=wayland",
                       "XDG_RUNTIME_DIR=" + (User.Dir.Path() / "client-runtime").string()};
    }

    std::unique_ptr<test::Compositor> Compositor;
};

TEST_P(IdleDaemonInCompositor, StartsTheSaverThroughTheCompositorsIdleProtocolNotWhileInhibited) {
    const bool sway = GetParam() == test::CompositorKind::Sway;
    const auto status = test::Run(InUsersSession({GLIMMER_IDLE, "--status"}));
    EXPECT_NE(status.Stdout.find(sway ? "idle interface: org_kde_kwin_idle"
                                      : "idle interface: ext-idle-notify-v1"),
              std::string::npos)
        << status.Stdout;

    StartDaemon();
    ASSERT_TRUE(LogSays("serving org.freedesktop.ScreenSaver")) << Log();
    SessionProgram player("player");
    const auto cookie = player.Inhibit();
    ASSERT_TRUE(cookie) << Log();
    Install();
    ASSERT_TRUE(LogSays("nothing (idle, inhibited)")) << Log();
    EXPECT_FALSE(ProcessRunning(Installed)) << "the saver started over the inhibitor";

    player.UnInhibit(*cookie);
    ASSERT_TRUE(LogSays("not inhibited: start the saver")) << Log();
    ASSERT_TRUE(SaverRuns()) << Log();

    // The saver's end, whatever ends it, is followed.
    ::kill(*ProcessRunning(Installed), SIGTERM);
    ASSERT_TRUE(SaverGone()) << Log();
    ASSERT_TRUE(LogSays("saver ended: nothing (idle, saver has run)")) << Log();
    if (sway) {
        // Input the compositor sees brings a new idle period, which starts it again.
        ASSERT_TRUE(Compositor->StirCursor());
        ASSERT_TRUE(LogSays("active: nothing (active)")) << Log();
        EXPECT_TRUE(SaverRuns()) << Log();
    }
}

TEST_P(IdleDaemonInCompositor, AWindowsIdleInhibitorHoldsTheSaverBack) {
    test::Process window(InUsersSession({GLIMMER_IDLE_INHIBIT_CLIENT}));
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(window.OutputPath()) == "inhibiting\n"; }, 30s))
        << "the inhibiting window did not show";
    Install();
    StartDaemon();
    ASSERT_TRUE(LogSays("enabled: nothing (active)")) << Log();
    // Nothing is announced while the window inhibits: four idle times pass without an idle
    // notice (a compositor that ignored the inhibitor would have sent one after the first).
    std::this_thread::sleep_for(4 * 3s);
    EXPECT_EQ(Log().find("glimmer-idle: idle:"), std::string::npos) << Log();
    EXPECT_FALSE(ProcessRunning(Installed)) << "the saver started over the inhibiting window";

    ::kill(window.Id(), SIGTERM);
    window.Wait(10s);
    ASSERT_TRUE(LogSays("idle: start the saver")) << Log();
    EXPECT_TRUE(SaverRuns()) << Log();
}

INSTANTIATE_TEST_SUITE_P(Compositors, IdleDaemonInCompositor,
                         testing::Values(test::CompositorKind::Sway, test::CompositorKind::KWin),
                         [](const testing::TestParamInfo<test::CompositorKind>& param) {
                             return param.param == test::CompositorKind::Sway ? "Sway" : "KWin";
                         });

// Mutter offers no idle protocol to clients: its idle monitor is on its own session bus, so
// glimmer-idle, the install and the saver run as the compositor's user on that bus.
TEST(IdleDaemonInMutter, StartsTheSaverThroughMuttersIdleMonitor) {
    if (!test::Installed(test::CompositorKind::Mutter)) {
        GTEST_SKIP() << "mutter is not installed (scripts/setup installs it)";
    }
    test::Compositor mutter(test::CompositorKind::Mutter, 1, 640, 400);
    ASSERT_TRUE(mutter.Ready()) << mutter.Problem();
    const std::string saver = mutter.User.BuildSolidRedSaver();
    const fs::path installed = mutter.User.Home / ".local/libexec/glimmer/solid-red";
    auto inSession = [&](const std::vector<std::string>& command) {
        return mutter.AsClient(command, {"QT_QPA_PLATFORM=wayland"});
    };
    ASSERT_EQ(test::Run(inSession({GLIMMER_PACK_PATH, "install", "--host", "idle", "--idle-minutes",
                                   "0.05", saver}))
                  .ExitCode,
              0);
    const auto status = test::Run(inSession({GLIMMER_IDLE, "--status"}));
    EXPECT_NE(status.Stdout.find("idle interface: org.gnome.Mutter.IdleMonitor"), std::string::npos)
        << status.Stdout << status.Stderr;

    test::Process daemon(inSession({GLIMMER_IDLE}));
    auto log = [&] { return ReadAll(daemon.ErrorPath()); };
    EXPECT_TRUE(WaitUntil([&] { return ProcessRunning(installed).has_value(); }, 30s)) << log();
    if (const auto pid = ProcessRunning(installed)) {
        ::kill(*pid, SIGTERM);
        EXPECT_TRUE(WaitUntil([&] { return log().find("saver ended") != std::string::npos; }, 30s))
            << log();
    }
    ::kill(daemon.Id(), SIGTERM);
    const auto ended = daemon.Wait(20s);
    EXPECT_TRUE(ended.Exited) << log();
    EXPECT_EQ(ended.ExitCode, 0) << log();
}

}  // namespace
}  // namespace glimmer

// The private session bus, started before Qt's D-Bus reads DBUS_SESSION_BUS_ADDRESS.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    glimmer::test::Process bus({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    glimmer::test::WaitUntil(
        [&] {
            const std::string out = glimmer::ReadAll(bus.OutputPath());
            const auto end = out.find('\n');
            if (end != std::string::npos) {
                glimmer::BusAddress = out.substr(0, end);
            }
            return end != std::string::npos;
        },
        std::chrono::seconds(10));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", glimmer::BusAddress.c_str(), 1);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
