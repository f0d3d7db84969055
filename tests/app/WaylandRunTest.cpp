// The runtime as a native client of real Wayland compositors, started by the test with two
// outputs: a full-screen run covers every output and the user's input ends it; what a Wayland
// client cannot do (draw into another program's window) is refused in one line.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <algorithm>
#include <fstream>

#include "support/Compositors.h"
#include "support/Process.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using test::Compositor;
using test::CompositorKind;

constexpr int OutputWidth = 640;
constexpr int OutputHeight = 400;
constexpr auto RunLimit = 30s;

// Whether every pixel of a grid over picture is red.
bool AllRed(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    for (int y = 2; y < picture.height(); y += picture.height() / 8) {
        for (int x = 2; x < picture.width(); x += picture.width() / 8) {
            if (QColor(picture.pixel(x, y)) != QColor(Qt::red)) {
                return false;
            }
        }
    }
    return true;
}

class WaylandRun : public testing::TestWithParam<CompositorKind> {
protected:
    void SetUp() override {
        Session = std::make_unique<Compositor>(GetParam(), 2, OutputWidth, OutputHeight);
        if (!Session->Ready()) {
            GTEST_SKIP() << Session->Problem();
        }
    }

    // A saver of two stretched red pictures, a second each, ended by keys alone.
    std::string BuildRedSaver() const {
        const std::filesystem::path build = Session->User.Dir.Path() / "build";
        test::WriteFile((build / "red.bmp").string(), test::SolidBitmapFile(40, 30, 0xFF0000));
        std::ofstream(build / "manifest.json")
            << R"({"header": {"Seconds": 1, "ExitKeyboard": 1, "ExitMouseMove": 0,)"
            << R"( "ExitMouseButton": 0, "ExitESC": 0}, "texts": {"Title": "Solid Red"},)"
            << R"( "items": [{"file": "red.bmp", "ItemStretch": 1},)"
            << R"( {"file": "red.bmp", "ItemStretch": 1}]})";
        const std::string saver = (build / "solid-red").string();
        test::Run({GLIMMER_PACK_PATH, "build", (build / "manifest.json").string(), "-o", saver,
                   "--runtime", GLIMMER_SAVER});
        return saver;
    }

    // Whether output index shows the run: all red in a screenshot where the compositor takes
    // them, else a full-screen window of the run's process exactly over it.
    bool Covered(std::size_t index, int pid) const {
        if (Session->TakesScreenshots()) {
            return AllRed(Session->Screenshot(Session->Outputs()[index]));
        }
        const int left = static_cast<int>(index) * OutputWidth;
        for (const auto& window : Session->Windows()) {
            if (window.Pid == pid && window.FullScreen && window.X == left && window.Y == 0 &&
                window.Width == OutputWidth && window.Height == OutputHeight) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<Compositor> Session;
};

TEST_P(WaylandRun, CoversEveryOutputAndAKeyEndsIt) {
    if (!Session->TakesScreenshots() && !Session->ListsWindows()) {
        GTEST_SKIP() << test::NameOf(GetParam())
                     << " neither lets a client copy its outputs nor lists its windows";
    }
    test::Process saver(Session->AsClient({BuildRedSaver(), "/s"}));
    for (std::size_t index = 0; index < Session->Outputs().size(); ++index) {
        const std::string& output = Session->Outputs()[index];
        EXPECT_TRUE(test::WaitUntil([&] { return Covered(index, saver.Id()); }, RunLimit))
            << output << " is not covered by the run\n"
            << Session->Log();
    }
    ASSERT_TRUE(saver.Running());
    // A key goes to the window with the keyboard; the run ends with its first one.
    ASSERT_TRUE(Session->PressKey("space"));
    const auto result = saver.Wait(RunLimit);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0) << result.Stderr;
}

// Each mode that would draw into a host's window, on a Wayland desktop.
TEST_P(WaylandRun, EmbeddingModesAreRefusedInOneLine) {
    const std::string saver = Session->User.BuildSolidRedSaver();
    const std::vector<std::vector<std::string>> modes = {
        {"/p", "1234"}, {"--window-id", "0x400005"}, {"--root"}};
    for (const auto& mode : modes) {
        std::vector<std::string> command = {saver};
        command.insert(command.end(), mode.begin(), mode.end());
        const auto result = test::Run(Session->AsClient(command), RunLimit);
        EXPECT_TRUE(result.Exited) << mode[0];
        EXPECT_EQ(result.ExitCode, 2) << mode[0];
        EXPECT_NE(result.Stderr.find("no preview embedding on Wayland"), std::string::npos)
            << mode[0] << ": " << result.Stderr;
        EXPECT_EQ(std::count(result.Stderr.begin(), result.Stderr.end(), '\n'), 1)
            << mode[0] << ": " << result.Stderr;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandRun,
                         testing::Values(CompositorKind::Sway, CompositorKind::KWin,
                                         CompositorKind::Mutter),
                         [](const auto& compositor) { return test::NameOf(compositor.param); });

}  // namespace
}  // namespace glimmer
