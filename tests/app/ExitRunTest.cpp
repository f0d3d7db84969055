// Ending a full-screen run with real input on a real X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/FakeLinkHandler.h"
#include "support/Process.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

// When EndsRun is false, the run must still be going 400 ms after the command. When it is true,
// the run may end, and that is checked only once all steps have run.
struct InputStep {
    std::vector<std::string> Xdotool;  // arguments after "xdotool"
    bool EndsRun;
};

// The four flags reach StartRun in field order, and Name gives the instantiated test its name
// through the name generator and PrintTo.
struct ExitCase {
    const char* Name;
    bool MouseMove, MouseButton, Keyboard, Escape;
    std::vector<InputStep> Steps;
    std::string OpenedLink;  // what the desktop was asked to open after the run
};

// This makes gtest print a case as its name instead of as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.Name;
}

// A full-screen run of a package with an exit link, and the stand-in link handler.
class RunWithExitLink : public testing::Test {
protected:
    // Pointing the config directory into the temporary directory keeps the run from reading or
    // writing the user's settings. TearDown unsets it rather than restoring any earlier value.
    void SetUp() override { setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // The first address opened, or "".
    std::string Opened() const {
        // Only the first opened address is compared, so any later opening goes unchecked.
        const std::vector<std::string> opened = Links.Opened();
        return opened.empty() ? std::string() : opened.front();
    }

    // Starts the run under the given exit conditions and waits until its window shows.
    std::unique_ptr<test::Process> StartRun(bool mouseMove, bool mouseButton, bool keyboard,
                                            bool escape) {
        // Clearing items, masks and sounds leaves a package with just the title, the exit link and
        // the exit flags from the header.
        PackageContent content = test::SamplePackageContent();
        content.Texts.Title = "Exit Test";
        content.Texts.Exitlink = "https://example.org/thanks";
        content.Header.ExitMouseMove = mouseMove;
        content.Header.ExitMouseButton = mouseButton;
        content.Header.ExitKeyboard = keyboard;
        content.Header.ExitESC = escape;
        content.Items.clear();
        content.Masks.clear();
        content.Sounds.clear();
        auto bytes = BuildPackageBytes(content);
        // A failure here is only recorded, and callers stop on it through
        // ASSERT_FALSE(HasFailure()).
        EXPECT_TRUE(bytes);
        test::WriteFile(Dir.File("saver"), test::Concat(test::FakeRuntime(), *bytes));

        // The pointer is parked at (200, 200) before the run starts, so the MouseMoveThreshold
        // steps are measured from a known point.
        test::Run({"xdotool", "mousemove", "200", "200"});
        auto saver = std::make_unique<test::Process>(
            std::vector<std::string>{GLIMMER_SAVER, "--package", Dir.File("saver"), "/s"});
        bool shown = false;
        // This polls up to 100 times, 50 ms apart, for a visible window named exactly "Exit Test".
        // The sleep also runs once after the window is found.
        for (int i = 0; i < 100 && !shown; ++i) {
            shown =
                test::RunForLine({"xdotool", "search", "--onlyvisible", "--name", "^Exit Test$"})
                    .has_value();
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(shown);
        // This gives the run a further moment after its window appears before any input is sent.
        std::this_thread::sleep_for(300ms);
        return saver;
    }

    // Dir is declared before Links so that it is built first, because Links is constructed from
    // Dir.Path().
    test::TempDir Dir;
    test::FakeLinkHandler Links{Dir.Path()};
};

class ExitRun : public RunWithExitLink, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitRun, EndsOnTheConfiguredInputOnly) {
    const ExitCase& c = GetParam();
    const auto saverRun = StartRun(c.MouseMove, c.MouseButton, c.Keyboard, c.Escape);
    // StartRun only records its failures, so this stops the test before input is sent to a run
    // that never showed.
    ASSERT_FALSE(HasFailure());
    test::Process& saver = *saverRun;

    for (const InputStep& step : c.Steps) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), step.Xdotool.begin(), step.Xdotool.end());
        test::Run(command);
        if (!step.EndsRun) {
            std::this_thread::sleep_for(400ms);
            // The failure message names the first and last argument of the step, for example
            // "mousemove 195".
            ASSERT_TRUE(saver.Running())
                << "the run ended on " << step.Xdotool[0] << " " << step.Xdotool.back();
        }
    }
    // After the last step, the run has up to 5 s to end, and it must exit with status 0.
    const auto result = saver.Wait(5s);
    ASSERT_TRUE(result.Exited) << "the run did not end";
    EXPECT_EQ(result.ExitCode, 0);
    std::this_thread::sleep_for(200ms);  // the link handler runs detached
    EXPECT_EQ(Opened(), c.OpenedLink);
}

// Traced from (200, 200): moves of 5 and −5 on each axis leave the run going, and 6 on x ends it.
// With Escape only, a, F1 and a large move are ignored. With keyboard exit, F1 ends the run and
// opens the builder page instead of the exit link.
INSTANTIATE_TEST_SUITE_P(Conditions, ExitRun,
                         testing::Values(ExitCase{"MouseMoveThreshold",
                                                  true,
                                                  false,
                                                  false,
                                                  false,
                                                  {{{"mousemove", "205", "205"}, false},
                                                   {{"mousemove", "195", "195"}, false},
                                                   {{"mousemove", "206", "200"}, true}},
                                                  "https://example.org/thanks"},
                                         ExitCase{"EscapeOnly",
                                                  false,
                                                  false,
                                                  false,
                                                  true,
                                                  {{{"key", "a"}, false},
                                                   {{"key", "F1"}, false},
                                                   {{"mousemove", "600", "600"}, false},
                                                   {{"key", "Escape"}, true}},
                                                  "https://example.org/thanks"},
                                         ExitCase{"F1OpensTheBuilderPage",
                                                  false,
                                                  false,
                                                  true,
                                                  false,
                                                  {{{"key", "F1"}, true}},
                                                  GLIMMER_BUILDER_PAGE},
                                         ExitCase{"ButtonOnly",
                                                  false,
                                                  true,
                                                  false,
                                                  false,
                                                  {{{"key", "a"}, false}, {{"click", "1"}, true}},
                                                  "https://example.org/thanks"}),
                         [](const testing::TestParamInfo<ExitCase>& row) {
                             // The case name becomes the test's suffix, so names must stay unique
                             // and valid as gtest identifiers.
                             return row.param.Name;
                         });

// A host's stop or a logout ends the run with a signal; that is not the user leaving the saver,
// so the exit link stays unopened.
class SignalEndsRun : public RunWithExitLink, public testing::WithParamInterface<int> {};

TEST_P(SignalEndsRun, WithoutOpeningTheExitLink) {
    // All four exit conditions are on, so only the signal can end the run here.
    const auto saver = StartRun(true, true, true, true);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(::kill(saver->Id(), GetParam()), 0);
    const auto result = saver->Wait(5s);
    // The run must exit on its own with status 0 rather than die from the signal. If it does not,
    // the message reports the signal that killed it.
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    std::this_thread::sleep_for(500ms);  // the link handler runs detached
    EXPECT_EQ(Opened(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsRun, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& row) {
                             // glibc's sigabbrev_np gives the name without its SIG prefix, so the
                             // tests end in TERM, INT and HUP.
                             return std::string(sigabbrev_np(row.param));
                         });

}  // namespace
}  // namespace glimmer
