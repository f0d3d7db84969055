// Previews in hosts' windows of every size, on a real X server: the preview picture in a host
// not much bigger than it, the slideshow in miniature in a larger one, always over the whole
// host and following its size.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "package/PackageReader.h"
#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/ScreenSampler.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using test::Eventually;

// The host windows of HostWindow lie at (10, 10) on the screen.
constexpr int HostX = 10;
constexpr int HostY = 10;

constexpr std::uint32_t PreviewGreen = 0x00FF00;
constexpr std::uint32_t ItemRed = 0xFF0000;
constexpr std::uint32_t CaptionBoxBlue = 0x0000FF;

// Polls check until it holds or deadline has passed.
template <typename Check>
bool Within(std::chrono::milliseconds deadline, Check check) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    do {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return check();
}

struct Size {
    int Width, Height;
};

std::string Text(Size size) {
    return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// Whether the two colours differ by at most tolerance in every channel.
bool Near(std::uint32_t colour, std::uint32_t wanted, int tolerance = 24) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((colour >> shift) & 0xFF);
        const int b = static_cast<int>((wanted >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

// A package whose one item is a stretched red picture (with caption, when given), and whose
// preview picture is green at the designed preview size.
PackageContent PreviewContent(const std::string& caption = {}) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 3600;  // the item stays on screen
    content.Texts.Title = "Preview Test";
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Record.ItemStretch = 1;
    item.Source = EntrySource::FromBytes(test::SolidBitmapFile(64, 48, ItemRed));
    if (!caption.empty()) {
        item.Record.Caption = caption;
        item.Record.CaptionPosition = 4;  // bottom right, near the edges
        item.Record.CaptionMargin = 10;
        item.Record.CaptionColor = 0xFFFFFF;
        item.Record.CaptionBoxColor = 0xFF0000;  // blue
        item.Record.CaptionSize = 28;
    }
    content.Items.push_back(item);
    content.Preview = EntrySource::FromBytes(test::SolidBitmapFile(152, 112, PreviewGreen));
    return content;
}

class PreviewRun : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir.Path() / "tmp");
        setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Dir.Path() / "config").c_str(), 1);
        Package = Dir.File("saver");
        ASSERT_TRUE(Screen.Connected());
    }

    void TearDown() override {
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    void WritePackage(const PackageContent& content) {
        auto bytes = BuildPackageBytes(content);
        ASSERT_TRUE(bytes);
        test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));
    }

    test::Process StartPreview(const std::string& which, const test::HostWindow& host) {
        return test::Process(
            {GLIMMER_SAVER, "--package", Package, which, std::to_string(host.Id())});
    }

    // Our window covers the host at size, and the host's corners and middle show colour (the
    // part of the host that lies on the screen).
    bool Fills(const test::HostWindow& host, Size size, std::uint32_t colour) {
        bool covered = false;
        for (const auto& child : host.Children()) {
            covered = covered || (child.Mapped && child.X == 0 && child.Y == 0 &&
                                  child.Width == size.Width && child.Height == size.Height);
        }
        if (!covered) {
            return false;
        }
        const auto [screenWidth, screenHeight] = test::ScreenSize();
        const int right = std::min(size.Width, screenWidth - HostX) - 2;
        const int bottom = std::min(size.Height, screenHeight - HostY) - 2;
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{right, 1}, std::pair{1, bottom},
                                   std::pair{right, bottom}, std::pair{right / 2, bottom / 2}}) {
            const long shown = Screen.Pixel(HostX + x, HostY + y);
            if (shown < 0 || !Near(static_cast<std::uint32_t>(shown), colour)) {
                return false;
            }
        }
        return true;
    }

    // The host ends a preview with SIGTERM: it exits 0 and leaves no file behind.
    void ExpectCleanEndOnSigterm(test::Process& saver) {
        ::kill(saver.Id(), SIGTERM);
        const auto result = saver.Wait(10s);
        EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
    }

    test::TempDir Dir;
    std::string Package;
    test::ScreenSampler Screen{std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : ""};
};

// Up to twice the preview picture's size each way the picture fills the host; beyond that the
// slideshow does (its item is red).
TEST_F(PreviewRun, FillsHostsOfEverySize) {
    WritePackage(PreviewContent());
    const Size hosts[] = {{152, 112}, {300, 200}, {725, 407}, {1280, 720}};
    for (const std::string which : {"/p", "--window-id"}) {
        for (const Size size : hosts) {
            SCOPED_TRACE(which + " in " + Text(size));
            const bool picture = size.Width <= 2 * 152 && size.Height <= 2 * 112;
            test::HostWindow host(size.Width, size.Height);
            test::Process saver = StartPreview(which, host);
            EXPECT_TRUE(
                Eventually([&] { return Fills(host, size, picture ? PreviewGreen : ItemRed); }));
            ExpectCleanEndOnSigterm(saver);
        }
    }
}

// A host that resizes its window (XScreenSaver's settings dialog does as the user resizes it):
// within a second the preview fills it at its new size, changing between picture and slideshow
// where the size calls for it.
TEST_F(PreviewRun, FollowsItsHostsResizeWithinASecond) {
    WritePackage(PreviewContent());
    struct Case {
        const char* Switch;
        Size From, To;
    };
    const Case cases[] = {
        {"/p", {152, 112}, {300, 200}},            // the picture grows
        {"/p", {300, 200}, {725, 407}},            // the picture gives way to the slideshow
        {"--window-id", {725, 407}, {1280, 720}},  // the slideshow grows
        {"--window-id", {725, 407}, {152, 112}},   // the slideshow gives way to the picture
    };
    const auto colourAt = [](Size size) {
        return size.Width <= 2 * 152 && size.Height <= 2 * 112 ? PreviewGreen : ItemRed;
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(std::string(run.Switch) + " from " + Text(run.From) + " to " + Text(run.To));
        test::HostWindow host(run.From.Width, run.From.Height);
        test::Process saver = StartPreview(run.Switch, host);
        ASSERT_TRUE(Eventually([&] { return Fills(host, run.From, colourAt(run.From)); }));
        test::Run({"xdotool", "windowsize", std::to_string(host.Id()), std::to_string(run.To.Width),
                   std::to_string(run.To.Height)});
        EXPECT_TRUE(Within(1s, [&] { return Fills(host, run.To, colourAt(run.To)); }));
        ExpectCleanEndOnSigterm(saver);
    }
}

// The slideshow in miniature is composed at the monitor's size and scaled down, so a caption that
// fits the screen is whole in the host: its box lies inside the host, clear of every edge.
TEST_F(PreviewRun, MiniatureNeverCutsACaption) {
    // About 800 pixels wide at 28 points: wider than the hosts, narrower than the screen.
    WritePackage(PreviewContent("Evening light over the harbour at Kirkwall"));
    const Size hosts[] = {{725, 407}, {640, 480}};
    for (const std::string which : {"/p", "--window-id"}) {
        for (const Size size : hosts) {
            SCOPED_TRACE(which + " in " + Text(size));
            test::HostWindow host(size.Width, size.Height);
            test::Process saver = StartPreview(which, host);
            ASSERT_TRUE(Eventually([&] { return Fills(host, size, ItemRed); }));
            // The caption is drawn with the item; wait until the box shows at all.
            std::vector<std::uint32_t> shown;
            const auto boxPixels = [&] {
                int count = 0;
                for (const std::uint32_t colour : shown) {
                    count += Near(colour, CaptionBoxBlue, 40) ? 1 : 0;
                }
                return count;
            };
            // The host with a one-pixel frame of the screen around it.
            const int width = size.Width + 2;
            const int height = size.Height + 2;
            EXPECT_TRUE(Eventually([&] {
                shown = Screen.Area(HostX - 1, HostY - 1, width, height);
                return boxPixels() > 200;
            })) << boxPixels()
                << " pixels of the box";
            ASSERT_EQ(shown.size(), static_cast<std::size_t>(width * height));
            // No box pixel on the host's outermost rows and columns, nor on the screen around it.
            int onEdges = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const bool edge = x <= 1 || y <= 1 || x >= width - 2 || y >= height - 2;
                    onEdges += edge && Near(shown[y * width + x], CaptionBoxBlue, 40) ? 1 : 0;
                }
            }
            EXPECT_EQ(onEdges, 0) << "box pixels on the host's edges";
            ExpectCleanEndOnSigterm(saver);
        }
    }
}

}  // namespace
}  // namespace glimmer
