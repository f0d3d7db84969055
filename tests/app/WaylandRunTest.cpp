// The runtime as a native client of real Wayland compositors, started by the test with two
// outputs (and sway's bar): a full-screen run covers every output, panel included, and the user's
// input ends it; what a Wayland client cannot do (draw into another program's window) is refused
// in one line.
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

// The rows of a grid over picture, and the middle row of the panel's strip at its top.
std::vector<int> SampledRows(const QImage& picture) {
    std::vector<int> rows = {Compositor::PanelHeight / 2};
    for (int y = 2; y < picture.height(); y += picture.height() / 8) {
        rows.push_back(y);
    }
    return rows;
}

// Whether every pixel of a grid over picture is red.
bool AllRed(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    for (const int y : SampledRows(picture)) {
        for (int x = 2; x < picture.width(); x += picture.width() / 8) {
            if (QColor(picture.pixel(x, y)) != QColor(Qt::red)) {
                return false;
            }
        }
    }
    return true;
}

// Whether the panel's colour fills the middle row of its strip.
bool ShowsPanel(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    for (int x = 2; x < picture.width(); x += picture.width() / 8) {
        if (QColor(picture.pixel(x, Compositor::PanelHeight / 2)) !=
            QColor(QRgb(Compositor::PanelColour))) {
            return false;
        }
    }
    return true;
}

// Whether the middle of picture holds a message box: white, as no picture of the red saver is.
bool ShowsMessage(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    const int y = picture.height() / 2;
    for (int x = picture.width() / 3; x < picture.width() * 2 / 3; ++x) {
        if (QColor(picture.pixel(x, y)) == QColor(Qt::white)) {
            return true;
        }
    }
    return false;
}

class WaylandRun : public testing::TestWithParam<CompositorKind> {
protected:
    void SetUp() override {
        // With a panel where the compositor draws one, which the run must cover too.
        Session = std::make_unique<Compositor>(GetParam(), 2, OutputWidth, OutputHeight, true);
        if (!Session->Ready()) {
            GTEST_SKIP() << Session->Problem();
        }
    }

    // A saver of two stretched red pictures, a second each, ended by keys alone (or also by
    // mouse moves).
    std::string BuildRedSaver(bool mouseMoves = false) const {
        const std::filesystem::path build = Session->User.Dir.Path() / "build";
        test::WriteFile((build / "red.bmp").string(), test::SolidBitmapFile(40, 30, 0xFF0000));
        std::ofstream(build / "manifest.json")
            << R"({"header": {"Seconds": 1, "ExitKeyboard": 1, "ExitMouseMove": )"
            << (mouseMoves ? 1 : 0) << ","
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
            // A full-screen window, or one in the compositor's overlay layer.
            if (window.Pid == pid && window.X == left && window.Y == 0 &&
                window.Width == OutputWidth && window.Height == OutputHeight) {
                return true;
            }
        }
        return false;
    }

    // Waits until the run's windows cover every output.
    bool CoversEveryOutput(const test::Process& saver) const {
        for (std::size_t index = 0; index < Session->Outputs().size(); ++index) {
            if (!test::WaitUntil([&] { return Covered(index, saver.Id()); }, RunLimit)) {
                return false;
            }
        }
        return true;
    }

    // Presses F2 and waits for the run's count-th message about the wallpaper on its standard
    // error; returns all it wrote.
    std::string WallpaperMessage(const test::Process& saver, int count = 1) const {
        EXPECT_TRUE(Session->PressKey("F2"));
        std::string messages;
        test::WaitUntil(
            [&] {
                messages = ReadText(saver.ErrorPath());
                return Occurrences(messages, "saved as ") >= count &&
                       messages.find('\n', messages.rfind("saved as ")) != std::string::npos;
            },
            RunLimit);
        return messages;
    }

    static int Occurrences(const std::string& text, const std::string& part) {
        int found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++found;
        }
        return found;
    }

    static std::string ReadText(const std::string& path) {
        const auto bytes = test::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<Compositor> Session;
};

TEST_P(WaylandRun, CoversEveryOutputAndAKeyEndsIt) {
    if (!Session->TakesScreenshots() && !Session->ListsWindows()) {
        GTEST_SKIP() << test::NameOf(GetParam())
                     << " neither lets a client copy its outputs nor lists its windows";
    }
    // The panel is there before the run, on every output; the run covers it too.
    if (Session->DrawsPanel()) {
        for (const std::string& output : Session->Outputs()) {
            ASSERT_TRUE(
                test::WaitUntil([&] { return ShowsPanel(Session->Screenshot(output)); }, RunLimit))
                << output << " shows no panel\n"
                << Session->Log();
        }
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

// A panel that the compositor keeps above full-screen windows (one in KWin's overlay layer): the
// run's windows lie above it too, each over its whole output, and a key ends the run.
TEST_P(WaylandRun, LiesAboveAPanelOfTheOverlayLayer) {
    if (GetParam() != CompositorKind::KWin) {
        GTEST_SKIP() << (GetParam() == CompositorKind::Sway
                             ? "sway draws the earlier of two overlay surfaces on top: such a "
                               "panel stays above the run (its bar in the bottom layer is covered)"
                             : "Mutter has no layer shell");
    }
    test::Process panel(Session->AsClient(
        {GLIMMER_LAYER_PANEL, "overlay", std::to_string(Compositor::PanelHeight), "0000FF"}));
    const auto panelAt = [&](const std::vector<Compositor::Window>& stack) {
        return std::find_if(stack.begin(), stack.end(),
                            [&](const auto& window) { return window.Pid == panel.Id(); });
    };
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            const auto stack = Session->StackedWindows();
            return panelAt(stack) != stack.end();
        },
        RunLimit))
        << "the panel did not show\n"
        << Session->Log();
    test::Process saver(Session->AsClient({BuildRedSaver(), "/s"}));
    ASSERT_TRUE(CoversEveryOutput(saver)) << Session->Log();
    const auto stack = Session->StackedWindows();
    const auto under = panelAt(stack);
    ASSERT_NE(under, stack.end());
    const auto runWindows = std::count_if(
        stack.begin(), stack.end(), [&](const auto& window) { return window.Pid == saver.Id(); });
    const auto runWindowsAbove = std::count_if(
        under, stack.end(), [&](const auto& window) { return window.Pid == saver.Id(); });
    EXPECT_EQ(runWindows, static_cast<long>(Session->Outputs().size()));
    EXPECT_EQ(runWindowsAbove, runWindows) << "a window of the run lies under the panel";
    ASSERT_TRUE(Session->PressKey("space"));
    const auto result = saver.Wait(RunLimit);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0) << result.Stderr;
    ::kill(panel.Id(), SIGTERM);
    panel.Wait(RunLimit);
}

// F2 in a Wayland session: on sway the message says what to run, with the saved picture's path;
// on KDE Plasma its own tool sets the picture, and where that is missing the message says so. The
// message shows in the run's own window (a box could be neither seen above the run nor closed with
// the keyboard); a key closes it without ending the run, which then takes input again.
TEST_P(WaylandRun, WallpaperKeyTellsWhatToRunWhereNoProgramMaySetIt) {
    if (GetParam() == CompositorKind::Mutter) {
        GTEST_SKIP() << "GNOME keeps its wallpaper in GSettings, tested with the desktop settings";
    }
    if (!Session->TakesScreenshots() && !Session->ListsWindows()) {
        GTEST_SKIP() << "no way to see the run";
    }
    const bool kde = GetParam() == CompositorKind::KWin;
    if (kde && test::Run({"sh", "-c", "command -v plasma-apply-wallpaperimage"}).ExitCode == 0) {
        GTEST_SKIP() << "plasma-apply-wallpaperimage is installed: it would change the wallpaper";
    }
    test::Process saver(Session->AsClient(
        {BuildRedSaver(), "/s"}, {kde ? "XDG_CURRENT_DESKTOP=KDE" : "XDG_CURRENT_DESKTOP="}));
    ASSERT_TRUE(CoversEveryOutput(saver)) << Session->Log();
    const std::string message = WallpaperMessage(saver);
    EXPECT_NE(message.find(kde ? "plasma-apply-wallpaperimage, which is not installed"
                               : "run: swaymsg output '*' bg '"),
              std::string::npos)
        << message;
    const std::size_t saved = message.find("saved as ");
    ASSERT_NE(saved, std::string::npos) << message;
    const std::string path = message.substr(saved + 9, message.find(';', saved) - saved - 9);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;

    // The main window is on the first output.
    const std::string& main = Session->Outputs().front();
    const auto shot = [&] { return Session->Screenshot(main); };
    if (Session->TakesScreenshots()) {
        EXPECT_TRUE(test::WaitUntil([&] { return ShowsMessage(shot()); }, RunLimit))
            << "no message in the run's window";
    }
    ASSERT_TRUE(Session->PressKey("space"));
    if (Session->TakesScreenshots()) {
        EXPECT_TRUE(test::WaitUntil([&] { return AllRed(shot()); }, RunLimit))
            << "a key did not close the message";
    }
    // The key that closed the message did not end the run: it takes F2 again.
    const std::string again = WallpaperMessage(saver, 2);
    ASSERT_EQ(Occurrences(again, "saved as "), 2) << again;
    // One key closes the second message, the next ends the run.
    ASSERT_TRUE(Session->PressKey("space"));
    ASSERT_TRUE(Session->PressKey("space"));
    const auto result = saver.Wait(RunLimit);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0) << result.Stderr;
}

// Wayland tells a client where the pointer is only once it is over one of its windows: a run
// that ends on mouse moves takes that first place as the start, so a twitch of the pointer
// below the threshold does not end it.
TEST_P(WaylandRun, PointerTwitchDoesNotEndTheRun) {
    if (!Session->MovesPointer()) {
        GTEST_SKIP() << test::NameOf(GetParam()) << " takes no pointer input from a program here";
    }
    ASSERT_TRUE(Session->MovePointer(OutputWidth / 2, OutputHeight / 2));
    test::Process saver(Session->AsClient({BuildRedSaver(true), "/s"}));
    ASSERT_TRUE(CoversEveryOutput(saver)) << Session->Log();
    ASSERT_TRUE(Session->NudgePointer(2, 1));
    // The compositor delivers input in order: once the key's message is out, the twitch has
    // been judged.
    const std::string message = WallpaperMessage(saver);
    EXPECT_NE(message.find("wallpaper"), std::string::npos) << message;
    ASSERT_TRUE(saver.Running()) << "a twitch of 2 pixels ended the run";
    ::kill(saver.Id(), SIGTERM);
    saver.Wait(RunLimit);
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
