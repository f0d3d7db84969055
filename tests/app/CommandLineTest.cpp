/*
 * Checks how ParseCommandLine turns arguments, and optionally the XSCREENSAVER_WINDOW value, into
 * a run mode and window ids. The mode comes from the first argument's second character,
 * case-insensitive; a missing or unknown letter gives the configuration dialog. --package is taken
 * out wherever it stands, and --window-id, --root and the variable select the XScreenSaver runs.
 * Window ids must fit 32 bits and be nonzero; a number that does not parse is an error except
 * after /p, where the preview simply gets no host window.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace glimmer {
namespace {

// One expectation: the parsed mode and the host window read from the argument after the mode
// letter, if any.
struct ModeCase {
    std::vector<std::string> Arguments;
    SaverMode Mode;
    std::optional<std::int64_t> HostWindow;
};

TEST(CommandLine, ModeLetterIsTheSecondCharacterOfTheFirstArgument) {
    // "/screen" counts as "/s" and "/c:1234" gives no host window, so only the letter is read; "s"
    // without a leading / or - is not a switch.
    const std::vector<ModeCase> cases = {
        {{"/s"}, SaverMode::FullScreen, {}},
        {{"/S"}, SaverMode::FullScreen, {}},
        {{"-s"}, SaverMode::FullScreen, {}},
        {{"/screen"}, SaverMode::FullScreen, {}},
        {{"/p", "1234"}, SaverMode::Preview, 1234},
        {{"/p"}, SaverMode::Preview, {}},
        {{"/p", "12ab"}, SaverMode::Preview, {}},
        {{"/a", "1234"}, SaverMode::PasswordChange, 1234},
        {{"/c"}, SaverMode::Configuration, {}},
        {{"/c:1234"}, SaverMode::Configuration, {}},
        {{"/C:5678"}, SaverMode::Configuration, {}},
        {{"-x"}, SaverMode::Configuration, {}},
        {{"s"}, SaverMode::Configuration, {}},
        {{}, SaverMode::Configuration, {}},
        {{"--package", "f.scr", "/s"}, SaverMode::FullScreen, {}},
        {{"/p", "--package", "f.scr", "99"}, SaverMode::Preview, 99},
    };
    for (const ModeCase& c : cases) {
        auto parsed = ParseCommandLine(c.Arguments);
        ASSERT_TRUE(parsed);
        // Labels a failure with the first argument, or "(none)" for an empty list.
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        EXPECT_EQ(parsed->Mode, c.Mode) << shown;
        EXPECT_EQ(parsed->HostWindow, c.HostWindow) << shown;
    }
}

// XScreenSaver's daemon sets only XSCREENSAVER_WINDOW; its settings dialog appends --window-id
// for its preview area and sets the variable too.
TEST(CommandLine, XScreenSaverWindowsSelectTheHostedRunOrThePreview) {
    struct Case {
        std::vector<std::string> Arguments;
        std::optional<std::string> Variable;
        SaverMode Mode;
        std::optional<std::int64_t> PreviewWindow;
        std::optional<std::uint64_t> HostedWindow;
        bool OnRoot;
    };
    // The variable gives a FullScreen run hosted in its window only when no switch is given;
    // --root or "/s" leave HostedWindow empty even when it is set. An empty variable counts as
    // unset.
    const std::vector<Case> cases = {
        {{}, "0x600008", SaverMode::FullScreen, {}, 0x600008, false},
        {{"--window-id", "0x400BD9"}, "0x400BD9", SaverMode::Preview, 0x400BD9, {}, false},
        {{"--window-id", "4197337"}, {}, SaverMode::Preview, 4197337, {}, false},
        {{"--root"}, "0x600008", SaverMode::FullScreen, {}, {}, true},
        {{"--root"}, {}, SaverMode::FullScreen, {}, {}, true},
        {{"/s"}, "0x600008", SaverMode::FullScreen, {}, {}, false},
        {{}, {}, SaverMode::Configuration, {}, {}, false},
        {{}, "", SaverMode::Configuration, {}, {}, false},
        // Switches win over the variable, whatever it holds.
        {{"/c"}, "window", SaverMode::Configuration, {}, {}, false},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.Arguments, c.Variable);
        ASSERT_TRUE(parsed);
        const std::string shown = (c.Arguments.empty() ? "(none)" : c.Arguments[0]) + " with " +
                                  c.Variable.value_or("no variable");
        EXPECT_EQ(parsed->Mode, c.Mode) << shown;
        // SettingsPreview is true exactly when a --window-id was given, and that id is also the
        // HostWindow.
        EXPECT_EQ(parsed->SettingsPreview, c.PreviewWindow.has_value()) << shown;
        EXPECT_EQ(parsed->HostWindow, c.PreviewWindow) << shown;
        EXPECT_EQ(parsed->HostedWindow, c.HostedWindow) << shown;
        EXPECT_EQ(parsed->HostedOnRoot, c.OnRoot) << shown;
    }
    // A --window-id value that is not a number, or is missing, fails the whole parse.
    EXPECT_FALSE(ParseCommandLine({"--window-id", "0xZZ"}));
    EXPECT_FALSE(ParseCommandLine({"--window-id"}));
}

// A variable that cannot name the hosted run's window opens no configuration dialog.
TEST(CommandLine, UnusableXScreenSaverWindowIsAUsageError) {
    // Zero, negative, over-32-bit and trailing-garbage values are all rejected with the same
    // message.
    for (const std::string value : {"window", "0", "0x0", "-5", "0x100000040", "12abc"}) {
        const auto parsed = ParseCommandLine({}, value);
        ASSERT_FALSE(parsed) << value;
        EXPECT_EQ(parsed.Error().Detail, "XSCREENSAVER_WINDOW=" + value + " is not a window id");
        // The error carries its own detail, so the usage text is not shown.
        EXPECT_FALSE(parsed.Error().ShowUsage) << value;
    }
}

TEST(CommandLine, PackageOptionIsTakenOut) {
    auto parsed = ParseCommandLine({"--package", "/tmp/my saver", "/c"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->PackagePath, "/tmp/my saver");
    // ModeLetter is stored upper-cased: "/c" yields "C".
    EXPECT_EQ(parsed->ModeLetter, "C");
}

TEST(CommandLine, UnusableArgumentsAreUsageErrors) {
    EXPECT_FALSE(ParseCommandLine({"--package"}));
    EXPECT_FALSE(ParseCommandLine({"--frobnicate", "/s"}));
}

// Window ids are 32-bit: a larger one would be cut down to another window.
TEST(CommandLine, WindowIdsBeyondThirtyTwoBitsAreUsageErrors) {
    struct Case {
        std::vector<std::string> Arguments;
        std::optional<std::string> Variable;
        bool Usable;
    };
    // 0xFFFFFFFF and 4294967295 are the largest ids accepted; one more fails, in hex, in decimal
    // and after /p or /a.
    const std::vector<Case> cases = {
        {{"--window-id", "0xFFFFFFFF"}, {}, true},
        {{"--window-id", "4294967295"}, {}, true},
        {{"--window-id", "0x100000000"}, {}, false},
        {{"--window-id", "0x1000001E7"}, {}, false},
        {{"--window-id", "4294967296"}, {}, false},
        {{"--window-id", "0xFFFFFFFFFFFFFFFFFF"}, {}, false},
        {{"/p", "4294967295"}, {}, true},
        {{"/p", "4294967296"}, {}, false},
        {{"/p", "-1"}, {}, false},
        {{"/p", "99999999999999999999"}, {}, false},
        {{"/p", "12ab"}, {}, true},  // not a number: the preview stays unparented
        {{"/a", "4294967296"}, {}, false},
        {{"/a", "1234"}, {}, true},
        {{}, "0xFFFFFFFF", true},
        {{}, "0x100000000", false},
        {{}, "not a window", false},
        {{}, "", true},
        {{"/s"}, "0x100000000", true},  // the variable is not read
    };
    for (const Case& c : cases) {
        // Names the case by its first and last argument, which for these lists are the switch and
        // the id.
        const std::string shown =
            (c.Arguments.empty() ? std::string("(none)")
                                 : c.Arguments[0] + " " + c.Arguments.back()) +
            " with " + c.Variable.value_or("no variable");
        // Only success or failure is compared here, through the result's conversion to bool.
        EXPECT_EQ(static_cast<bool>(ParseCommandLine(c.Arguments, c.Variable)), c.Usable) << shown;
    }
}

}  // namespace
}  // namespace glimmer
