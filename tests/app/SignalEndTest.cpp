// How runs end on SIGTERM when their GUI thread is busy or not yet in its loop, what runs that
// were killed outright leave behind, and input that must be refused at once: a package that is a
// named pipe, a window id no window can have. Real programs on a real X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "package/PackageWriter.h"
#include "support/HostWindow.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/SlowPicture.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string HexId(std::uint64_t window) {
    std::ostringstream hex;
    hex << "0x" << std::uppercase << std::hex << window;
    return hex.str();
}

// The one private folder a run makes under tmp, once it is there.
std::optional<fs::path> WaitForNewFolder(const fs::path& tmp, const std::vector<fs::path>& known) {
    std::optional<fs::path> found;
    test::Eventually([&] {
        for (const fs::path& folder : test::PrivateFolders(tmp)) {
            if (std::find(known.begin(), known.end(), folder) == known.end()) {
                found = folder;
                return true;
            }
        }
        return false;
    });
    return found;
}

PackageContent OneItemContent(const std::string& ext, test::Bytes picture) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.Seconds = 30;
    content.Texts.Title = "Signal Test";
    ItemInput item;
    item.Record.Ext = ext;
    item.Source = EntrySource::FromBytes(std::move(picture));
    content.Items.push_back(item);
    return content;
}

class SignalEnd : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Tmp);
        setenv("TMPDIR", Tmp.c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    std::string WritePackage(const PackageContent& content, const std::string& name = "saver") {
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File(name);
        test::WriteFile(path, test::Concat(test::FakeRuntime(), bytes ? *bytes : test::Bytes{}));
        return path;
    }

    test::TempDir Dir;
    fs::path Tmp = Dir.Path() / "tmp";
};

// A picture that takes seconds to decode holds the GUI thread; SIGTERM still ends the run at
// once, its private folder removed, while the decoder may still be reading from it.
TEST_F(SignalEnd, ABusyGuiThreadStillEndsWithinASecond) {
    const std::string package = WritePackage(OneItemContent(".png", test::SlowToDecodePng()));
    test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});
    ASSERT_TRUE(test::WaitForPrivateFile(Tmp, "SSIMG", 20s)) << "the item was never extracted";
    std::this_thread::sleep_for(300ms);  // into the decode, which takes seconds
    ASSERT_EQ(::kill(saver.Id(), SIGTERM), 0);
    const auto signalled = Clock::now();
    const auto result = saver.Wait(20s);
    const auto took = Clock::now() - signalled;
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    EXPECT_TRUE(fs::is_empty(Tmp));
}

// XScreenSaver's settings end a preview with SIGTERM as soon as the user moves on, which may be
// while the preview picture is still being extracted.
TEST_F(SignalEnd, ASignalDuringThePreviewsStartLeavesNoFile) {
    PackageContent content = OneItemContent(".bmp", test::SolidBitmapFile(40, 30, 0xFF0000));
    content.Preview = EntrySource::FromBytes(test::SolidBitmapFile(2400, 1600, 0x00FF00));
    const std::string package = WritePackage(content);
    test::HostWindow host(320, 200);
    test::Process saver({GLIMMER_SAVER, "--package", package, "--window-id", HexId(host.Id())});
    ASSERT_TRUE(test::WaitForPrivateFile(Tmp, "SSIMG.BMP", 20s))
        << "the preview was never extracted";
    ASSERT_EQ(::kill(saver.Id(), SIGTERM), 0);
    const auto result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(fs::is_empty(Tmp));
}

// A run killed outright leaves its folder; the next run removes it, but never the folder of a
// run that is still going.
TEST_F(SignalEnd, FoldersOfKilledRunsGoAtTheNextStartAndLiveOnesStay) {
    const std::string package =
        WritePackage(OneItemContent(".bmp", test::SolidBitmapFile(40, 30, 0xFF0000)));
    test::Process live({GLIMMER_SAVER, "--package", package, "/s"});
    const auto liveFolder = WaitForNewFolder(Tmp, {});
    ASSERT_TRUE(liveFolder);
    std::optional<fs::path> killedFolder;
    {
        test::Process killed({GLIMMER_SAVER, "--package", package, "/s"});
        killedFolder = WaitForNewFolder(Tmp, {*liveFolder});
        ASSERT_TRUE(killedFolder);
        ASSERT_TRUE(test::Eventually([&] { return fs::exists(*killedFolder / ".owner-lock"); }));
        ::kill(killed.Id(), SIGKILL);
        const auto result = killed.Wait(10s);
        EXPECT_EQ(result.Signal, SIGKILL);
    }
    ASSERT_TRUE(fs::exists(*killedFolder));

    test::Process next({GLIMMER_SAVER, "--package", package, "/s"});
    const auto nextFolder = WaitForNewFolder(Tmp, {*liveFolder, *killedFolder});
    ASSERT_TRUE(nextFolder);
    EXPECT_FALSE(fs::exists(*killedFolder));
    EXPECT_TRUE(fs::exists(*liveFolder));
    for (test::Process* run : {&live, &next}) {
        ::kill(run->Id(), SIGTERM);
        const auto result = run->Wait(10s);
        EXPECT_TRUE(result.Exited && result.ExitCode == 0) << "signal " << result.Signal;
    }
    EXPECT_TRUE(fs::is_empty(Tmp));
}

// A named pipe as the package would block the open for ever; it is refused with the reader's
// failure, in every mode that reads the package.
TEST_F(SignalEnd, ANamedPipeAsThePackageIsRefusedAtOnce) {
    const std::string pipe = Dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Without a screen the failure goes to stderr only, with no box to answer.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* mode : {"/s", "/c"}) {
        test::Process saver({GLIMMER_SAVER, "--package", pipe, mode});
        const auto result = saver.Wait(10s);
        ASSERT_TRUE(result.Exited) << mode << ": still blocked, or signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 1) << mode;
        EXPECT_NE(result.Stderr.find("cannot open the package: a named pipe, not a regular file"),
                  std::string::npos)
            << mode << ": " << result.Stderr;
    }
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_TRUE(fs::is_empty(Tmp));
}

// Window ids are 32-bit: a larger number would be cut down to another window (2^32 + the root's
// id to the root window), so it is a usage error, as is a negative one.
TEST_F(SignalEnd, WindowIdsBeyondThirtyTwoBitsAreUsageErrors) {
    const std::string package =
        WritePackage(OneItemContent(".bmp", test::SolidBitmapFile(40, 30, 0xFF0000)));
    test::HostWindow host(64, 48);
    const std::uint64_t beyond = (std::uint64_t{1} << 32) + host.Id();
    struct Case {
        std::vector<std::string> Arguments;
        std::optional<std::string> Variable;
    };
    const std::vector<Case> cases = {
        {{"--window-id", HexId(beyond)}, {}}, {{"--window-id", std::to_string(beyond)}, {}},
        {{"/p", std::to_string(beyond)}, {}}, {{"/p", "-1"}, {}},
        {{"/a", std::to_string(beyond)}, {}}, {{}, HexId(beyond)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command{GLIMMER_SAVER, "--package", package};
        command.insert(command.end(), c.Arguments.begin(), c.Arguments.end());
        if (c.Variable) {
            setenv("XSCREENSAVER_WINDOW", c.Variable->c_str(), 1);
        }
        test::Process saver(command);
        unsetenv("XSCREENSAVER_WINDOW");
        const auto result = saver.Wait(10s);
        const std::string shown = (c.Arguments.empty() ? "XSCREENSAVER_WINDOW=" + *c.Variable
                                                       : c.Arguments[0] + " " + c.Arguments[1]);
        ASSERT_TRUE(result.Exited) << shown << ": still running, or signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 2) << shown;
        // A daemon's unusable window gets its one line; a switch's gets the usage line too.
        const std::string expected =
            c.Arguments.empty() ? "is not a window id" : "usage: glimmer-saver";
        EXPECT_NE(result.Stderr.find(expected), std::string::npos)
            << shown << ": " << result.Stderr;
    }
    // Not even for the time the run took: nothing was drawn into the window the id was cut to.
    EXPECT_TRUE(host.Children().empty());
}

// The configuration dialog writes the options when it closes, also on SIGTERM. When that fails
// the run must still end at once: the failure goes to stderr, no box waits for an answer.
TEST_F(SignalEnd, AFailedSaveOnASignalIsReportedWithoutABox) {
    const std::string package =
        WritePackage(OneItemContent(".bmp", test::SolidBitmapFile(40, 30, 0xFF0000)));
    // The options folder is one where nothing can be written, not even by root.
    fs::create_directories(Dir.Path() / "config");
    fs::create_directory_symlink("/proc/self/fdinfo", Dir.Path() / "config" / "Glimmerbox");
    test::Process saver({GLIMMER_SAVER, "--package", package, "/c"});
    ASSERT_TRUE(test::WaitForWindow("Signal Test"));
    ASSERT_EQ(::kill(saver.Id(), SIGTERM), 0);
    const auto result = saver.Wait(10s);
    ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Stderr.find("glimmer-saver: cannot write in"), std::string::npos)
        << result.Stderr;
}

}  // namespace
}  // namespace glimmer
