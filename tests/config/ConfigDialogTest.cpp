// The configuration dialog of the real program on a real X server, with real input: its size,
// each way of closing it storing the options, the preview box playing a clicked effect, the
// links, and screenshots of every tab and of the About window for a person to look at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/FakeLinkHandler.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using test::Eventually;
using test::WaitForWindow;

struct Geometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

Geometry WindowGeometry(const std::string& window) {
    const std::string shell = test::Run({"xdotool", "getwindowgeometry", "--shell", window}).Stdout;
    auto field = [&](const char* name) {
        std::smatch match;
        const std::regex pattern(std::string(name) + "=(-?[0-9]+)");
        return std::regex_search(shell, match, pattern) ? std::stoi(match[1].str()) : -1;
    };
    return {field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
}

// The colour of one pixel of the screen, as red, green, blue.
std::array<int, 3> ScreenPixel(int x, int y) {
    const auto result =
        test::Run({"import", "-window", "root", "-crop",
                   "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
    std::smatch match;
    static const std::regex colour("#([0-9A-Fa-f]{6})");
    if (!std::regex_search(result.Stdout, match, colour)) {
        return {-1, -1, -1};
    }
    const long rgb = std::stol(match[1].str(), nullptr, 16);
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>(rgb & 0xFF)};
}

// A text property of a window as the X server holds it (xprop's quoted value), or "" when unset.
std::string WindowText(const std::string& window, const char* property) {
    const std::string line = test::Run({"xprop", "-id", window, "-notype", property}).Stdout;
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    return open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1)
                                                     : std::string();
}

void Click(int x, int y) {
    test::Run(
        {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

// What a window manager's close box does: asks the window to close by WM_DELETE_WINDOW.
void PressCloseBox(const std::string& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value =
            reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(std::stoul(window));
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Waiting for the server's answer makes sure the event went out before the connection
    // closes; without it the message was sometimes lost.
    std::free(xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&event))));
    xcb_disconnect(connection);
}

// Places inside the dialog, from its top-left corner, with the banner area shown.
constexpr int Controls = 69;  // top of the controls below the banner
constexpr int CloseX = 418 + 37, CloseY = Controls + 263 + 12;
constexpr int AboutX = 418 + 37, AboutY = Controls + 28 + 12;
constexpr int WebsiteX = 418 + 37, WebsiteY = Controls + 60 + 12;
constexpr int CreditX = 12 + 40, CreditY = Controls + 292 + 6;
int TabX(int tab) {
    return 10 + 35 + 70 * tab;
}
constexpr int TabY = Controls + 7 + 10;
// The first line of the effect list, and the middle of the preview box, on the Effects tab.
constexpr int FirstEffectX = 10 + 2 + 8 + 10 + 80, FirstEffectY = Controls + 7 + 22 + 4 + 18 + 10;
constexpr int PreviewX = 10 + 2 + 8 + 243 + 59, PreviewY = Controls + 7 + 22 + 4 + 19 + 47;

class ConfigDialog : public testing::Test {
protected:
    void SetUp() override {
        Content = test::SamplePackageContent();
        Content.Texts.Title = "Dialog Test";
        Content.Banner = EntrySource::FromBytes(test::SmallBitmapFile(468, 60));
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
    }

    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::string WritePackage() {
        auto bytes = BuildPackageBytes(Content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File("saver");
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        return path;
    }

    std::vector<std::string> StoredLines() const {
        std::ifstream stored(Dir.File("config") + "/Glimmerbox/Dialog Test.conf");
        std::vector<std::string> lines;
        for (std::string line; std::getline(stored, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> Opened() const { return Links.Opened(); }

    static void Screenshot(const std::string& window, const std::string& name) {
        std::filesystem::create_directories(GLIMMER_SCREENSHOT_DIR);
        test::Run({"import", "-window", window,
                   std::string(GLIMMER_SCREENSHOT_DIR) + "/" + name + ".png"});
    }

    test::TempDir Dir;
    PackageContent Content;
    test::FakeLinkHandler Links{Dir.Path()};
};

struct CloseCase {
    const char* Name;
    bool Banner;
    std::function<void(const std::string& window, const Geometry& place)> Close;
};

TEST_F(ConfigDialog, EachWayOfClosingStoresTheOptions) {
    const std::vector<CloseCase> cases = {
        {"Escape", true,
         [](const std::string&, const Geometry&) {
             test::Run({"xdotool", "key", "Escape"});
         }},
        {"Enter", true,
         [](const std::string&, const Geometry&) {
             test::Run({"xdotool", "key", "Return"});
         }},
        {"Close button", true,
         [](const std::string&, const Geometry& place) {
             Click(place.X + CloseX, place.Y + CloseY);
         }},
        {"close box, no banner", false,
         [](const std::string& window, const Geometry&) { PressCloseBox(window); }},
    };
    for (const CloseCase& c : cases) {
        std::filesystem::remove_all(Dir.File("config"));
        if (!c.Banner) {
            Content.Banner.reset();
        }
        test::Process saver({GLIMMER_SAVER, "--package", WritePackage(), "/c"});
        const auto window = WaitForWindow("Dialog Test");
        ASSERT_TRUE(window) << c.Name;
        const Geometry place = WindowGeometry(*window);
        EXPECT_EQ(place.Width, 505) << c.Name;
        EXPECT_EQ(place.Height, c.Banner ? 381 : 312) << c.Name;
        test::Run({"xdotool", "windowfocus", "--sync", *window});
        // A change made with the keyboard: Alt+S checks "Sequential" on the General tab.
        test::Run({"xdotool", "key", "alt+s"});
        std::this_thread::sleep_for(300ms);  // a mnemonic clicks its button after a short show
        c.Close(*window, place);
        const auto result = saver.Wait(10s);
        ASSERT_TRUE(result.Exited)
            << c.Name << ", signal " << result.Signal << ": " << result.Stderr;
        EXPECT_EQ(result.ExitCode, 0) << c.Name;
        const auto lines = StoredLines();
        ASSERT_EQ(lines.size(), 15u) << c.Name;
        EXPECT_EQ(lines[3], "DisplayOrder=dword:0") << c.Name;  // the package has Mixed
    }
}

TEST_F(ConfigDialog, ShowsItsTabsPlaysTheClickedEffectAndOpensItsLinks) {
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(), "/c"});
    const auto window = WaitForWindow("Dialog Test");
    ASSERT_TRUE(window);
    const Geometry place = WindowGeometry(*window);
    ASSERT_EQ(place.Width, 505);
    ASSERT_EQ(place.Height, 381);
    test::Run({"xdotool", "windowfocus", "--sync", *window});

    const char* tabs[] = {"general", "position", "effects", "sound", "behavior"};
    for (int tab = 4; tab >= 0; --tab) {
        Click(place.X + TabX(tab), place.Y + TabY);
        std::this_thread::sleep_for(200ms);  // let the page paint before the picture is taken
        Screenshot(*window, std::string("config-") + tabs[tab]);
    }

    // The preview box starts with the cool second picture; a click on a line plays that effect
    // to the warm first picture, and a second click plays it back.
    Click(place.X + TabX(2), place.Y + TabY);
    auto warm = [&] {
        const auto [r, g, b] = ScreenPixel(place.X + PreviewX, place.Y + PreviewY);
        return r > b + 40;
    };
    auto cool = [&] {
        const auto [r, g, b] = ScreenPixel(place.X + PreviewX, place.Y + PreviewY);
        return b > r + 40;
    };
    EXPECT_TRUE(Eventually(cool));
    Click(place.X + FirstEffectX, place.Y + FirstEffectY);
    EXPECT_TRUE(Eventually(warm));
    Screenshot(*window, "config-effects-preview");
    Click(place.X + FirstEffectX, place.Y + FirstEffectY);
    EXPECT_TRUE(Eventually(cool));

    // The credit leads to the builder's page only when the build names one.
    Click(place.X + WebsiteX, place.Y + WebsiteY);
    Click(place.X + CreditX, place.Y + CreditY);
    std::vector<std::string> expected = {"https://example.org/"};
    if (!std::string(GLIMMER_BUILDER_PAGE).empty()) {
        expected.push_back(std::string(GLIMMER_BUILDER_PAGE) + "?refid=scr");
    }
    EXPECT_TRUE(Eventually([&] { return Opened().size() == expected.size(); }));
    std::this_thread::sleep_for(300ms);  // nothing more arrives
    EXPECT_EQ(Opened(), expected);

    Click(place.X + AboutX, place.Y + AboutY);
    const auto about = WaitForWindow("About");
    ASSERT_TRUE(about);
    // Its caption is "About" alone, in the name a window manager shows and in the old name.
    EXPECT_EQ(WindowText(*about, "_NET_WM_NAME"), "About");
    EXPECT_EQ(WindowText(*about, "WM_NAME"), "About");
    const Geometry aboutPlace = WindowGeometry(*about);
    EXPECT_EQ(aboutPlace.Width, 354);
    EXPECT_EQ(aboutPlace.Height, 211);
    std::this_thread::sleep_for(200ms);
    Screenshot(*about, "about");
    test::Run({"xdotool", "windowfocus", "--sync", *about});
    test::Run({"xdotool", "key", "Return"});  // its Close button is the default button
    EXPECT_TRUE(Eventually([] {
        return !test::RunForLine({"xdotool", "search", "--onlyvisible", "--name", "^About$"});
    }));

    test::Run({"xdotool", "windowfocus", "--sync", *window});
    test::Run({"xdotool", "key", "Escape"});
    const auto result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(StoredLines().size(), 15u);
}

}  // namespace
}  // namespace glimmer
