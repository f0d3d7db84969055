// Ending a full-screen run with real input on a real X server.
#include <gtest/gtest.h>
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

struct InputStep {
    std::vector<std::string> Xdotool;  // arguments after "xdotool"
    bool EndsRun;
};

struct ExitCase {
    const char* Name;
    bool MouseMove, MouseButton, Keyboard, Escape;
    std::vector<InputStep> Steps;
    std::string OpenedLink;  // what the desktop was asked to open after the run
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.Name;
}

class ExitRun : public testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // The first address opened, or "".
    std::string Opened() const {
        const std::vector<std::string> opened = Links.Opened();
        return opened.empty() ? std::string() : opened.front();
    }

    test::TempDir Dir;
    test::FakeLinkHandler Links{Dir.Path()};
};

TEST_P(ExitRun, EndsOnTheConfiguredInputOnly) {
    const ExitCase& c = GetParam();
    PackageContent content = test::SamplePackageContent();
    content.Texts.Title = "Exit Test";
    content.Texts.Exitlink = "https://example.org/thanks";
    content.Header.ExitMouseMove = c.MouseMove;
    content.Header.ExitMouseButton = c.MouseButton;
    content.Header.ExitKeyboard = c.Keyboard;
    content.Header.ExitESC = c.Escape;
    content.Items.clear();
    content.Masks.clear();
    content.Sounds.clear();
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(Dir.File("saver"), test::Concat(test::FakeRuntime(), *bytes));

    test::Run({"xdotool", "mousemove", "200", "200"});
    test::Process saver({GLIMMER_SAVER, "--package", Dir.File("saver"), "/s"});
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = test::RunForLine({"xdotool", "search", "--onlyvisible", "--name", "^Exit Test$"})
                    .has_value();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(shown);
    std::this_thread::sleep_for(300ms);

    for (const InputStep& step : c.Steps) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), step.Xdotool.begin(), step.Xdotool.end());
        test::Run(command);
        if (!step.EndsRun) {
            std::this_thread::sleep_for(400ms);
            ASSERT_EQ(::kill(saver.Id(), 0), 0)
                << "the run ended on " << step.Xdotool[0] << " " << step.Xdotool.back();
        }
    }
    const auto result = saver.Wait(5s);
    ASSERT_TRUE(result.Exited) << "the run did not end";
    EXPECT_EQ(result.ExitCode, 0);
    std::this_thread::sleep_for(200ms);  // the link handler runs detached
    EXPECT_EQ(Opened(), c.OpenedLink);
}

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
                             return row.param.Name;
                         });

}  // namespace
}  // namespace glimmer
