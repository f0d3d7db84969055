// Video items and the playlist in a full-screen run, with a recording player whose playbacks end
// when the test says: the clip cuts the music off, plays in its panel with the clock stopped, and
// its end brings the next item at once and moves the playlist on. Sounds and clips are extracted
// on a worker and opened with an answer that comes later, so the tests wait for those steps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/SSWindow.h"
#include "display/ImageControl.h"
#include "package/PackageWriter.h"
#include "package/TempFolder.h"
#include "platform/null/MemoryOptionStore.h"
#include "platform/null/RecordingLinkOpener.h"
#include "platform/null/RecordingMediaPlayer.h"
#include "platform/null/RecordingScreenSaverHost.h"
#include "sound/Playlist.h"
#include "support/SamplePackage.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {
namespace {

class VideoRun : public testing::Test {
protected:
    // Items: a picture, a clip ("clip.mpg", size and position mode 2), a picture; two sounds.
    // Without the clip, the second item is a picture too.
    void Write(bool mute, bool withClip) {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Header.RandomColors = false;
        content.Header.RandomGradient = false;
        content.Header.RenewBackground = false;
        content.Header.Seconds = 5;
        content.Header.Stretch = 2;
        content.Header.Mute = mute;
        content.Header.BackColor1 = 0x800000;
        content.Header.BackColor2 = 0x800000;
        content.Texts.Title = "Video";
        content.Texts.Effect = "\x01";
        for (const char* extension : {".bmp", withClip ? ".mpg" : ".bmp", ".bmp"}) {
            ItemInput item;
            item.Record.Ext = extension;
            item.Record.ItemStretch = -1;
            item.Source = EntrySource::FromBytes(test::SolidBitmapFile(8, 8, 0xFF0000));
            content.Items.push_back(std::move(item));
        }
        for (int i = 0; i < 2; ++i) {
            SoundInput sound;
            sound.Record.Ext = ".s" + std::to_string(i);
            sound.Source = EntrySource::FromText("sound");
            content.Sounds.push_back(std::move(sound));
        }
        auto bytes = BuildPackageBytes(content);
        ASSERT_TRUE(bytes);
        Path = Dir.File("saver");
        test::WriteFile(Path, test::Concat(test::FakeRuntime(), *bytes));
    }

    void Start(bool mute = false, bool withClip = true) {
        Write(mute, withClip);
        Player.PictureSize = QSize(320, 240);
        auto arguments = ParseCommandLine({"/s"});
        ASSERT_TRUE(arguments);
        Context = std::make_unique<RunContext>(
            RunContext{*arguments, Path, Host, Options, Links, nullptr, [this] {
                           ++PlayersMade;
                           // What the screen shows when the media framework starts.
                           ShownWhenPlayerMade = CentreOnScreen();
                           return &Player;
                       }});
        Window = std::make_unique<TSSWindow>(*Context);
        ASSERT_NE(Window->ActiveShow(), nullptr);
        EXPECT_EQ(PlayersMade, 0) << "no media framework before the first item";
        EXPECT_EQ(Window->ActiveShow()->State.ShownItem, -1) << "no item before the window shows";
        Window->show();
        const bool player = !(mute && !withClip);
        WaitFor([&] {
            return Window->ActiveShow()->State.ShownItem != -1 && (!player || PlayersMade > 0) &&
                   (mute || !Player.Played.empty());
        });
        ASSERT_EQ(Window->ActiveShow()->State.ShownItem, 0) << "the first item once it shows";
        if (player) {
            ASSERT_EQ(PlayersMade, 1);
            EXPECT_EQ(ShownWhenPlayerMade, 0xFFFF0000u) << "the first picture came first";
        }
        EXPECT_EQ(Player.Played.size(), mute ? 0u : 1u) << "then the music starts";
    }

    // The centre of the main window's image control as it shows it.
    QRgb CentreOnScreen() const {
        const QImage& shown = Window->Targets()[0]->OnScreen();
        return shown.isNull() ? 0 : shown.pixel(shown.width() / 2, shown.height() / 2);
    }

    // Lets the steps under way answer until done holds; false when it never does.
    template <typename Done>
    static bool WaitFor(Done done) {
        return QTest::qWaitFor(done, 10'000);
    }

    // The clock's next tick: presents the clip, which plays once extracted and opened.
    void ShowClip() {
        ASSERT_EQ(Window->ActiveShow()->ItemCounter(), 1);
        Window->ActiveShow()->TimerTimer();
        ASSERT_TRUE(Window->ActiveShow()->State.VideoPlaying) << "the clock waits for the clip";
        ASSERT_TRUE(WaitFor([&] { return !Window->VideoPanel().isHidden(); }));
    }

    void EndTheRunBeforeTheClipPlays(bool preloaded);

    void TearDown() override {
        WaitForTransitionEnd();
        Window.reset();
        RemoveTempFolder();
    }

    static bool TempHas(const std::string& name) {
        return std::filesystem::exists(GetTempFolder() + name);
    }

    test::TempDir Dir;
    std::string Path;
    RecordingScreenSaverHost Host;
    MemoryOptionStore Options;
    RecordingLinkOpener Links;
    RecordingMediaPlayer Player;
    int PlayersMade = 0;
    QRgb ShownWhenPlayerMade = 0;
    std::unique_ptr<RunContext> Context;
    std::unique_ptr<TSSWindow> Window;
};

TEST_F(VideoRun, AClipCutsTheMusicOffAndPlaysInItsPanel) {
    Start();
    const std::string sound0 = GetTempFolder() + "SSSND.s0";
    const std::string clip = GetTempFolder() + "SSIMG.mpg";
    ASSERT_EQ(Player.Played, std::vector<std::string>{sound0});
    const QSize screen = Window->size();
    const QImage& shown = Window->Targets()[0]->Picture();
    const QRgb background = shown.pixel(0, 0);
    ASSERT_EQ(shown.pixel(screen.width() / 2, screen.height() / 2), 0xFFFF0000u) << "picture 0";
    ShowClip();

    const std::vector<std::string> expected = {"close " + sound0, "open " + clip, "display",
                                               "play " + clip};
    ASSERT_GE(Player.Commands.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(Player.Commands.end() - 4, Player.Commands.end()), expected);
    const QRect panel(screen.width() / 2 - 321 / 2, screen.height() / 2 - 241 / 2, 321, 241);
    EXPECT_EQ(Window->VideoPanel().geometry(), panel);
    EXPECT_FALSE(Window->VideoPanel().isHidden());
    EXPECT_FALSE(Window->VideoPanel().isEnabled()) << "the panel takes no input";
    EXPECT_EQ(Player.Display, &Window->VideoPanel());
    EXPECT_EQ(Player.Destination, QRect(0, 0, 321, 241));
    const PresentationState& state = Window->ActiveShow()->State;
    EXPECT_FALSE(Window->ActiveShow()->Running());
    EXPECT_EQ(state.WallpaperItem, -1) << "a clip never becomes the wallpaper";
    EXPECT_EQ(state.ShownItem, 1);
    // Behind the clip: the background, not the picture before it.
    EXPECT_EQ(Window->Targets()[0]->Picture().pixel(screen.width() / 2, screen.height() / 2),
              background);
    EXPECT_TRUE(TempHas("SSSND.s0")) << "the cut-off sound's file stays until the clip ends";
}

// The clip is opened ahead while the picture before it shows, and that picture stays on screen
// until the clip is ready to show.
TEST_F(VideoRun, TheClipIsOpenedAheadAndThePictureStaysUntilItIsReady) {
    Start();
    const std::string clip = GetTempFolder() + "SSIMG.mpg";
    ASSERT_TRUE(WaitFor([&] { return Player.Preloaded == clip; }));
    EXPECT_TRUE(TempHas("SSIMG.mpg")) << "extracted ahead of its turn";
    std::vector<QRgb> shownAtOpen;
    Player.OnOpen = [&](const std::string&) { shownAtOpen.push_back(CentreOnScreen()); };
    ShowClip();
    EXPECT_EQ(shownAtOpen, std::vector<QRgb>{0xFFFF0000u}) << "picture 0 while the clip opens";
    EXPECT_EQ(Window->Targets()[0]->Picture().pixel(0, 0), CentreOnScreen())
        << "then the background behind the clip";
}

TEST_F(VideoRun, TheClipsEndBringsTheNextItemAndTheNextSound) {
    Start();
    ShowClip();
    Player.Finish(MediaNotification::Successful);

    const Slideshow& show = *Window->ActiveShow();
    EXPECT_FALSE(show.State.VideoPlaying);
    EXPECT_TRUE(Window->VideoPanel().isHidden());
    EXPECT_TRUE(show.Running());
    EXPECT_EQ(show.Interval(), 1) << "the next item follows at once";
    EXPECT_FALSE(TempHas("SSIMG.mpg"));
    EXPECT_FALSE(TempHas("SSSND.s0"));
    ASSERT_TRUE(WaitFor([&] { return Player.Played.size() == 3; })) << "the next sound";
    EXPECT_EQ(Player.Played.back(), GetTempFolder() + "SSSND.s1") << "from its beginning";
    EXPECT_EQ(Window->ActivePlaylist()->MelodyCounter, 1);
}

TEST_F(VideoRun, MutedRunsPlayTheClipButNoSound) {
    Start(true);
    EXPECT_TRUE(Player.Played.empty());
    ShowClip();
    Player.Finish(MediaNotification::Successful);
    EXPECT_EQ(Player.Played, std::vector<std::string>{GetTempFolder() + "SSIMG.mpg"});
    EXPECT_TRUE(Window->ActiveShow()->Running());
}

TEST_F(VideoRun, ThePlayerIsMadeOnlyWhenThereIsSomethingToPlay) {
    struct Case {
        bool Mute;
        bool WithClip;
        int PlayersMade;
    };
    for (const Case& c : {Case{false, false, 1}, Case{true, true, 1}, Case{true, false, 0}}) {
        PlayersMade = 0;
        Player = RecordingMediaPlayer();
        Start(c.Mute, c.WithClip);
        EXPECT_EQ(PlayersMade, c.PlayersMade) << "mute " << c.Mute << ", clip " << c.WithClip;
        Window.reset();
    }
}

TEST_F(VideoRun, AClipThatCannotBeOpenedIsSkippedLikeABrokenPicture) {
    Start();
    Player.Unplayable.insert(GetTempFolder() + "SSIMG.mpg");
    Window->ActiveShow()->TimerTimer();
    const Slideshow& show = *Window->ActiveShow();
    ASSERT_TRUE(WaitFor([&] { return !show.State.VideoPlaying; }));
    EXPECT_FALSE(show.State.VideoPlaying);
    EXPECT_TRUE(Window->VideoPanel().isHidden());
    EXPECT_TRUE(show.Running()) << "the clock goes on";
    EXPECT_EQ(show.Interval(), 5000);
    EXPECT_FALSE(Player.Playing) << "the cut-off sound does not resume";
    EXPECT_FALSE(TempHas("SSIMG.mpg"));
}

TEST_F(VideoRun, AClipWithoutAPictureIsSkipped) {
    Start();
    Player.PictureSize = QSize();
    Window->ActiveShow()->TimerTimer();
    EXPECT_TRUE(WaitFor([&] { return !Window->ActiveShow()->State.VideoPlaying; }));
    EXPECT_TRUE(Window->VideoPanel().isHidden());
    EXPECT_TRUE(Window->ActiveShow()->Running());
}

TEST_F(VideoRun, OnlyASuccessfulEndMovesOn) {
    Start();
    ShowClip();
    Player.Finish(MediaNotification::Aborted);
    EXPECT_TRUE(Window->ActiveShow()->State.VideoPlaying) << "an aborted play is ignored";
    EXPECT_FALSE(Window->ActiveShow()->Running());

    // A clip that fails while it plays ends its item, so the show goes on; the playlist stays.
    Player.Playing = true;
    Player.Finish(MediaNotification::Failure);
    EXPECT_FALSE(Window->ActiveShow()->State.VideoPlaying);
    EXPECT_TRUE(Window->ActiveShow()->Running());
    EXPECT_EQ(Player.Played.size(), 2u) << "no new sound";
}

TEST_F(VideoRun, TheEndOfTheRunClosesThePlayerAndDeletesItsFiles) {
    Start();
    ShowClip();
    Window->FinishScreenSaver(true);
    EXPECT_FALSE(Player.Playing);
    EXPECT_TRUE(Player.OpenFile.empty());
    EXPECT_FALSE(TempHas("SSIMG.mpg"));
    EXPECT_FALSE(TempHas("SSSND.s0"));
}

// The run ends while the clip opens, or while it may still be being extracted: no answer that
// comes later plays it, and its file goes. (Each ends the run, so each is a test of its own.)
void VideoRun::EndTheRunBeforeTheClipPlays(bool preloaded) {
    Start();
    const std::string clip = GetTempFolder() + "SSIMG.mpg";
    if (preloaded) {
        ASSERT_TRUE(WaitFor([&] { return Player.Preloaded == clip; }));
    }
    Window->ActiveShow()->TimerTimer();
    ASSERT_TRUE(Window->ActiveShow()->State.VideoPlaying);
    EXPECT_TRUE(Window->VideoPanel().isHidden()) << "not before it is open";
    Window->FinishScreenSaver(true);
    QTest::qWait(300);
    EXPECT_EQ(std::count(Player.Played.begin(), Player.Played.end(), clip), 0);
    EXPECT_TRUE(Window->VideoPanel().isHidden());
    EXPECT_FALSE(TempHas("SSIMG.mpg"));
}

TEST_F(VideoRun, TheRunsEndWhileAClipOpenedAheadOpensLeavesNoLateClip) {
    EndTheRunBeforeTheClipPlays(true);
}

// Without waiting for the clip to be opened ahead: its turn may find it still being extracted.
TEST_F(VideoRun, TheRunsEndAtOnceAfterAClipsTurnLeavesNoLateClip) {
    EndTheRunBeforeTheClipPlays(false);
}

}  // namespace
}  // namespace glimmer
