// The full-screen slideshow on real X servers: items on two monitors in turn, and an exit
// during a transition.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <thread>

#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Blue = 0x0000FF;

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
    for (const std::uint32_t colour : {Red, Green, Blue}) {
        ItemInput item;
        item.Record.Ext = ".bmp";
        item.Record.ItemStretch = 1;
        item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, colour));
        content.Items.push_back(item);
    }
    auto bytes = BuildPackageBytes(content);
    EXPECT_TRUE(bytes);
    const std::string path = dir.File("colours");
    test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
    return path;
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

}  // namespace
}  // namespace glimmer
