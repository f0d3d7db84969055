// The runtime in the windows of a screen-saver host and as a configuration dialog, on a real X
// server with real input.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "package/PackageReader.h"
#include "support/HostWindow.h"
#include "support/MediaFiles.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using test::Eventually;
using test::ScreenColour;
using test::WaitForWindow;

std::string HexId(std::uint32_t window) {
    std::ostringstream hex;
    hex << "0x" << std::uppercase << std::hex << window;
    return hex.str();
}

// True when a mapped child of host covers it, at width x height.
bool FilledBy(const test::HostWindow& host, int width, int height) {
    for (const auto& child : host.Children()) {
        if (child.Mapped && child.X == 0 && child.Y == 0 && child.Width == width &&
            child.Height == height) {
            return true;
        }
    }
    return false;
}

// A package whose one item is a stretched picture of one colour, with or without a preview
// picture of another (at previewSize: a host up to twice its size shows it).
PackageContent TwoColourContent(bool withPreview, int previewWidth = 40, int previewHeight = 30) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 30;
    content.Texts.Title = "Hosted Test";
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Record.ItemStretch = 1;
    item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, 0xFF0000));
    content.Items.push_back(item);
    if (withPreview) {
        content.Preview =
            EntrySource::FromBytes(test::SolidBitmapFile(previewWidth, previewHeight, 0x00FF00));
    }
    return content;
}

class HostedRun : public testing::Test {
protected:
    void SetUp() override {
        PackageContent content = test::SamplePackageContent();
        content.Texts.Title = "Hosted Test";
        auto bytes = BuildPackageBytes(content);
        ASSERT_TRUE(bytes);
        Package = Dir.File("saver");
        test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
        std::filesystem::create_directories(Dir.Path() / "tmp");
        setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Dir.Path() / "config").c_str(), 1);
    }

    void TearDown() override {
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    // The host ends a run with SIGTERM: the run exits 0 and leaves no file behind.
    void ExpectCleanEndOnSigterm(test::Process& saver) const {
        ::kill(saver.Id(), SIGTERM);
        const auto result = saver.Wait(5s);
        EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
    }

    std::string ConfigFile() const {
        return (Dir.Path() / "config" / "Glimmerbox" / "Hosted Test.conf").string();
    }

    test::TempDir Dir;
    std::string Package;
};

TEST_F(HostedRun, PreviewFillsItsHostAndEndsWithIt) {
    PackageContent content = test::SamplePackageContent();
    content.Preview = EntrySource::FromBytes(test::SolidBitmapFile(152, 112, 0x00FF00));
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));

    test::HostWindow host(300, 200);
    test::Process saver({GLIMMER_SAVER, "--package", Package, "/p", std::to_string(host.Id())});
    EXPECT_TRUE(Eventually([&] {
        for (const auto& child : host.Children()) {
            if (child.Mapped && child.X == 0 && child.Y == 0 && child.Width == 300 &&
                child.Height == 200) {
                return true;
            }
        }
        return false;
    }));
    // The preview picture fills the host (the host window lies at 10, 10).
    EXPECT_TRUE(Eventually([] { return ScreenColour(10 + 297, 10 + 197) == "#00FF00"; }));
    // The preview ends with its host window.
    host.Destroy();
    const auto result = saver.Wait(5s);
    EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
}

// XScreenSaver's daemon names its window in XSCREENSAVER_WINDOW only: the slideshow runs there,
// even in a window of preview size and for a package with a preview picture.
TEST_F(HostedRun, DaemonWindowRunsTheSlideshowUntilTerminated) {
    auto bytes = BuildPackageBytes(TwoColourContent(true));
    ASSERT_TRUE(bytes);
    test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
    test::HostWindow host(640, 480);
    setenv("XSCREENSAVER_WINDOW", HexId(host.Id()).c_str(), 1);
    test::Process saver({GLIMMER_SAVER, "--package", Package});
    unsetenv("XSCREENSAVER_WINDOW");
    ASSERT_TRUE(Eventually([&] { return FilledBy(host, 640, 480); }));
    EXPECT_TRUE(Eventually([&] { return ScreenColour(10 + 320, 10 + 240) == "#FF0000"; }))
        << ScreenColour(10 + 320, 10 + 240) << " shown";
    ::kill(saver.Id(), SIGTERM);
    const auto started = std::chrono::steady_clock::now();
    const auto result = saver.Wait(5s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
}

// XScreenSaver's settings dialog runs the program with --window-id and XSCREENSAVER_WINDOW both
// naming its preview area, which it sizes with the dialog (725x407 at its first size here). A
// preview picture not much smaller than that area fills it; a package without one plays its
// slideshow there.
TEST_F(HostedRun, SettingsPreviewAreaShowsThePreviewPictureOrElseTheSlideshow) {
    constexpr int Width = 725;
    constexpr int Height = 407;
    // The host window lies at (10, 10): its middle on the screen.
    constexpr int MiddleX = 10 + Width / 2;
    constexpr int MiddleY = 10 + Height / 2;
    for (const bool withPreview : {true, false}) {
        auto bytes = BuildPackageBytes(TwoColourContent(withPreview, 640, 480));
        ASSERT_TRUE(bytes);
        test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
        const std::string expected = withPreview ? "#00FF00" : "#FF0000";

        test::HostWindow host(Width, Height);
        setenv("XSCREENSAVER_WINDOW", HexId(host.Id()).c_str(), 1);
        test::Process saver({GLIMMER_SAVER, "--package", Package, "--window-id", HexId(host.Id())});
        unsetenv("XSCREENSAVER_WINDOW");
        EXPECT_TRUE(Eventually([&] { return FilledBy(host, Width, Height); })) << expected;
        EXPECT_TRUE(Eventually([&] { return ScreenColour(MiddleX, MiddleY) == expected; }))
            << expected << " expected, " << ScreenColour(MiddleX, MiddleY) << " shown";
        // The settings end a preview with SIGTERM, as the daemon ends its run.
        ExpectCleanEndOnSigterm(saver);
    }
}

// A daemon's window that cannot be used is a mistake in the host's set-up: the program says so in
// one line and ends with the usage status, without opening the dialog or writing options.
TEST_F(HostedRun, UnusableDaemonWindowEndsWithTheUsageStatus) {
    struct Case {
        const char* Value;
        bool OptionsStored;  // an options file that must stay as it is
    };
    // A window id of the display that no window has: above any id the server hands out.
    const std::string noWindow = "0x7FFFFFF0";
    for (const Case& c : {Case{"window", false}, Case{"0", false}, Case{noWindow.c_str(), false},
                          Case{"window", true}, Case{noWindow.c_str(), true}}) {
        std::filesystem::remove_all(Dir.Path() / "config");
        const std::string stored = "Seconds=dword:9\n";
        if (c.OptionsStored) {
            std::filesystem::create_directories(Dir.Path() / "config" / "Glimmerbox");
            std::ofstream(ConfigFile()) << stored;
        }
        setenv("XSCREENSAVER_WINDOW", c.Value, 1);
        test::Process saver({GLIMMER_SAVER, "--package", Package});
        unsetenv("XSCREENSAVER_WINDOW");
        // A dialog would wait for the user: end it as a logout would.
        Eventually([&] {
            return !saver.Running() || test::RunForLine({"xdotool", "search", "--onlyvisible",
                                                         "--name", "^Hosted Test$"});
        });
        if (saver.Running()) {
            ::kill(saver.Id(), SIGTERM);
        }
        const auto result = saver.Wait(10s);
        ASSERT_TRUE(result.Exited) << c.Value << ": signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 2) << c.Value;
        EXPECT_NE(result.Stderr.find("XSCREENSAVER_WINDOW"), std::string::npos)
            << c.Value << ": " << result.Stderr;
        EXPECT_NE(result.Stderr.find(c.Value), std::string::npos)
            << c.Value << ": " << result.Stderr;
        std::istringstream lines(result.Stderr);
        int ours = 0;
        for (std::string line; std::getline(lines, line);) {
            ours += line.find("glimmer-saver") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(ours, 1) << c.Value << ": " << result.Stderr;
        if (c.OptionsStored) {
            std::ifstream file(ConfigFile());
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(text.str(), stored) << c.Value;
        } else {
            EXPECT_FALSE(std::filesystem::exists(ConfigFile())) << c.Value;
        }
    }
}

// A host that resizes its preview area (XScreenSaver's settings dialog does as the user resizes
// it): the preview picture, or the slideshow, fills the area at its new size.
TEST_F(HostedRun, PreviewsFollowTheirHostsSize) {
    struct Case {
        const char* Name;
        std::vector<std::string> Switches;  // the host window's id is appended
        bool WithPreview;
        int FirstWidth, FirstHeight;  // our window's size before the host resizes
    };
    const Case cases[] = {
        {"/p", {"/p"}, true, 400, 300},
        {"--window-id, preview picture", {"--window-id"}, true, 400, 300},
        {"--window-id, slideshow", {"--window-id"}, false, 400, 300},
    };
    constexpr int Width = 640;
    constexpr int Height = 480;
    for (const Case& run : cases) {
        SCOPED_TRACE(run.Name);
        PackageContent content = TwoColourContent(run.WithPreview, 320, 240);
        content.Header.Seconds = 3600;  // the slideshow's item is not shown again meanwhile
        auto bytes = BuildPackageBytes(content);
        ASSERT_TRUE(bytes);
        test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
        const std::string expected = run.WithPreview ? "#00FF00" : "#FF0000";

        test::HostWindow host(400, 300);
        std::vector<std::string> command{GLIMMER_SAVER, "--package", Package};
        command.insert(command.end(), run.Switches.begin(), run.Switches.end());
        command.push_back(std::to_string(host.Id()));
        test::Process saver(command);
        ASSERT_TRUE(Eventually([&] { return FilledBy(host, run.FirstWidth, run.FirstHeight); }));
        ASSERT_TRUE(Eventually([&] { return ScreenColour(10 + 20, 10 + 20) == expected; }));

        test::Run({"xdotool", "windowsize", std::to_string(host.Id()), std::to_string(Width),
                   std::to_string(Height)});
        EXPECT_TRUE(Eventually([&] { return FilledBy(host, Width, Height); }));
        // The host window lies at (10, 10): its far corner shows the picture too.
        EXPECT_TRUE(Eventually([&] {
            return ScreenColour(10 + Width - 3, 10 + Height - 3) == expected;
        })) << ScreenColour(10 + Width - 3, 10 + Height - 3)
            << " shown";

        ExpectCleanEndOnSigterm(saver);
    }
}

// The host's window destroyed while the run is still starting (a package with a sound starts
// the media framework, which takes a while): the run ends, its files removed, and plays nothing
// on where no one sees it.
TEST_F(HostedRun, HostWindowDestroyedDuringStartEndsTheRun) {
    PackageContent content = TwoColourContent(false);
    SoundInput sound;
    sound.Record.Ext = ".wav";
    const std::string tone = Dir.File("tone.wav");
    test::WriteToneWav(tone, 30.0);
    sound.Source = EntrySource::FromFile(tone);
    content.Sounds.push_back(std::move(sound));
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));

    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "/p" : "XSCREENSAVER_WINDOW");
        test::HostWindow host(640, 480);
        std::vector<std::string> command{GLIMMER_SAVER, "--package", Package};
        if (preview) {
            command.insert(command.end(), {"/p", std::to_string(host.Id())});
        } else {
            setenv("XSCREENSAVER_WINDOW", HexId(host.Id()).c_str(), 1);
        }
        test::Process saver(command);
        unsetenv("XSCREENSAVER_WINDOW");
        // Our window is put into the host's at once; the host goes as soon as it is there.
        ASSERT_TRUE(Eventually([&] { return !host.Children().empty(); }));
        host.Destroy();
        const auto result = saver.Wait(10s);
        EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
        EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
    }
}

// The most memory the process has held, in KiB (VmHWM); -1 when it cannot be read.
long PeakMemoryKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A host that grows its window far beyond any monitor (a fault or a hostile host) does not take
// the run's memory with it.
TEST_F(HostedRun, AHugeHostWindowKeepsTheRunsMemoryBounded) {
    PackageContent content = TwoColourContent(false);
    content.Header.Seconds = 1;  // items keep coming at the new size
    content.Items.push_back(content.Items.front());
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
    test::HostWindow host(640, 480);
    setenv("XSCREENSAVER_WINDOW", HexId(host.Id()).c_str(), 1);
    test::Process saver({GLIMMER_SAVER, "--package", Package});
    unsetenv("XSCREENSAVER_WINDOW");
    ASSERT_TRUE(Eventually([&] { return FilledBy(host, 640, 480); }));
    ASSERT_TRUE(Eventually([&] { return ScreenColour(10 + 320, 10 + 240) == "#FF0000"; }));
    const long before = PeakMemoryKiB(saver.Id());

    test::Run({"xdotool", "windowsize", std::to_string(host.Id()), "16000", "16000"});
    // The run takes the desktop's size, which covers all of the host that can show.
    const auto [width, height] = test::ScreenSize();
    EXPECT_TRUE(Eventually([&] { return FilledBy(host, width, height); }));
    // Two items' display times at the new size; the picture still fills what shows.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(Eventually([&] { return ScreenColour(width - 3, height - 3) == "#FF0000"; }))
        << ScreenColour(width - 3, height - 3) << " shown";
    const long after = PeakMemoryKiB(saver.Id());
    // One 16000x16000 frame alone takes 1000 MB.
    EXPECT_LT(after, 400 * 1024) << "from " << before << " KiB";

    ::kill(saver.Id(), SIGTERM);
    const auto result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
}

TEST_F(HostedRun, ConfigurationDialogStoresTheOptionsAndBadOnesStopTheNextStart) {
    {
        test::Process saver({GLIMMER_SAVER, "--package", Package, "/c"});
        const auto window = WaitForWindow("Hosted Test");
        ASSERT_TRUE(window);
        const auto geometry = test::Run({"xdotool", "getwindowgeometry", *window}).Stdout;
        EXPECT_NE(geometry.find("505x381"), std::string::npos) << geometry;
        test::Run({"xdotool", "windowfocus", "--sync", *window});
        test::Run({"xdotool", "key", "Escape"});
        const auto result = saver.Wait(10s);
        ASSERT_TRUE(result.Exited);
        EXPECT_EQ(result.ExitCode, 0);
    }
    std::ifstream stored(ConfigFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(stored, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], "Seconds=dword:7");
    EXPECT_EQ(lines[8], "Effect=sz:\\x01\\x03t");
    EXPECT_EQ(lines[14], "ExitESC=dword:1");

    // The stored options are read before the title is taken from the package.
    std::ofstream(ConfigFile()) << "Seconds=sz:5\n";
    test::Process saver({GLIMMER_SAVER, "--package", Package, "/c"});
    const auto box = WaitForWindow("Screen Saver");
    ASSERT_TRUE(box);
    test::Run({"xdotool", "windowfocus", "--sync", *box});
    test::Run({"xdotool", "key", "Return"});
    const auto result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Stderr.find(std::string(FailureMessage)), std::string::npos);
}

}  // namespace
}  // namespace glimmer
