// The three programs answer --help and --version on standard output with status 0 and run
// nothing else: the help names the program's usage, the version is the project's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Process.h"

namespace glimmer {
namespace {

struct ProgramCase {
    const char* Name;
    std::string Path;
    const char* UsageStart;  // how the help's first line begins
};

const std::vector<ProgramCase> Programs = {
    {"glimmer-saver", GLIMMER_SAVER, "usage: glimmer-saver "},
    {"glimmer-pack", GLIMMER_PACK_PATH, "Usage: glimmer-pack "},
    {"glimmer-fx", GLIMMER_FX, "Usage: "},
    {"glimmer-idle", GLIMMER_IDLE, "usage: glimmer-idle "},
};

TEST(ProgramInfo, HelpAndVersionGoToStandardOutputWithStatusZero) {
    for (const ProgramCase& program : Programs) {
        SCOPED_TRACE(program.Name);
        const auto help = test::Run({program.Path, "--help"});
        ASSERT_TRUE(help.Exited);
        EXPECT_EQ(help.ExitCode, 0) << help.Stderr;
        EXPECT_EQ(help.Stdout.rfind(program.UsageStart, 0), 0u) << help.Stdout;
        EXPECT_NE(help.Stdout.find("--version"), std::string::npos);

        const auto version = test::Run({program.Path, "--version"});
        ASSERT_TRUE(version.Exited);
        EXPECT_EQ(version.ExitCode, 0) << version.Stderr;
        EXPECT_EQ(version.Stdout, std::string(program.Name) + " " + GLIMMER_VERSION + "\n");
    }
}

TEST(ProgramInfo, TheSaverAnswersBeforeItLooksForAPackageOrAWindow) {
    // No package, no display, a host window variable that names nothing: the answer is the same.
    struct Case {
        std::vector<std::string> Arguments;
        const char* Starts;
    };
    const Case cases[] = {
        {{"--package", "/nonexistent", "/s", "--version"}, "glimmer-saver "},
        {{"/p", "123", "--help"}, "usage: glimmer-saver "},
        // A value of --package is a file name, even when it reads like an option.
        {{"--package", "--help", "--version"}, "glimmer-saver "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {"env", "-u", "DISPLAY", "XSCREENSAVER_WINDOW=zz",
                                            GLIMMER_SAVER};
        command.insert(command.end(), c.Arguments.begin(), c.Arguments.end());
        const auto result = test::Run(command);
        ASSERT_TRUE(result.Exited);
        EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
        EXPECT_EQ(result.Stdout.rfind(c.Starts, 0), 0u) << result.Stdout;
    }
}

}  // namespace
}  // namespace glimmer
