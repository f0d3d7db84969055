// The full-screen run on screens at 100 % and 200 % scale (QT_SCALE_FACTOR), on private X
// servers with the real media player: places and sizes are logical pixels, and pictures and
// clips are shown with every device pixel of the screen, never composed at the logical size and
// doubled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/MediaFiles.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/ScreenSampler.h"
#include "support/TestFiles.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A 24-bit BMP whose every pixel differs from its neighbours, as a detailed photo's do.
test::Bytes DetailedBitmapFile(int width, int height) {
    test::Bytes file = test::SmallBitmapFile(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                54 + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3;
            file[at] = static_cast<std::uint8_t>((x * 97 + y * 53) & 0xFF);
            file[at + 1] = static_cast<std::uint8_t>(((x ^ y) * 29) & 0xFF);
            file[at + 2] = static_cast<std::uint8_t>(((x * y) >> 3) & 0xFF);
        }
    }
    return file;
}

// The share of the area's 2 x 2 blocks (from its top left corner) whose four pixels are one
// colour: 1 for a picture composed at half the resolution and doubled.
double UniformBlockShare(const std::vector<std::uint32_t>& colours, int width, int height) {
    std::size_t blocks = 0;
    std::size_t uniform = 0;
    for (int y = 0; y + 1 < height; y += 2) {
        for (int x = 0; x + 1 < width; x += 2) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const std::uint32_t c = colours[at];
            ++blocks;
            uniform +=
                colours[at + 1] == c && colours[at + width] == c && colours[at + width + 1] == c;
        }
    }
    return blocks == 0 ? 1.0 : static_cast<double>(uniform) / static_cast<double>(blocks);
}

bool IsRed(long colour) {
    return colour >= 0 && ((colour >> 16) & 0xFF) > 200 && ((colour >> 8) & 0xFF) < 60 &&
           (colour & 0xFF) < 60;
}

class DevicePixelsRun : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir.Path() / "tmp");
        OldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
        setenv("QT_SCALE_FACTOR", std::to_string(Scale()).c_str(), 1);
    }
    void TearDown() override {
        setenv("DISPLAY", OldDisplay.c_str(), 1);
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("QT_SCALE_FACTOR");
    }

    int Scale() const { return GetParam(); }

    // A private server of the logical size at the test's scale, used by the run.
    bool StartServer(int logicalWidth, int logicalHeight) {
        Server = std::make_unique<test::XServer>(logicalWidth * Scale(), logicalHeight * Scale());
        if (Server->Display().empty()) {
            return false;
        }
        setenv("DISPLAY", Server->Display().c_str(), 1);
        return true;
    }

    PackageContent Content() const {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Header.Seconds = 60;
        content.Header.ExitMouseMove = false;
        content.Header.BackColor1 = 0x000000;
        content.Header.BackColor2 = 0x000000;
        content.Texts.Title = "Device pixels";
        content.Texts.Effect = "";  // direct changes
        return content;
    }

    std::string WritePackage(const PackageContent& content) const {
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File("saver");
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        return path;
    }

    // Waits until the pixel at (x, y) satisfies shown (read every few milliseconds), then lets
    // the frame settle.
    bool WaitFor(test::ScreenSampler& screen, int x, int y, const auto& shown) const {
        const auto deadline = Clock::now() + 60s;
        while (Clock::now() < deadline) {
            if (shown(screen.Pixel(x, y))) {
                std::this_thread::sleep_for(300ms);
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    void EndRun(test::Process& saver) const {
        test::RunForLine({"xdotool", "key", "Escape"});
        const test::ProcessResult result = saver.Wait(10s);
        EXPECT_TRUE(result.Exited) << result.Stderr;
        EXPECT_EQ(result.ExitCode, 0);
    }

    test::TempDir Dir;
    std::string OldDisplay;
    std::unique_ptr<test::XServer> Server;
};

// A 3000 x 2000 photo stretched over a 3840 x 2160 screen: at scale 2 the screen is 1920 x 1080
// logical pixels, and the photo still fills all of its device pixels.
TEST_P(DevicePixelsRun, ADetailedPhotoFillsEveryDevicePixelOfTheScreen) {
    const int width = 3840 / Scale();
    const int height = 2160 / Scale();
    ASSERT_TRUE(StartServer(width, height));
    test::ScreenSampler screen(Server->Display());
    ASSERT_TRUE(screen.Connected());
    PackageContent content = Content();
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Record.ItemStretch = 1;
    item.Source = EntrySource::FromBytes(DetailedBitmapFile(3000, 2000));
    content.Items.push_back(std::move(item));
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    ASSERT_TRUE(WaitFor(screen, 1920, 1080, [](long colour) { return colour > 0; }))
        << "the photo was never shown";
    const std::vector<std::uint32_t> colours = screen.Area(0, 0, 3840, 2160);
    ASSERT_EQ(colours.size(), 3840u * 2160u);
    EXPECT_LT(UniformBlockShare(colours, 3840, 2160), 0.10)
        << "2 x 2 blocks of one colour: the photo is shown at less than the device resolution";
    EndRun(saver);
}

// A 320 x 240 clip centred at its own size: its 321 x 241 panel is at (352, 264) of the 1024 x
// 768 logical screen, so at scale 2 it covers 642 x 482 device pixels from (704, 528), and it is
// red from its first frame.
TEST_P(DevicePixelsRun, AClipPanelIsPlacedInLogicalPixels) {
    ASSERT_TRUE(StartServer(1024, 768));
    test::ScreenSampler screen(Server->Display());
    ASSERT_TRUE(screen.Connected());
    PackageContent content = Content();
    ItemInput clip;
    clip.Record.Ext = ".avi";
    clip.Record.ItemStretch = 2;
    const std::string file = Dir.File("clip.avi");
    test::WriteMedia(file, {.Kind = test::MediaKind::AviMpeg4,
                            .Seconds = 8.0,
                            .Width = 320,
                            .Height = 240,
                            .Colour = "0xFF0000"});
    clip.Source = EntrySource::FromFile(file);
    content.Items.push_back(std::move(clip));
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    const int s = Scale();
    // Until the clip's first frame the panel's place shows the background (black): never an
    // empty panel of another colour.
    std::vector<long> strange;
    ASSERT_TRUE(WaitFor(screen, 512 * s, 384 * s, [&](long colour) {
        if (colour != 0 && !IsRed(colour) && (strange.empty() || strange.back() != colour)) {
            strange.push_back(colour);
        }
        return IsRed(colour);
    })) << "the clip was never shown";
    EXPECT_TRUE(strange.empty()) << strange.size() << " other colours, first #" << std::hex
                                 << (strange.empty() ? 0 : strange.front());
    // The panel's corners, just inside (the clip) and just outside (the background); the panel's
    // last row and column are its own black, one logical pixel wide.
    const int left = 352 * s;
    const int top = 264 * s;
    const int right = left + 320 * s;  // the clip's right edge
    const int bottom = top + 240 * s;
    EXPECT_TRUE(IsRed(screen.Pixel(left + 2, top + 2)));
    EXPECT_TRUE(IsRed(screen.Pixel(right - 3, bottom - 3)));
    EXPECT_FALSE(IsRed(screen.Pixel(left - 3, top - 3)));
    EXPECT_FALSE(IsRed(screen.Pixel(right + s + 2, bottom + s + 2)));
    EXPECT_FALSE(IsRed(screen.Pixel(right + s + 2, top + 2)));
    EXPECT_FALSE(IsRed(screen.Pixel(left + 2, bottom + s + 2)));
    EndRun(saver);
}

INSTANTIATE_TEST_SUITE_P(Scales, DevicePixelsRun, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& scale) {
                             return "Scale" + std::to_string(scale.param);
                         });

// Two monitors of different scale in one run: 1280 x 800 at scale 1 beside 2560 x 1600 at scale
// 2. The photo is composed for each in its own device pixels.
TEST(DevicePixelsMonitors, EachMonitorShowsThePhotoInItsOwnDevicePixels) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "tmp");
    const std::string oldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    test::XServer server(1280 + 2560, 1600);
    ASSERT_FALSE(server.Display().empty());
    for (const auto& [name, geometry, primary] :
         {std::tuple{"left", "1280/300x800/200+0+0", "screen"},
          std::tuple{"right", "2560/300x1600/200+1280+0", "none"}}) {
        const auto made = test::Run({"env", "DISPLAY=" + server.Display(), "xrandr", "--setmonitor",
                                     name, geometry, primary});
        ASSERT_TRUE(made.Exited && made.ExitCode == 0) << made.Stderr;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("TMPDIR", (dir.Path() / "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("QT_SCREEN_SCALE_FACTORS", "left=1;right=2", 1);
    test::ScreenSampler screen(server.Display());
    ASSERT_TRUE(screen.Connected());
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 60;
    content.Header.ExitMouseMove = false;
    content.Texts.Title = "Two scales";
    content.Texts.Effect = "";
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Record.ItemStretch = 1;
    item.Source = EntrySource::FromBytes(DetailedBitmapFile(2400, 1600));
    content.Items.push_back(std::move(item));
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    const std::string path = dir.File("saver");
    test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
    test::Process saver({GLIMMER_SAVER, "--package", path, "/s"});

    const auto deadline = Clock::now() + 60s;
    double left = 1;
    double right = 1;
    while (Clock::now() < deadline && (left >= 0.10 || right >= 0.10)) {
        std::this_thread::sleep_for(500ms);
        left = UniformBlockShare(screen.Area(0, 0, 1280, 800), 1280, 800);
        right = UniformBlockShare(screen.Area(1280, 0, 2560, 1600), 2560, 1600);
    }
    EXPECT_LT(left, 0.10) << "the monitor at scale 1";
    EXPECT_LT(right, 0.10) << "the monitor at scale 2";
    test::RunForLine({"xdotool", "key", "Escape"});
    const test::ProcessResult result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << result.Stderr;
    setenv("DISPLAY", oldDisplay.c_str(), 1);
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("QT_SCREEN_SCALE_FACTORS");
}

// A 640 x 480 clip of one-pixel checks fitted to a screen of 320 x 240 logical pixels at scale 2:
// its panel covers the screen's 640 x 480 device pixels and shows the checks one to one.
class DevicePixelsClip : public DevicePixelsRun {};

TEST_P(DevicePixelsClip, AFittedClipIsDrawnAtTheDeviceResolution) {
    ASSERT_TRUE(StartServer(320, 240));
    test::ScreenSampler screen(Server->Display());
    ASSERT_TRUE(screen.Connected());
    PackageContent content = Content();
    ItemInput clip;
    clip.Record.Ext = ".avi";
    clip.Record.ItemStretch = 0;
    const std::string file = Dir.File("checks.avi");
    test::WriteMedia(file, {.Kind = test::MediaKind::AviMjpeg,
                            .Seconds = 6.0,
                            .Width = 640,
                            .Height = 480,
                            .Picture = "geq=lum='mod(X+Y\\,2)*255':cb=128:cr=128"});
    clip.Source = EntrySource::FromFile(file);
    content.Items.push_back(std::move(clip));
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    ASSERT_TRUE(WaitFor(screen, 320, 240, [&](long) {
        const auto area = screen.Area(300, 220, 40, 40);
        return !area.empty() && UniformBlockShare(area, 40, 40) < 0.5;
    })) << "the clip's checks were never seen at the device resolution";
    const std::vector<std::uint32_t> colours = screen.Area(0, 0, 640, 480);
    ASSERT_EQ(colours.size(), 640u * 480u);
    EXPECT_LT(UniformBlockShare(colours, 640, 480), 0.10);
    EndRun(saver);
}

INSTANTIATE_TEST_SUITE_P(AtScaleTwo, DevicePixelsClip, testing::Values(2),
                         [](const testing::TestParamInfo<int>& scale) {
                             return "Scale" + std::to_string(scale.param);
                         });

}  // namespace
}  // namespace glimmer
