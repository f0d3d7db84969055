// The modes as the mode component and the main window carry them out, on a recording host.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "app/DesktopStart.h"
#include "app/SSWindow.h"
#include "app/ScreenSaver.h"
#include "display/ImageControl.h"
#include "platform/null/MemoryOptionStore.h"
#include "platform/null/RecordingDesktopSource.h"
#include "platform/null/RecordingLinkOpener.h"
#include "platform/null/RecordingScreenSaverHost.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

// Parses the arguments without a host-window variable. A failed parse is only a non-fatal EXPECT,
// since gtest's ASSERT cannot be used in a function that returns a value, so callers pass
// arguments the parser accepts.
CommandLine Parsed(const std::vector<std::string>& arguments) {
    auto parsed = ParseCommandLine(arguments);
    EXPECT_TRUE(parsed);
    return *parsed;
}

// One row of FlagsFollowTheMode: the arguments, and the three flags the window must report right
// after it is built from them.
struct ModeCase {
    std::vector<std::string> Arguments;
    bool SaverActive;
    bool PreviewMode;
    bool Terminates;
};

// SetUp writes a package file to PackagePath before each test, so every RunContext built here can
// read it; the host, option store and link opener record what the code under test asks of them.
class Modes : public testing::Test {
protected:
    void SetUp() override {
        // Stops SetUp before any file is written if the sample content does not build.
        auto bytes = BuildPackageBytes(test::SamplePackageContent());
        ASSERT_TRUE(bytes);
        PackagePath = Dir.File("saver");
        // The file on disk is the fake runtime's bytes followed by the package bytes.
        test::WriteFile(PackagePath, test::Concat(test::FakeRuntime(), *bytes));
    }

    test::TempDir Dir;
    std::string PackagePath;
    RecordingScreenSaverHost Host;
    MemoryOptionStore Options;
    RecordingLinkOpener Links;
};

TEST_F(Modes, FlagsFollowTheMode) {
    // Only /s is saver-active without preview; /p and --window-id are both saver-active previews;
    // /c and no arguments are neither; only /a asks to terminate.
    for (const ModeCase& c :
         {ModeCase{{"/s"}, true, false, false}, ModeCase{{"/p", "77"}, true, true, false},
          ModeCase{{"--window-id", "0x40"}, true, true, false},
          ModeCase{{"/c"}, false, false, false}, ModeCase{{}, false, false, false},
          ModeCase{{"/a", "5"}, false, false, true}}) {
        // Label for failure messages: the first argument, or "(none)" for the empty row.
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        // The flags are read straight after construction, with no show and no event loop.
        RunContext context{Parsed(c.Arguments), PackagePath, Host, Options, Links};
        TSSWindow window(context);
        EXPECT_EQ(window.SaverActive(), c.SaverActive) << shown;
        EXPECT_EQ(window.PreviewMode(), c.PreviewMode) << shown;
        EXPECT_EQ(window.TerminateRequested(), c.Terminates) << shown;
    }
}

TEST_F(Modes, EveryModeUndoesItsDesktopChangesAtTheEnd) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"/s"}, {"/p", "77"}, {"/c"}, {"/a", "5"}, {"--window-id", "0x40"}}) {
        // A fresh host per run, declared outside the inner block so it outlives the saver; the
        // block's end destroys saver, panel and window, and the checks below see what that
        // destruction left on the host.
        RecordingScreenSaverHost host;
        {
            QWidget window;
            QWidget panel(&window);
            TScreenSaver saver(Parsed(arguments), host, window, panel, {});
            saver.Dispatch();
            // Only /s is checked mid-run: full screen marks the saver running and hides the cursor
            // one step below zero.
            if (arguments[0] == "/s") {
                EXPECT_TRUE(host.Running);
                EXPECT_EQ(host.CursorCount(), -1);
            }
        }
        // Whatever the mode, the host's last two calls are SetScreenSaverRunning(0) and then
        // ShowCursor(1), in that order.
        EXPECT_FALSE(host.Running) << arguments[0];
        EXPECT_EQ(host.Calls.back(), "ShowCursor(1)") << arguments[0];
        EXPECT_EQ(host.Calls[host.Calls.size() - 2], "SetScreenSaverRunning(0)") << arguments[0];
    }
}

// Each case lists the exact host calls Dispatch makes; HostWindowVariable is handed to the parser
// as the host-window variable, and nullopt means there is none.
TEST_F(Modes, EachModeArrangesItsWindow) {
    struct Case {
        std::vector<std::string> Arguments;
        std::vector<std::string> Calls;  // what Dispatch asks of the host
        std::optional<std::string> HostWindowVariable = std::nullopt;
    };
    const std::vector<Case> cases = {
        {{"/s"},
         {"HideTaskbarEntry", "SetScreenSaverRunning(1)", "ShowCursor(0)", "MakeFullScreen",
          "IgnoreStartRequests(1)"}},
        // XScreenSaver's daemon names its window in the variable alone: the hosted run.
        {{},
         {"HideTaskbarEntry", "SetScreenSaverRunning(1)", "ShowCursor(0)", "EmbedInto(64,640x480)",
          "IgnoreStartRequests(1)"},
         "0x40"},
        // Its settings dialog adds --window-id for the preview area, which the preview fills.
        {{"--window-id", "0x40"}, {"HideTaskbarEntry", "EmbedInto(64,640x480)"}, "0x40"},
        // /p fills its host's window as well, whatever its size (the recording host's are 640x480).
        {{"/p", "1234"}, {"HideTaskbarEntry", "EmbedInto(1234,640x480)"}},
        {{"/p"}, {"HideTaskbarEntry"}},
        {{"/c"}, {"ShowAsCentredDialog(505x381)", "Disable(42)", "BringToForeground(42)"}},
        {{"/c:1234"}, {"ShowAsCentredDialog(505x381)", "Disable(42)", "BringToForeground(42)"}},
        {{"-x"}, {"ShowAsCentredDialog(505x381)"}},
        {{"/a", "99"}, {"HideTaskbarEntry", "ChangePassword(99)"}},
    };
    for (const Case& c : cases) {
        RecordingScreenSaverHost host;
        // Window 42 is registered under DisplayPropertiesTitle; the /c and /c:1234 runs find it,
        // disable it and raise it, while -x shows the dialog alone.
        host.Windows[DisplayPropertiesTitle] = 42;
        QWidget window;
        QWidget panel(&window);
        // Unlike Parsed, the variable is passed, so the empty argument list with "0x40" parses as
        // a hosted run; 0x40 is 64, hence EmbedInto(64,640x480).
        auto parsed = ParseCommandLine(c.Arguments, c.HostWindowVariable);
        ASSERT_TRUE(parsed);
        auto saver =
            std::make_unique<TScreenSaver>(*parsed, host, window, panel, TScreenSaver::Events{});
        saver->Dispatch();
        const std::string shown = c.Arguments.empty() ? "XSCREENSAVER_WINDOW" : c.Arguments[0];
        EXPECT_EQ(host.Calls, c.Calls) << shown;
        // The panel is visible only in the three dialog runs: /c, /c:1234 and -x.
        EXPECT_EQ(panel.isVisibleTo(&window), shown == "/c" || shown == "/c:1234" || shown == "-x")
            << shown;
        // Destroying the saver first: a run that disabled window 42 must enable it again, and runs
        // that never touched it leave no entry, so the check is skipped for them.
        saver.reset();
        if (host.Enabled.count(42) != 0) {
            EXPECT_TRUE(host.Enabled[42]) << "Display Properties enabled again";
        }
    }
}

TEST_F(Modes, PasswordRefusedKeepsTheCursorHidden) {
    RecordingScreenSaverHost host;
    QWidget window;
    QWidget panel(&window);
    TScreenSaver saver(Parsed({"/s"}), host, window, panel, {});
    saver.Dispatch();
    // A refused password leaves the cursor count at -1, as Dispatch left it; an accepted one
    // brings it back to 0.
    host.PasswordAnswer = false;
    EXPECT_FALSE(saver.PasswordAccepted());
    EXPECT_EQ(host.CursorCount(), -1);
    host.PasswordAnswer = true;
    EXPECT_TRUE(saver.PasswordAccepted());
    EXPECT_EQ(host.CursorCount(), 0);

    // Outside the full-screen mode no password is asked.
    RecordingScreenSaverHost configHost;
    // A configuration run, not dispatched, accepts without asking even though its host would
    // refuse.
    TScreenSaver config(Parsed({"/c"}), configHost, window, panel, {});
    configHost.PasswordAnswer = false;
    EXPECT_TRUE(config.PasswordAccepted());
}

TEST_F(Modes, ModeEventsFireBeforeFormCreateReadsThePackage) {
    // The configuration event reads the package while the window is being built: the stored
    // options are in the panel's model before the constructor returns.
    Options.Stored["Sample \x80 Saver"] = {{"Seconds", StoredValue(42u)}};
    RunContext context{Parsed({"/c"}), PackagePath, Host, Options, Links};
    TSSWindow window(context);
    // The stored 42 is already in the window's options when the constructor returns.
    EXPECT_EQ(window.Options().Seconds, 42);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Sample \u20AC Saver"));
}

TEST_F(Modes, ConfigurationRunWritesTheOptionsWhenClosed) {
    RunContext context{Parsed({"/c"}), PackagePath, Host, Options, Links};
    // Shown, then closed, then deleted: the close of a configuration run writes the options once,
    // as 14 stored values under the title key.
    auto* window = new TSSWindow(context);
    window->show();
    window->close();
    delete window;
    ASSERT_EQ(Options.Writes, 1);
    EXPECT_EQ(Options.Stored["Sample \x80 Saver"].size(), 14u);

    RunContext saverContext{Parsed({"/s"}), PackagePath, Host, Options, Links};
    auto* saver = new TSSWindow(saverContext);
    // Options is shared with the run above, so Writes still being 1 shows the full-screen close
    // wrote nothing.
    saver->close();
    delete saver;
    EXPECT_EQ(Options.Writes, 1);  // a full-screen run stores nothing
}

TEST_F(Modes, BadStoredOptionsEndTheRun) {
    // A string where Seconds expects a number: both /c and /s request termination with exit code 1
    // during construction.
    Options.Stored["Sample \x80 Saver"] = {{"Seconds", StoredValue(std::string("5"))}};
    for (const char* mode : {"/c", "/s"}) {
        RunContext context{Parsed({mode}), PackagePath, Host, Options, Links};
        TSSWindow window(context);
        EXPECT_TRUE(window.TerminateRequested()) << mode;
        EXPECT_EQ(window.ExitCode(), 1) << mode;
    }
}

TEST_F(Modes, AFullScreenRunReadsTheDesktopItIsGivenForADesktopStartAlone) {
    constexpr QRgb DesktopColour = 0xFF123456u;
    QImage desktopPicture(1280, 800, QImage::Format_RGB32);
    desktopPicture.fill(DesktopColour);
    // Grabs must equal the option's value: the desktop is read once when DesktopStart is 1 and not
    // at all when it is 0.
    for (const std::uint32_t desktopStart : {0u, 1u}) {
        Options.Stored["Sample \x80 Saver"] = {{"DesktopStart", StoredValue(desktopStart)}};
        RecordingDesktopSource desktop(desktopPicture);
        RunContext context{Parsed({"/s"}), PackagePath, Host, Options, Links};
        context.Desktop = &desktop;
        TSSWindow window(context);
        ASSERT_FALSE(window.TerminateRequested());
        EXPECT_EQ(desktop.Grabs, static_cast<int>(desktopStart)) << desktopStart;
        // A desktop start opens on the desktop, read before any window of the run showed.
        const QImage& first = window.Targets().front()->Picture();
        ASSERT_FALSE(first.isNull());
        // Only a desktop start shows the desktop colour at the centre of the first target's
        // picture.
        EXPECT_EQ(first.pixel(first.width() / 2, first.height() / 2) == DesktopColour,
                  desktopStart == 1)
            << desktopStart;
    }
    // Without a desktop to read, a desktop start opens on its background.
    RunContext context{Parsed({"/s"}), PackagePath, Host, Options, Links};
    TSSWindow window(context);
    ASSERT_FALSE(window.TerminateRequested());
    EXPECT_FALSE(window.Targets().front()->Picture().isNull());
}

// A desktop that comes later (the desktop portal's answer): the window shows only once it has
// come, and opens on it; without an answer within the wait it shows on its background, and
// neither a late answer nor one after the window closed changes anything.
TEST_F(Modes, AFullScreenRunWaitsForADesktopThatAnswersLaterButNotLongerThanTheWait) {
    constexpr QRgb DesktopColour = 0xFF123456u;
    QImage desktopPicture(1280, 800, QImage::Format_RGB32);
    desktopPicture.fill(DesktopColour);
    Options.Stored["Sample \x80 Saver"] = {{"DesktopStart", StoredValue(1u)}};
    // Returns 0 for a null picture, so "no picture yet" differs from any colour checked below; the
    // centre keeps clear of the edges.
    auto middle = [](const TSSWindow& window) {
        const QImage& picture = window.Targets().front()->Picture();
        return picture.isNull() ? QRgb(0)
                                : picture.pixel(picture.width() / 2, picture.height() / 2);
    };
    enum class Answer { InTime, Late, AfterClose };
    for (const Answer answer : {Answer::InTime, Answer::Late, Answer::AfterClose}) {
        SCOPED_TRACE(static_cast<int>(answer));
        RecordingDesktopSource desktop(desktopPicture);
        // The grab is left pending; calling Pending with a picture delivers the answer.
        desktop.AnswersLater = true;
        RunContext context{Parsed({"/s"}), PackagePath, Host, Options, Links};
        context.Desktop = &desktop;
        TSSWindow window(context);
        ASSERT_FALSE(window.TerminateRequested());
        // ShowWhenReady makes the one grab and keeps the window hidden, with no targets, until an
        // answer comes.
        window.ShowWhenReady();
        ASSERT_EQ(desktop.Grabs, 1);
        ASSERT_TRUE(desktop.Pending);
        EXPECT_FALSE(window.isVisible()) << "the window shows before the desktop is read";
        EXPECT_TRUE(window.Targets().empty());
        switch (answer) {
            case Answer::InTime:
                // An answer in time shows the window at once, opening on the desktop picture.
                desktop.Pending(desktopPicture);
                EXPECT_TRUE(window.isVisible());
                EXPECT_EQ(middle(window), DesktopColour);
                break;
            case Answer::Late:
                // Waits up to twice AnswerWait for the window to show by itself on its background;
                // the late answer after that changes nothing.
                ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); },
                                            2 * DesktopStart::AnswerWait.count()));
                EXPECT_NE(middle(window), DesktopColour);
                EXPECT_NE(middle(window), QRgb(0)) << "no background on screen";
                desktop.Pending(desktopPicture);
                EXPECT_NE(middle(window), DesktopColour);
                break;
            case Answer::AfterClose:
                // Closing before the answer: a later answer neither shows the window nor creates
                // targets.
                window.close();
                desktop.Pending(desktopPicture);
                EXPECT_FALSE(window.isVisible());
                EXPECT_TRUE(window.Targets().empty());
                break;
        }
    }
}

}  // namespace
}  // namespace glimmer
