// An installed screen saver run by the real XScreenSaver daemon on the test's X server.
//
// What the daemon needs here (XScreenSaver 6.06): it refuses to run hacks as root, so under root
// it runs as "nobody" (setpriv), with a home, a TMPDIR and an XDG_RUNTIME_DIR of its own owned by
// that user; a clean environment (env -i) with DISPLAY, HOME and PATH; -no-splash; and
// `fade: False`, `unfade: False` in ~/.xscreensaver so that the screen shows the hack at once.
// Its hacks inherit that environment plus XSCREENSAVER_WINDOW. The test becomes a child
// subreaper, so that our runtime, whose parent (xscreensaver-gfx) exits right after sending it
// SIGTERM, is handed to the test, which then collects its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/SaverDaemons.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::ScreenColour;

using test::EnvironmentOf;
using test::GiveToNobody;
using test::ProcessRunning;
using test::WaitUntil;

class XScreenSaverHost : public testing::Test {
protected:
    void SetUp() override {
        if (::system("command -v xscreensaver >/dev/null") != 0) {
            GTEST_SKIP() << "XScreenSaver is not installed (scripts/setup installs it)";
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        Daemon.Prepare();
    }

    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // Installs the saver into the test's home through glimmer-pack, over settings that make the
    // daemon show it at once.
    void InstallInFreshHome(const std::string& saver) {
        std::ofstream(Home / ".xscreensaver") << "fade:\t\tFalse\nunfade:\t\tFalse\n"
                                                 "splash:\t\tFalse\nlock:\t\tFalse\n"
                                                 "timeout:\t0:30:00\nmode:\t\tone\nselected:\t0\n";
        const char* oldHome = std::getenv("HOME");
        const std::string restore = oldHome != nullptr ? oldHome : "";
        setenv("HOME", Home.c_str(), 1);
        const auto installed = test::Run({GLIMMER_PACK_PATH, "install", saver});
        setenv("HOME", restore.c_str(), 1);
        ASSERT_EQ(installed.ExitCode, 0) << installed.Stderr;
        if (::getuid() == 0) {
            GiveToNobody(Home);
            GiveToNobody(Tmp);
        }
    }

    test::ProcessResult Command(const std::string& verb) {
        return test::Run(Daemon.AsDaemonUser({"xscreensaver-command", verb}), 10s);
    }

    test::SaverDaemonUser Daemon;
    const fs::path& Home = Daemon.Home;
    const fs::path& Tmp = Daemon.Tmp;
};

TEST_F(XScreenSaverHost, DaemonRunsTheInstalledSaverInItsWindowAndEndsItCleanly) {
    InstallInFreshHome(Daemon.BuildSolidRedSaver());
    const fs::path executable = Home / ".local/libexec/glimmer/solid-red";
    ASSERT_TRUE(fs::exists(executable));

    test::Process daemon(Daemon.AsDaemonUser({"xscreensaver", "-no-splash", "-verbose"}));
    ASSERT_TRUE(WaitUntil([&] { return Command("-version").ExitCode == 0; }, 10s))
        << "the daemon did not start";

    const auto activated = Clock::now();
    ASSERT_EQ(Command("-activate").ExitCode, 0);
    std::optional<pid_t> saver;
    ASSERT_TRUE(WaitUntil([&] { return (saver = ProcessRunning(executable)).has_value(); }, 10s))
        << "the daemon did not start our program";
    // The first item, stretched over the whole screen.
    const auto [width, height] = test::ScreenSize();
    ASSERT_TRUE(WaitUntil([&] { return ScreenColour(width / 2, height / 2) == "#FF0000"; }, 20s))
        << ScreenColour(width / 2, height / 2) << " in the middle of the screen";
    const auto firstItem = Clock::now();
    EXPECT_EQ(ScreenColour(2, 2), "#FF0000");
    EXPECT_EQ(ScreenColour(width - 3, height - 3), "#FF0000");

    // It draws into the daemon's window: ours is a full-size child of XSCREENSAVER_WINDOW.
    const auto window = EnvironmentOf(*saver, "XSCREENSAVER_WINDOW");
    ASSERT_TRUE(window);
    bool filled = false;
    for (const auto& child :
         test::ChildrenOf(static_cast<std::uint32_t>(std::stoul(*window, nullptr, 16)))) {
        filled = filled || (child.Mapped && child.Width == width && child.Height == height);
    }
    EXPECT_TRUE(filled) << "no full-screen child in the daemon's window " << *window;

    const auto deactivated = Clock::now();
    ASSERT_EQ(Command("-deactivate").ExitCode, 0);
    int status = -1;
    ASSERT_TRUE(WaitUntil([&] { return ::waitpid(*saver, &status, WNOHANG) == *saver; }, 10s))
        << "our program did not end";
    const auto ended = Clock::now();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(Tmp)) << "temporary files left in TMPDIR";

    using Ms = std::chrono::milliseconds;
    const auto toFirstItem = std::chrono::duration_cast<Ms>(firstItem - activated).count();
    const auto toExit = std::chrono::duration_cast<Ms>(ended - deactivated).count();
    RecordProperty("ActivateToFirstItemMs", std::to_string(toFirstItem));
    RecordProperty("DeactivateToExitMs", std::to_string(toExit));
    std::cout << "activate to first item: " << toFirstItem << " ms; deactivate to exit: " << toExit
              << " ms\n";

    Command("-exit");
    const auto stopped = daemon.Wait(10s);
    EXPECT_TRUE(stopped.Exited) << stopped.Stderr;
}

}  // namespace
}  // namespace glimmer
