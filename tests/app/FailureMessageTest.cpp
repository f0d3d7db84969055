// The runtime's answer to a package it cannot read, on a real X server: a message box captioned
// with the title known at that moment, closed by the user's key press, then exit status 1.
#include <gtest/gtest.h>

#include <thread>

#include "package/PackageReader.h"
#include "support/Process.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

// Waits for a window whose name is exactly title; its id, or nothing after a few seconds.
std::optional<std::string> WaitForWindow(const std::string& title) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (auto id = test::RunForLine(
                {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})) {
            return id;
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

void ExpectMessageBoxThenExit(const std::string& package, const std::string& caption) {
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});
    const auto window = WaitForWindow(caption);
    ASSERT_TRUE(window) << "no window titled " << caption;

    // The box stays until the user answers it.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(test::RunForLine({"xdotool", "getwindowname", *window}));
    test::Run({"xdotool", "windowfocus", "--sync", *window});
    test::Run({"xdotool", "key", "--clearmodifiers", "Return"});

    const test::ProcessResult result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Stderr.find(std::string(FailureMessage)), std::string::npos) << result.Stderr;
}

TEST(FailureMessage, BareRuntimeShowsTheMessageUnderTheStartupTitle) {
    test::TempDir dir;
    test::WriteFile(dir.File("bare"), test::FakeRuntime());
    ExpectMessageBoxThenExit(dir.File("bare"), "Screen Saver");
}

TEST(FailureMessage, BrokenTablesShowTheMessageUnderThePackageTitle) {
    test::TempDir dir;
    PackageContent content = test::SamplePackageContent();
    content.Texts.Title = "Broken Tables";
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::Bytes file = test::Concat(test::FakeRuntime(), *bytes);
    file[file.size() - TrailerSize + 8] = 0x7F;  // ItemCount far beyond the file
    test::WriteFile(dir.File("broken"), file);
    ExpectMessageBoxThenExit(dir.File("broken"), "Broken Tables");
}

// The detail under the message names the background picture once, not once per layer.
TEST(FailureMessage, ABrokenBackgroundPictureIsNamedOnce) {
    test::TempDir dir;
    PackageContent content = test::SamplePackageContent();
    content.Texts.Title = "Broken Background";
    content.Background = EntrySource::FromText("not a bitmap");
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(dir.File("broken"), test::Concat(test::FakeRuntime(), *bytes));
    test::Process saver({GLIMMER_SAVER, "--package", dir.File("broken"), "/s"});
    const auto window = WaitForWindow("Broken Background");
    ASSERT_TRUE(window) << "no message box";
    test::Run({"xdotool", "windowfocus", "--sync", *window});
    test::Run({"xdotool", "key", "--clearmodifiers", "Return"});
    const test::ProcessResult result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 1);
    const std::string context = "background picture: ";
    const auto first = result.Stderr.find(context);
    ASSERT_NE(first, std::string::npos) << result.Stderr;
    EXPECT_EQ(result.Stderr.find(context, first + 1), std::string::npos) << result.Stderr;
}

}  // namespace
}  // namespace glimmer
