// The windows of a full-screen run on private X servers: one per monitor, kept out of taskbars
// and pagers, without a pointer drawn over them, ended cleanly by input on any of them, and a
// held key judged by its real press and release only.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/WindowWaits.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using test::Eventually;

constexpr int MonitorWidth = 1280;
constexpr int MonitorHeight = 800;
// The middle of the first and of the further monitor.
const std::vector<std::string> OnMain = {std::to_string(MonitorWidth / 2),
                                         std::to_string(MonitorHeight / 2)};
const std::vector<std::string> OnFurther = {std::to_string(MonitorWidth + MonitorWidth / 2),
                                            std::to_string(MonitorHeight / 2)};

struct Exits {
    bool MouseMove = false;
    bool MouseButton = false;
    bool Keyboard = false;
};

void Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    test::Run(arguments);
}

void MovePointer(const std::vector<std::string>& position) {
    Xdotool({"mousemove", position[0], position[1]});
}

// The visible top-level windows of a process, by the id it writes on them (its native child
// windows carry the id too; the server runs no window manager, so top-level is depth one).
std::vector<std::string> WindowsOf(int pid) {
    const auto found = test::Run(
        {"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--pid", std::to_string(pid)});
    std::vector<std::string> windows;
    std::istringstream lines(found.Stdout);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

class FullScreenWindows : public testing::Test {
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
    }

    // A server of the given monitors side by side, each MonitorWidth x MonitorHeight, that the
    // test's X tools and the runtime use.
    bool StartServer(int monitors) {
        Server = std::make_unique<test::XServer>(MonitorWidth * monitors, MonitorHeight);
        if (Server->Display().empty()) {
            return false;
        }
        setenv("DISPLAY", Server->Display().c_str(), 1);
        return monitors == 1 || Server->SplitIntoTwoMonitors(MonitorWidth, MonitorHeight);
    }

    // A package of one picture under the given exit conditions.
    std::string WritePackage(const Exits& exits) {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Header.Seconds = 30;
        content.Header.ExitMouseMove = exits.MouseMove;
        content.Header.ExitMouseButton = exits.MouseButton;
        content.Header.ExitKeyboard = exits.Keyboard;
        content.Header.ExitESC = false;
        content.Texts.Title = "Monitors";
        ItemInput item;
        item.Record.Ext = ".bmp";
        item.Record.ItemStretch = 1;
        item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, 0x3060C0));
        content.Items.push_back(item);
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File("monitors");
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        return path;
    }

    // Starts a full-screen run and waits until it shows count windows.
    std::unique_ptr<test::Process> StartRun(const std::string& package, std::size_t count) {
        auto saver = std::make_unique<test::Process>(
            std::vector<std::string>{GLIMMER_SAVER, "--package", package, "/s"});
        const int pid = saver->Id();
        EXPECT_TRUE(Eventually([&] { return WindowsOf(pid).size() == count; }))
            << WindowsOf(pid).size() << " windows shown";
        return saver;
    }

    test::TempDir Dir;
    std::string OldDisplay;
    std::unique_ptr<test::XServer> Server;
};

struct FurtherMonitorInput {
    const char* Name;
    Exits Conditions;
    std::vector<std::string> PointerAtStart;
    std::vector<std::string> Xdotool;  // the input that ends the run
};

void PrintTo(const FurtherMonitorInput& input, std::ostream* out) {
    *out << input.Name;
}

class FurtherMonitorInputEndsTheRun : public FullScreenWindows,
                                      public testing::WithParamInterface<FurtherMonitorInput> {};

// The ending input reaches the further monitor's window, which must outlive its own delivery.
TEST_P(FurtherMonitorInputEndsTheRun, WithExitStatusZero) {
    const FurtherMonitorInput& input = GetParam();
    ASSERT_TRUE(StartServer(2));
    const std::string package = WritePackage(input.Conditions);
    for (int attempt = 0; attempt < 3; ++attempt) {
        MovePointer(input.PointerAtStart);
        const auto saver = StartRun(package, 2);
        std::this_thread::sleep_for(300ms);
        Xdotool(input.Xdotool);
        const auto result = saver->Wait(10s);
        ASSERT_TRUE(result.Exited) << "attempt " << attempt << ": signal " << result.Signal << "\n"
                                   << result.Stderr;
        EXPECT_EQ(result.ExitCode, 0) << "attempt " << attempt;
    }
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FurtherMonitorInputEndsTheRun,
    testing::Values(FurtherMonitorInput{"Move",
                                        {true, false, false},
                                        OnMain,
                                        {"mousemove", OnFurther[0], OnFurther[1]}},
                    FurtherMonitorInput{"Key", {false, false, true}, OnFurther, {"key", "a"}},
                    FurtherMonitorInput{"Click", {false, true, false}, OnFurther, {"click", "1"}}),
    [](const testing::TestParamInfo<FurtherMonitorInput>& row) { return row.param.Name; });

TEST_F(FullScreenWindows, EveryWindowStaysOutOfTaskbarsAndPagers) {
    ASSERT_TRUE(StartServer(2));
    MovePointer(OnMain);
    const auto saver = StartRun(WritePackage({false, false, true}), 2);
    const std::vector<std::string> windows = WindowsOf(saver->Id());
    ASSERT_EQ(windows.size(), 2u);
    for (const std::string& window : windows) {
        const std::string state = test::Run({"xprop", "-id", window, "_NET_WM_STATE"}).Stdout;
        EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos)
            << window << ": " << state;
        EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos)
            << window << ": " << state;
    }
    Xdotool({"key", "a"});
    const auto result = saver->Wait(10s);
    EXPECT_TRUE(result.Exited && result.ExitCode == 0);
}

// Without mouse-move exit: no pointer over the window under it from the start; a move within the
// threshold keeps it hidden, one beyond shows it and the run goes on.
TEST_F(FullScreenWindows, PointerIsHiddenOverEveryMonitorUntilAMoveBeyondTheThreshold) {
    ASSERT_TRUE(StartServer(2));
    const std::string package = WritePackage({false, false, true});
    ASSERT_GT(Server->VisibleCursorPixels(), 0) << "the desktop's own pointer";
    for (const auto& start : {OnMain, OnFurther}) {
        const std::string where = start == OnMain ? "first monitor" : "further monitor";
        MovePointer(start);
        const auto saver = StartRun(package, 2);
        EXPECT_EQ(Server->VisibleCursorPixels(), 0) << where << ", as the windows show";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(Server->VisibleCursorPixels(), 0) << where;

        Xdotool({"mousemove_relative", "--", "4", "-4"});
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(Server->VisibleCursorPixels(), 0) << where << ", within the threshold";

        Xdotool({"mousemove_relative", "--", "10", "0"});
        EXPECT_TRUE(Eventually([&] { return Server->VisibleCursorPixels() > 0; }))
            << where << ", beyond the threshold";
        ASSERT_TRUE(saver->Running()) << "a move ended the run";

        Xdotool({"key", "a"});
        const auto result = saver->Wait(10s);
        EXPECT_TRUE(result.Exited && result.ExitCode == 0) << where;
    }
}

// X repeats a held key as release and press pairs: only the real release of F2 ends the run,
// after the real press made the picture the wallpaper.
TEST_F(FullScreenWindows, HoldingF2EndsTheRunOnlyWhenItIsReleased) {
    ASSERT_TRUE(StartServer(1));
    test::Run({"xset", "r", "on"});
    test::Run({"xset", "r", "rate", "200", "30"});
    const auto saver = StartRun(WritePackage({false, false, true}), 1);
    std::this_thread::sleep_for(300ms);

    Xdotool({"keydown", "F2"});
    // Several times the repeat delay: a dozen repeated pairs at least.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(saver->Running()) << "the run ended while F2 was held";
    Xdotool({"keyup", "F2"});
    const auto result = saver->Wait(10s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(
        std::filesystem::exists(Dir.Path() / "data" / "Glimmerbox" / "Screen Saver Wallpaper.bmp"))
        << "F2 set no wallpaper";
}

}  // namespace
}  // namespace glimmer
