// A screen saver installed for every user, listed and run by the real mate-screensaver daemon on
// the test's X server.
//
// install --system writes into /usr/libexec/xscreensaver (mate-screensaver runs programs only
// from its fixed folders) and /usr/local/share/applications: the test runs as root in a mount
// namespace of its own, with an empty tmpfs over both, so the machine's folders stay untouched.
// The daemon refuses to run as root: it runs as "nobody" (setpriv) with a private session bus
// (dbus-run-session) and GSettings in a key file of its home (GSETTINGS_BACKEND=keyfile), where
// gsettings sets its theme.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SaverDaemons.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::ScreenColour;
using test::WaitUntil;

const fs::path ProgramFolder = "/usr/libexec/xscreensaver";
const fs::path LocalFolder = "/usr/local";

std::vector<fs::path> FilesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

struct EndsByCommand {
    std::function<void()> End;
    ~EndsByCommand() { End(); }
};

class MateScreenSaverHost : public testing::Test {
protected:
    void SetUp() override {
        if (::system("command -v mate-screensaver >/dev/null") != 0) {
            GTEST_SKIP() << "mate-screensaver is not installed (scripts/setup installs it)";
        }
        if (::getuid() != 0 || !fs::is_directory(ProgramFolder)) {
            GTEST_SKIP() << "needs root (a private mount namespace over " << ProgramFolder
                         << ") and that folder";
        }
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            // A chroot whose root is no mount point: what the test mounts would reach the host.
            GTEST_SKIP() << "the root folder is not a mount point, so mounts cannot be private";
        }
        for (const fs::path& folder : {ProgramFolder, LocalFolder}) {
            ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755"), 0) << folder;
        }
        Daemon.Prepare();
    }

    test::ProcessResult Pack(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{GLIMMER_PACK_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::Run(command);
    }

    // The themes mate-screensaver offers, "ID<TAB>NAME" a line, as the daemon's user sees them.
    std::string Themes() {
        const auto listed =
            test::Run(Daemon.AsDaemonUser({"/usr/bin/python3", GLIMMER_LIST_MATE_THEMES}), 30s);
        EXPECT_EQ(listed.ExitCode, 0) << listed.Stderr;
        return listed.Stdout;
    }

    test::ProcessResult Command(const std::string& verb) {
        return test::Run(Daemon.AsDaemonUser({"env", "DBUS_SESSION_BUS_ADDRESS=" + Bus,
                                              "mate-screensaver-command", verb}),
                         10s);
    }

    test::SaverDaemonUser Daemon;
    std::string Bus;
};

TEST_F(MateScreenSaverHost, ListsTheSaverByItsTitleRunsItInItsWindowAndUninstallLeavesNothing) {
    const std::string saver = Daemon.BuildSolidRedSaver();
    const auto installed = Pack({"install", saver, "--system"});
    ASSERT_EQ(installed.ExitCode, 0) << installed.Stderr;
    const fs::path executable = ProgramFolder / "glimmer-solid-red";
    ASSERT_TRUE(fs::exists(executable));
    EXPECT_NE(Themes().find("screensavers-glimmer-solid-red.desktop\tSolid Red\n"),
              std::string::npos);

    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"mode", "single"},
             {"themes", "['screensavers-glimmer-solid-red']"},
             {"lock-enabled", "false"}}) {
        const auto set = test::Run(
            Daemon.AsDaemonUser({"gsettings", "set", "org.mate.screensaver", key, value}));
        ASSERT_EQ(set.ExitCode, 0) << set.Stderr;
    }
    const fs::path busFile = Daemon.Home / "bus";
    test::Process daemon(Daemon.AsDaemonUser(
        {"dbus-run-session", "--", "sh", "-c",
         "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0\"; exec mate-screensaver --no-daemon",
         busFile.string()}));
    // However the test ends, the daemon ends first, through its own command: killing the bus
    // session alone would leave it running.
    const EndsByCommand ending{[&] {
        if (!Bus.empty()) {
            Command("--exit");
        }
    }};
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::error_code missing;
            return fs::file_size(busFile, missing) > 1 && !missing;
        },
        10s));
    std::getline(std::ifstream(busFile), Bus);
    ASSERT_TRUE(WaitUntil([&] { return Command("--query").ExitCode == 0; }, 10s))
        << "the daemon did not start";

    ASSERT_EQ(Command("--activate").ExitCode, 0);
    std::optional<pid_t> running;
    ASSERT_TRUE(
        WaitUntil([&] { return (running = test::ProcessRunning(executable)).has_value(); }, 10s))
        << "the daemon did not start our program";
    const auto [width, height] = test::ScreenSize();
    ASSERT_TRUE(WaitUntil([&] { return ScreenColour(width / 2, height / 2) == "#FF0000"; }, 20s))
        << ScreenColour(width / 2, height / 2) << " in the middle of the screen";
    // It draws into the window the daemon gave it: ours is a mapped child of that window.
    const auto window = test::EnvironmentOf(*running, "XSCREENSAVER_WINDOW");
    ASSERT_TRUE(window);
    bool mapped = false;
    for (const auto& child :
         test::ChildrenOf(static_cast<std::uint32_t>(std::stoul(*window, nullptr, 0)))) {
        mapped = mapped || (child.Mapped && child.Width > 0);
    }
    EXPECT_TRUE(mapped) << "no window of ours in the daemon's window " << *window;

    ASSERT_EQ(Command("--deactivate").ExitCode, 0);
    // The daemon, its parent, collects its exit status; the test sees it end.
    EXPECT_TRUE(WaitUntil([&] { return !test::ProcessRunning(executable).has_value(); }, 10s))
        << "our program did not end";
    ASSERT_EQ(Command("--exit").ExitCode, 0);
    Bus.clear();
    EXPECT_TRUE(daemon.Wait(10s).Exited) << "the daemon did not end";

    // A file of the same kind that install did not write stays.
    const fs::path foreign = LocalFolder / "share/applications/screensavers/glimmer-other.desktop";
    test::WriteFile(foreign.string(), test::Bytes{'x', '\n'});
    EXPECT_EQ(Pack({"uninstall", "other", "--system"}).ExitCode, 1);
    const auto uninstalled = Pack({"uninstall", "solid-red", "--system"});
    ASSERT_EQ(uninstalled.ExitCode, 0) << uninstalled.Stderr;
    EXPECT_TRUE(FilesUnder(ProgramFolder).empty());
    EXPECT_EQ(FilesUnder(LocalFolder), std::vector<fs::path>{foreign});
    EXPECT_EQ(Themes().find("glimmer-solid-red"), std::string::npos);
}

// A title that would add lines to the entry, or run a command if it reached a shell, stays the
// one Name of the theme, shown with its line breaks as spaces.
TEST_F(MateScreenSaverHost, HostileTitleStaysTheNameOfOneTheme) {
    const fs::path marker = Daemon.Dir.Path() / "INJECTED";
    const std::string injection = "touch " + marker.string();
    const std::string saver = Daemon.BuildSolidRedSaver(
        R"x("Red\n[Desktop Entry]\nExec=/bin/sh -c ')x" + injection + "' $(" + injection + ")\"");
    const auto installed = Pack({"install", saver, "--system", "--name", "hostile"});
    ASSERT_EQ(installed.ExitCode, 0) << installed.Stderr;
    const test::Bytes bytes = test::ReadFile(
        (LocalFolder / "share/applications/screensavers/glimmer-hostile.desktop").string());
    const std::string entry(bytes.begin(), bytes.end());
    EXPECT_EQ(entry.find("\n["), std::string::npos) << "a second group: " << entry;
    EXPECT_EQ(entry.find("\nExec="), entry.rfind("\nExec=")) << entry;
    const std::string themes = Themes();
    EXPECT_NE(themes.find("screensavers-glimmer-hostile.desktop\tRed [Desktop Entry] Exec=/bin/sh"),
              std::string::npos)
        << themes;
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_EQ(Pack({"uninstall", "hostile", "--system"}).ExitCode, 0);
    EXPECT_TRUE(FilesUnder(ProgramFolder).empty());
    EXPECT_TRUE(FilesUnder(LocalFolder).empty());
}

}  // namespace
}  // namespace glimmer
