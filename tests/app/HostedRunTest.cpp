// The runtime in the windows of a screen-saver host and as a configuration dialog, on a real X
// server with real input.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "package/PackageReader.h"
#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;

using test::Eventually;
using test::WaitForWindow;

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

    std::string ConfigFile() const {
        return (Dir.Path() / "config" / "Glimmerbox" / "Hosted Test.conf").string();
    }

    test::TempDir Dir;
    std::string Package;
};

TEST_F(HostedRun, PreviewEmbedsA152By112WindowIntoTheHost) {
    PackageContent content = test::SamplePackageContent();
    content.Preview = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, 0x00FF00));
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    test::WriteFile(Package, test::Concat(test::FakeRuntime(), *bytes));

    test::HostWindow host(300, 200);
    test::Process saver({GLIMMER_SAVER, "--package", Package, "/p", std::to_string(host.Id())});
    EXPECT_TRUE(Eventually([&] {
        for (const auto& child : host.Children()) {
            if (child.Mapped && child.X == 0 && child.Y == 0 && child.Width == 152 &&
                child.Height == 112) {
                return true;
            }
        }
        return false;
    }));
    // The preview picture fills the preview area (the host window lies at 10, 10).
    EXPECT_TRUE(Eventually([] {
        const auto pixel =
            test::Run({"import", "-window", "root", "-crop", "1x1+86+66", "-depth", "8", "txt:-"});
        return pixel.Stdout.find("#00FF00") != std::string::npos;
    }));
    // The preview ends with its host window.
    host.Destroy();
    const auto result = saver.Wait(5s);
    EXPECT_TRUE(result.Exited) << "signal " << result.Signal;
}

TEST_F(HostedRun, WindowIdRunFillsTheHostUntilTerminated) {
    test::HostWindow host(640, 480);
    std::ostringstream hex;
    hex << "0x" << std::uppercase << std::hex << host.Id();
    test::Process saver({GLIMMER_SAVER, "--package", Package, "--window-id", hex.str()});
    ASSERT_TRUE(Eventually([&] {
        for (const auto& child : host.Children()) {
            if (child.Mapped && child.Width == 640 && child.Height == 480) {
                return true;
            }
        }
        return false;
    }));
    std::this_thread::sleep_for(300ms);
    ::kill(saver.Id(), SIGTERM);
    const auto started = std::chrono::steady_clock::now();
    const auto result = saver.Wait(5s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() / "tmp"));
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
