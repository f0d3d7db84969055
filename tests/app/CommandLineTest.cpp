#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace glimmer {
namespace {

struct ModeCase {
    std::vector<std::string> Arguments;
    SaverMode Mode;
    std::optional<std::int64_t> HostWindow;
};

TEST(CommandLine, ModeLetterIsTheSecondCharacterOfTheFirstArgument) {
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
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        EXPECT_EQ(parsed->Mode, c.Mode) << shown;
        EXPECT_EQ(parsed->HostWindow, c.HostWindow) << shown;
    }
}

TEST(CommandLine, PackageOptionIsTakenOut) {
    auto parsed = ParseCommandLine({"--package", "/tmp/my saver", "/c"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->PackagePath, "/tmp/my saver");
    EXPECT_EQ(parsed->ModeLetter, "C");
}

TEST(CommandLine, UnusableArgumentsAreUsageErrors) {
    EXPECT_FALSE(ParseCommandLine({"--package"}));
    EXPECT_FALSE(ParseCommandLine({"--frobnicate", "/s"}));
}

}  // namespace
}  // namespace glimmer
