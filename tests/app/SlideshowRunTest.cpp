// The full-screen slideshow on real X servers: items on two monitors in turn, an exit during a
// transition, and the picture shown again where another window covered it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <thread>

#include "support/Colours.h"
#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using namespace test::rgb;

// Adds a stretched item of each colour to content and writes it as a screen saver named name.
std::string WriteColourItems(const test::TempDir& dir, const std::string& name,
                             PackageContent content, std::initializer_list<std::uint32_t> colours) {
    for (const std::uint32_t colour : colours) {
        ItemInput item;
        item.Record.Ext = ".bmp";
        item.Record.ItemStretch = 1;
        item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, colour));
        content.Items.push_back(item);
    }
    auto bytes = BuildPackageBytes(content);
    if (!bytes) {
        ADD_FAILURE() << "the package could not be built: " << bytes.Error().Detail;
        return {};
    }
    const std::string path = dir.File(name);
    test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
    return path;
}

// Three stretched items of one colour each, shown in order.
std::string WriteColourPackage(const test::TempDir& dir, int seconds, const std::string& effects,
                               int speed) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = seconds;
    content.Header.EffectSpeed = speed;
    content.Header.ExitMouseMove = false;
    content.Texts.Title = "Colours";
    content.Texts.Effect = effects;
    return WriteColourItems(dir, "colours", content, {Red, Green, Blue});
}

class SlideshowRun : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir.Path() / "tmp");
        OldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
    }
    void TearDown() override {
        setenv("DISPLAY", OldDisplay.c_str(), 1);
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    test::TempDir Dir;
    std::string OldDisplay;
};

TEST_F(SlideshowRun, TwoMonitorsShowTheItemsInTurn) {
    test::XServer server(2560, 800);
    ASSERT_FALSE(server.Display().empty());
    ASSERT_TRUE(server.SplitIntoTwoMonitors(1280, 800));
    setenv("DISPLAY", server.Display().c_str(), 1);
    // Three seconds per item leave time for several samples of each state, even on a busy machine.
    const std::string package = WriteColourPackage(Dir, 3, "", 4);
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});

    // Item 0 opens on both monitors; then item 1 goes to the second, item 2 to the first.
    std::set<std::pair<long, long>> seen;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && !seen.count({Blue, Green})) {
        seen.insert({server.Pixel(640, 400), server.Pixel(1920, 400)});
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(seen.count({Red, Red}));
    EXPECT_TRUE(seen.count({Red, Green}));
    EXPECT_TRUE(seen.count({Blue, Green}));
    ::kill(saver.Id(), SIGTERM);
    const auto result = saver.Wait(5s);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
}

TEST_F(SlideshowRun, AnExitDuringATransitionClosesAfterTheFrameUnderWay) {
    // Speed 1 on a 1280-pixel screen: 1280 steps of 9 ms, a transition of over 11 seconds.
    const std::string package = WriteColourPackage(Dir, 1, "\x01", 1);
    test::Run({"xdotool", "mousemove", "300", "300"});
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});
    std::this_thread::sleep_for(3s);  // the first change started after one second
    ASSERT_EQ(::kill(saver.Id(), 0), 0);
    const auto pressed = std::chrono::steady_clock::now();
    test::Run({"xdotool", "key", "a"});
    const auto result = saver.Wait(5s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 2s);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
}

// Paints the root window of the current display blue on the left half and green on the right:
// a bitmap one line high, tiled, its right half's bits set.
bool PaintRootInTwoHalves(const test::TempDir& dir, int width) {
    std::string text = "#define halves_width " + std::to_string(width) +
                       "\n#define halves_height 1\nstatic char halves_bits[] = {\n";
    for (int byte = 0; byte < width / 8; ++byte) {
        text += byte < width / 16 ? "0x00, " : "0xff, ";
    }
    text += "};\n";
    const std::string file = dir.File("halves.xbm");
    test::WriteFile(file, test::Bytes(text.begin(), text.end()));
    return test::Run({"xsetroot", "-bitmap", file, "-fg", "#00FF00", "-bg", "#0000FF"}).ExitCode ==
           0;
}

// A desktop start on two monitors: the first item comes with a crossfade from the desktop as it
// was before the run's windows covered it, and the other monitor shows the desktop it covered.
TEST_F(SlideshowRun, DesktopStartFadesFromTheDesktopToTheFirstItem) {
    test::XServer server(2560, 800);
    ASSERT_FALSE(server.Display().empty());
    ASSERT_TRUE(server.SplitIntoTwoMonitors(1280, 800));
    setenv("DISPLAY", server.Display().c_str(), 1);
    ASSERT_TRUE(PaintRootInTwoHalves(Dir, 2560));
    ASSERT_EQ(server.Pixel(640, 400), Blue);
    ASSERT_EQ(server.Pixel(1920, 400), Green);

    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 30;
    content.Header.EffectSpeed = 1;  // 254 frames of a crossfade on a 1280-pixel screen
    content.Header.DesktopStart = true;
    content.Header.BackColor1 = content.Header.BackColor2 = 0x000000;
    content.Texts.Title = "Desktop Start";
    content.Texts.Effect = "\x73";  // effect 115, the crossfade
    // Two items: with one the run shows its only item without a transition.
    const std::string package = WriteColourItems(Dir, "desktop", content, {Red, Green});
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});

    // Frames of the fade mix the desktop's blue into the item's red; a fade from the saver's own
    // black background has no blue in it.
    auto mixed = [](long pixel) {
        const long red = (pixel >> 16) & 0xFF;
        const long blue = pixel & 0xFF;
        return pixel >= 0 && red >= 0x30 && red <= 0xD0 && blue >= 0x30 && blue <= 0xD0;
    };
    std::vector<long> samples;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline &&
           (samples.empty() || samples.back() != static_cast<long>(Red))) {
        samples.push_back(server.Pixel(640, 400));
        std::this_thread::sleep_for(20ms);
    }
    std::string seen;
    for (const long pixel : samples) {
        char text[16];
        std::snprintf(text, sizeof text, " %06lX", pixel);
        seen += text;
    }
    EXPECT_EQ(samples.back(), static_cast<long>(Red)) << seen;
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), mixed)) << seen;
    // The second monitor keeps its part of the desktop until the next item comes there.
    EXPECT_EQ(server.Pixel(1920, 400), Green);
    ::kill(saver.Id(), SIGTERM);
    const auto result = saver.Wait(5s);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
}

// The X server keeps no copy of what a window covers: where another window lay over the run,
// the picture is drawn again once it has gone, and neither the other window nor black is left.
TEST_F(SlideshowRun, APictureComesBackWhereAnotherWindowCoveredIt) {
    test::XServer server(800, 600);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 120;  // one item, no change while the test runs
    content.Header.ExitMouseMove = false;
    const std::string package = WriteColourItems(Dir, "red", content, {Red});
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});
    auto waitFor = [&](auto condition) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline && !condition()) {
            std::this_thread::sleep_for(20ms);
        }
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return server.Pixel(400, 300) == Red; }));

    // A white window over the top left corner: (100, 100) lies under it.
    constexpr long White = 0xFFFFFF;
    test::HostWindow cover(300, 200);
    ASSERT_TRUE(waitFor([&] { return server.Pixel(100, 100) == White; }))
        << "the other window never showed over the run";
    cover.Destroy();
    EXPECT_TRUE(waitFor([&] { return server.Pixel(100, 100) == Red; }))
        << "left where the other window was: " << std::hex << server.Pixel(100, 100);
    EXPECT_EQ(server.Pixel(400, 300), Red);

    ::kill(saver.Id(), SIGTERM);
    const auto result = saver.Wait(5s);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0);
}

}  // namespace
}  // namespace glimmer
