// F2's message during a full-screen run, read from the screen of private X servers with real key
// presses: where it is, how tall its text is on screens of several sizes and scales, and that it
// stays on screen when F2 is pressed while a transition is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/ScreenSampler.h"
#include "support/TestFiles.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t Blue = 0x3060C0;
constexpr std::uint32_t Green = 0x30A040;
constexpr std::uint32_t White = 0xFFFFFF;

// The dialogs' font is 11 pixels (8 points at 96 dots per inch) on the 768-pixel-high screen they
// were designed on; the message's text grows with the screen's logical height, never below it.
int MessagePixels(int logicalHeight) {
    return std::max(11, (11 * logicalHeight + 384) / 768);
}

// Where the message is on screen, in device pixels: its white box (inside its edge) and the ink
// of its text.
struct MessageOnScreen {
    int BoxLeft = 0, BoxTop = 0, BoxRight = -1, BoxBottom = -1;
    int InkLeft = 0, InkTop = 0, InkRight = -1, InkBottom = -1;

    bool Found() const { return BoxRight >= BoxLeft && InkRight >= InkLeft; }
    int InkHeight() const { return InkBottom - InkTop + 1; }
};

bool IsDark(std::uint32_t colour) {
    return ((colour >> 16) & 0xFF) < 64 && ((colour >> 8) & 0xFF) < 64 && (colour & 0xFF) < 64;
}

// Looks for the message in the area around its place, (100, 200) logical at scale.
MessageOnScreen FindMessage(test::ScreenSampler& screen, int scale, int screenWidth) {
    const int left = 40 * scale;
    const int top = 140 * scale;
    const int width = std::min(900 * scale, screenWidth - left);
    const int height = 140 * scale;
    const std::vector<std::uint32_t> area = screen.Area(left, top, width, height);
    MessageOnScreen found;
    if (area.size() != static_cast<std::size_t>(width) * height) {
        return found;
    }
    const auto at = [&](int x, int y) { return area[static_cast<std::size_t>(y) * width + x]; };
    bool any = false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) != White) {
                continue;
            }
            if (!any) {
                found.BoxLeft = found.BoxRight = left + x;
                found.BoxTop = found.BoxBottom = top + y;
                any = true;
            }
            found.BoxLeft = std::min(found.BoxLeft, left + x);
            found.BoxRight = std::max(found.BoxRight, left + x);
            found.BoxTop = std::min(found.BoxTop, top + y);
            found.BoxBottom = std::max(found.BoxBottom, top + y);
        }
    }
    if (!any) {
        return found;
    }
    bool ink = false;
    for (int y = found.BoxTop - top; y <= found.BoxBottom - top; ++y) {
        for (int x = found.BoxLeft - left; x <= found.BoxRight - left; ++x) {
            if (!IsDark(at(x, y))) {
                continue;
            }
            if (!ink) {
                found.InkLeft = found.InkRight = left + x;
                found.InkTop = found.InkBottom = top + y;
                ink = true;
            }
            found.InkLeft = std::min(found.InkLeft, left + x);
            found.InkRight = std::max(found.InkRight, left + x);
            found.InkTop = std::min(found.InkTop, top + y);
            found.InkBottom = std::max(found.InkBottom, top + y);
        }
    }
    return found;
}

std::ostream& operator<<(std::ostream& out, const MessageOnScreen& message) {
    return out << "box (" << message.BoxLeft << ", " << message.BoxTop << ")-(" << message.BoxRight
               << ", " << message.BoxBottom << "), ink (" << message.InkLeft << ", "
               << message.InkTop << ")-(" << message.InkRight << ", " << message.InkBottom << ")";
}

std::size_t LinesIn(const std::string& path) {
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        lines += line.empty() ? 0 : 1;
    }
    return lines;
}

void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    test::Run(command);
}

struct Screen {
    int Width;  // logical pixels
    int Height;
    int Scale;
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.Width << "x" << screen.Height << " at scale " << screen.Scale;
}

class WallpaperMessageRun : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir.Path() / "tmp");
        OldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
    }
    void TearDown() override {
        setenv("DISPLAY", OldDisplay.c_str(), 1);
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("QT_SCALE_FACTOR");
        unsetenv("GLIMMER_TRANSITION_LOG");
    }

    // A private server of the logical size at scale, used by the run and the X tools; key
    // repeat is off, so that F2 is pressed once however long it is held.
    bool StartServer(const Screen& screen) {
        setenv("QT_SCALE_FACTOR", std::to_string(screen.Scale).c_str(), 1);
        Server = std::make_unique<test::XServer>(screen.Width * screen.Scale,
                                                 screen.Height * screen.Scale);
        if (Server->Display().empty()) {
            return false;
        }
        setenv("DISPLAY", Server->Display().c_str(), 1);
        test::Run({"xset", "r", "off"});
        return true;
    }

    // A package of one solid picture per colour, stretched over the screen, that only the
    // keyboard ends.
    std::string WritePackage(const std::vector<std::uint32_t>& colours, const char* effects,
                             int speed, int seconds = 60) {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Header.Seconds = seconds;
        content.Header.EffectSpeed = speed;
        content.Header.ExitMouseMove = false;
        content.Header.ExitMouseButton = false;
        content.Header.ExitKeyboard = true;
        content.Header.ExitESC = false;
        content.Header.BackColor1 = content.Header.BackColor2 = 0x000000;
        content.Texts.Title = "Wallpaper message";
        content.Texts.Effect = effects;
        for (const std::uint32_t colour : colours) {
            ItemInput item;
            item.Record.Ext = ".bmp";
            item.Record.ItemStretch = 1;
            item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, colour));
            content.Items.push_back(std::move(item));
        }
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File("saver");
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        return path;
    }

    // Lets F2 go, which ends the run.
    static void ReleaseF2(test::Process& saver) {
        Xdotool({"keyup", "F2"});
        const test::ProcessResult result = saver.Wait(10s);
        EXPECT_TRUE(result.Exited) << result.Stderr;
        EXPECT_EQ(result.ExitCode, 0);
    }

    test::TempDir Dir;
    std::string OldDisplay;
    std::unique_ptr<test::XServer> Server;
};

class WallpaperMessageOnScreen : public WallpaperMessageRun,
                                 public testing::WithParamInterface<Screen> {};

// The text's top left is at (100, 200) logical; the box reaches beyond the text on every side and
// stays on screen; the text is at least as tall as the dialog font grown with the screen.
TEST_P(WallpaperMessageOnScreen, IsAtItsPlaceOnAPaddedBoxInTheGrownDialogFont) {
    const Screen shape = GetParam();
    const int s = shape.Scale;
    ASSERT_TRUE(StartServer(shape));
    test::ScreenSampler screen(Server->Display());
    ASSERT_TRUE(screen.Connected());
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage({Blue}, "", 4), "/s"});
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline &&
           screen.Pixel(shape.Width * s / 2, shape.Height * s / 2) != static_cast<long>(Blue)) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(screen.Pixel(shape.Width * s / 2, shape.Height * s / 2), static_cast<long>(Blue))
        << "the picture was never shown";

    Xdotool({"keydown", "F2"});
    MessageOnScreen message;
    while (Clock::now() < deadline && !message.Found()) {
        std::this_thread::sleep_for(50ms);
        message = FindMessage(screen, s, shape.Width * s);
    }
    std::this_thread::sleep_for(200ms);
    message = FindMessage(screen, s, shape.Width * s);
    ASSERT_TRUE(message.Found()) << "no message on screen";

    const int pixels = MessagePixels(shape.Height);
    // The text starts at its place ("S" has a side bearing of a pixel or two, and its top lies
    // below the top of the line).
    EXPECT_GE(message.InkLeft, 100 * s - 1) << message;
    EXPECT_LE(message.InkLeft, 100 * s + 3 * s) << message;
    EXPECT_GE(message.InkTop, 200 * s) << message;
    EXPECT_LE(message.InkTop, 200 * s + pixels * s / 2) << message;
    // From the top of "S" and "l" to the bottom of "g" and "p": some 0.97 of the font's size in
    // the dialogs' face.
    EXPECT_GE(message.InkHeight(), 0.9 * pixels * s) << message << ", font " << pixels << " px";
    // Padding of at least a quarter of the text size on every side.
    const int padding = pixels * s / 4;
    EXPECT_GE(message.InkLeft - message.BoxLeft, padding) << message;
    EXPECT_GE(message.InkTop - message.BoxTop, padding) << message;
    EXPECT_GE(message.BoxRight - message.InkRight, padding) << message;
    EXPECT_GE(message.BoxBottom - message.InkBottom, padding) << message;
    EXPECT_LT(message.BoxRight, shape.Width * s) << message;
    EXPECT_LT(message.BoxBottom, shape.Height * s) << message;
    ReleaseF2(saver);
}

INSTANTIATE_TEST_SUITE_P(Screens, WallpaperMessageOnScreen,
                         testing::Values(Screen{1024, 768, 1}, Screen{1920, 1080, 1},
                                         Screen{1920, 1080, 2}),
                         [](const testing::TestParamInfo<Screen>& row) {
                             return std::to_string(row.param.Width) + "x" +
                                    std::to_string(row.param.Height) + "Scale" +
                                    std::to_string(row.param.Scale);
                         });

// F2 pressed while one picture fades into the next: the fade's frames and its last paint leave the
// message on screen, over the picture the fade ends on, until the next item comes.
TEST_F(WallpaperMessageRun, StaysOnScreenWhenF2IsPressedDuringATransition) {
    const Screen shape{1024, 768, 1};
    ASSERT_TRUE(StartServer(shape));
    test::ScreenSampler screen(Server->Display());
    ASSERT_TRUE(screen.Connected());
    const std::string log = Dir.File("transitions.log");
    setenv("GLIMMER_TRANSITION_LOG", log.c_str(), 1);
    // Two pictures shown 2 seconds each, changed by a crossfade at the slowest speed (some two
    // seconds), whose every frame paints the whole screen.
    test::Process saver(
        {GLIMMER_SAVER, "--package", WritePackage({Blue, Green}, "\x73", 1, 2), "/s"});
    const auto deadline = Clock::now() + 30s;
    const auto isItem = [](long pixel) {
        return pixel == static_cast<long>(Blue) || pixel == static_cast<long>(Green);
    };
    while (Clock::now() < deadline && !isItem(screen.Pixel(900, 600))) {
        std::this_thread::sleep_for(5ms);
    }
    const long first = screen.Pixel(900, 600);
    ASSERT_TRUE(isItem(first)) << "no picture was shown";
    const std::size_t before = LinesIn(log);
    while (Clock::now() < deadline && screen.Pixel(900, 600) == first) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(screen.Pixel(900, 600), first) << "the next picture never came";

    Xdotool({"keydown", "F2"});
    std::this_thread::sleep_for(400ms);
    const MessageOnScreen during = FindMessage(screen, 1, shape.Width);
    ASSERT_EQ(LinesIn(log), before) << "the transition ended before the message could be checked";
    EXPECT_TRUE(during.Found()) << "the message is not on screen during the transition";

    while (Clock::now() < deadline && LinesIn(log) == before) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(LinesIn(log), before + 1) << "the transition never ended";
    std::this_thread::sleep_for(300ms);
    const long picture = screen.Pixel(900, 600);
    EXPECT_TRUE(isItem(picture) && picture != first) << std::hex << picture;
    const MessageOnScreen after = FindMessage(screen, 1, shape.Width);
    EXPECT_TRUE(after.Found()) << "the message went with the transition's end";
    EXPECT_EQ(after.BoxLeft, during.BoxLeft) << after;
    EXPECT_EQ(after.BoxBottom, during.BoxBottom) << after;
    ReleaseF2(saver);
}

}  // namespace
}  // namespace glimmer
