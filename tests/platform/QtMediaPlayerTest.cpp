// The real media player on Qt Multimedia and GStreamer, with real files of every format a
// package may carry, made by the test; the picture is checked on the X server in DISPLAY.
// The waits below are limits that keep a broken player from hanging the run, never
// measurements: each is far longer than the behaviour needs.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/QtMediaPlayer.h"
#include "support/MediaFiles.h"
#include "support/Process.h"
#include "support/ScreenSampler.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using test::MediaKind;
using test::MediaRecipe;

constexpr int Patience = 30'000;  // ms: how long a notification may take before the test fails

QtMediaPlayer::Limits WatchdogOutOfTheWay() {
    QtMediaPlayer::Limits limits;
    limits.Grace = 120s;  // so every end seen below comes from the file's own end
    return limits;
}

class MediaPlayerTest : public testing::Test {
protected:
    std::string Make(const std::string& name, const MediaRecipe& recipe) {
        const std::string path = Folder.File(name);
        test::WriteMedia(path, recipe);
        return path;
    }

    void Listen(QtMediaPlayer& player) {
        player.OnNotify = [this](MediaNotification value) { Received.push_back(value); };
    }

    bool WaitForNotifications(std::size_t count) {
        return QTest::qWaitFor([&] { return Received.size() >= count; }, Patience);
    }

    // The answer of an Open.
    struct Answer {
        bool Opened = false;
        std::optional<QSize> Picture;
        bool operator==(const Answer&) const = default;
    };

    // Starts opening path; the answer lands in the returned slot when it comes.
    static std::shared_ptr<std::optional<Answer>> StartOpen(MediaPlayer& player,
                                                            const std::string& path) {
        auto answer = std::make_shared<std::optional<Answer>>();
        player.Open(path, [answer](bool opened, std::optional<QSize> picture) {
            *answer = Answer{opened, picture};
        });
        return answer;
    }

    // Opens path and waits for the answer, which must not come inside the call; a failed
    // answer when none comes.
    static Answer Open(MediaPlayer& player, const std::string& path) {
        const auto answer = StartOpen(player, path);
        EXPECT_FALSE(answer->has_value()) << "answered inside Open";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, Patience))
            << "no answer to the Open of " << path;
        return answer->value_or(Answer{});
    }

    test::TempDir Folder;
    std::vector<MediaNotification> Received;
};

struct FormatCase {
    const char* Name;
    MediaKind Kind;
    const char* Extension;
};

void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.Name;
}

const FormatCase Formats[] = {
    {"Wav", MediaKind::Wav, "wav"},           {"Mp3", MediaKind::Mp3, "mp3"},
    {"Ogg", MediaKind::Ogg, "ogg"},           {"Wma", MediaKind::Wma, "wma"},
    {"AviMpeg4", MediaKind::AviMpeg4, "avi"}, {"AviMjpeg", MediaKind::AviMjpeg, "avi"},
    {"Mpg", MediaKind::Mpg, "mpg"},           {"Wmv", MediaKind::Wmv, "wmv"},
    {"Flac", MediaKind::Flac, "flac"},        {"Opus", MediaKind::Opus, "opus"},
    {"M4a", MediaKind::M4a, "m4a"},           {"Mp4H264", MediaKind::Mp4H264, "mp4"},
    {"MovHevc", MediaKind::MovHevc, "mov"},   {"WebmVp9", MediaKind::WebmVp9, "webm"},
    {"MkvH264", MediaKind::MkvH264, "mkv"},
};

class EachFormat : public MediaPlayerTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(EachFormat, OpensReportsItsPictureAndPlaysToOneSuccessfulEndTwice) {
    constexpr double seconds = 1.0;
    const auto& format = GetParam();
    const std::string path =
        Make(std::string("item.") + format.Extension, {format.Kind, seconds, 320, 240, "red"});
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);

    const std::optional<QSize> picture =
        test::IsClip(format.Kind) ? std::optional(QSize(320, 240)) : std::nullopt;
    EXPECT_EQ(Open(player, path), (Answer{true, picture}));
    EXPECT_EQ(player.FileName(), path);

    // The second Play shows that a file played to its end plays again from its start.
    for (std::size_t playback = 1; playback <= 2; ++playback) {
        QElapsedTimer clock;
        clock.start();
        player.Play();
        EXPECT_EQ(Received.size(), playback - 1) << "the notification is posted, not delivered";
        ASSERT_TRUE(WaitForNotifications(playback));
        std::cout << format.Name << ": end to notification "
                  << clock.elapsed() - static_cast<qint64>(seconds * 1000) << " ms\n";
        QTest::qWait(500);  // where a second notification of the same playback would arrive
        EXPECT_EQ(Received, std::vector(playback, MediaNotification::Successful));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, testing::ValuesIn(Formats),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(MediaPlayerTest, CloseDuringPlaybackNeverNotifies) {
    const std::string path = Make("clip.avi", {MediaKind::AviMpeg4, 1.0});
    QtMediaPlayer::Limits limits;
    limits.Grace = 100ms;  // the watchdog too would notify by the end of the wait below
    QtMediaPlayer player(limits);
    Listen(player);
    ASSERT_TRUE(Open(player, path).Opened);
    player.Play();
    QTest::qWait(300);

    player.Close();
    EXPECT_EQ(player.FileName(), "");
    QTest::qWait(2500);
    EXPECT_TRUE(Received.empty());
}

TEST_F(MediaPlayerTest, CloseDropsANotificationAlreadyPosted) {
    QtMediaPlayer player;
    Listen(player);
    player.Play();  // nothing is open: a failure is posted at once
    player.Close();
    QTest::qWait(300);
    EXPECT_TRUE(Received.empty());

    player.Play();
    ASSERT_TRUE(WaitForNotifications(1));
    EXPECT_EQ(Received, std::vector{MediaNotification::Failure});
}

TEST_F(MediaPlayerTest, PlayDuringAPlaybackSupersedesIt) {
    const std::string path = Make("tone.wav", {MediaKind::Wav, 1.0});
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);
    ASSERT_TRUE(Open(player, path).Opened);
    player.Play();
    QTest::qWait(300);

    player.Play();
    ASSERT_TRUE(WaitForNotifications(2));
    QTest::qWait(500);
    EXPECT_EQ(Received,
              (std::vector{MediaNotification::Superseded, MediaNotification::Successful}));
}

// An Open answers once, later, on the event loop, and never after a Close or a newer Open: not
// an answer still to be worked out, nor one already posted.
TEST_F(MediaPlayerTest, CloseOrANewerOpenCancelsTheAnswer) {
    const std::string first = Make("first.avi", {MediaKind::AviMpeg4, 1.0, 320, 240, "red"});
    const std::string second = Make("second.wmv", {MediaKind::Wmv, 1.0, 176, 144, "blue"});
    QtMediaPlayer player(WatchdogOutOfTheWay());

    const auto closed = StartOpen(player, first);
    player.Close();
    const auto replaced = StartOpen(player, first);
    const auto missing = StartOpen(player, Folder.File("missing.avi"));  // answered at once
    player.Close();
    EXPECT_EQ(Open(player, second), (Answer{true, QSize(176, 144)}));
    QTest::qWait(2000);  // long past the time the first file takes to open
    EXPECT_FALSE(closed->has_value()) << "answered after its Close";
    EXPECT_FALSE(replaced->has_value()) << "answered after a newer Open";
    EXPECT_FALSE(missing->has_value()) << "a posted answer survived its Close";
    EXPECT_EQ(player.FileName(), second);

    // Play before the answer fails: nothing is open yet.
    Listen(player);
    const auto pending = StartOpen(player, first);
    player.Play();
    ASSERT_TRUE(WaitForNotifications(1));
    EXPECT_EQ(Received, std::vector{MediaNotification::Failure});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending->has_value(); }, Patience));
    EXPECT_EQ(**pending, (Answer{true, QSize(320, 240)})) << "the failed Play leaves the Open be";
}

// A clip opened ahead while a sound plays leaves the sound alone, and its Open answers with its
// picture; then it plays to its end.
TEST_F(MediaPlayerTest, APreloadedClipOpensWithItsPictureAndPlays) {
    const std::string sound = Make("tone.ogg", {MediaKind::Ogg, 2.0});
    const std::string clip = Make("next.avi", {MediaKind::AviMjpeg, 1.0, 160, 120, "green"});
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);
    ASSERT_EQ(Open(player, sound), (Answer{true, std::nullopt}));
    player.Play();
    player.Preload(clip);
    ASSERT_TRUE(WaitForNotifications(1));
    EXPECT_EQ(Received, std::vector{MediaNotification::Successful}) << "the sound played on";

    EXPECT_EQ(Open(player, clip), (Answer{true, QSize(160, 120)}));
    player.Play();
    ASSERT_TRUE(WaitForNotifications(2));
    EXPECT_EQ(Received.back(), MediaNotification::Successful);
}

TEST_F(MediaPlayerTest, FilesThatAreNotMediaDoNotOpen) {
    const std::string noise = Folder.File("noise.avi");
    test::WriteFile(noise, test::PatternBytes(64 * 1024, 7));
    const std::string text = Folder.File("text.mp3");
    test::WriteFile(text, test::Bytes(4096, 'x'));
    const std::string clip = Make("whole.wmv", {MediaKind::Wmv, 1.0});
    const std::string truncated = Folder.File("truncated.wmv");
    test::Bytes head = test::ReadFile(clip);
    head.resize(600);
    test::WriteFile(truncated, head);

    QtMediaPlayer::Limits limits;
    limits.OpenWait = 5s;  // the truncated file never finishes loading: the wait's limit ends it
    QtMediaPlayer player(limits);
    for (const auto& path : {noise, text, truncated, Folder.File("missing.wav")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Open(player, path), (Answer{false, std::nullopt}));
        EXPECT_EQ(player.FileName(), "");
    }
    EXPECT_TRUE(Open(player, clip).Opened) << "a failed open leaves the player usable";
}

// A 1-second MP3 whose header gives its length, followed by 20 seconds more of sound: the file
// says it lasts a second and plays for twenty-one. Only the watchdog can end it well before.
TEST_F(MediaPlayerTest, WatchdogEndsAPlaybackThatOutlastsItsLength) {
    const std::string head = Make("head.mp3", {MediaKind::Mp3, 1.0});
    const std::string tail = Make("tail.mp3", {MediaKind::Mp3, 20.0});
    const std::string path = Folder.File("long.mp3");
    test::WriteFile(path, test::Concat(test::ReadFile(head), test::ReadFile(tail)));
    QtMediaPlayer::Limits limits;
    limits.Grace = 200ms;
    QtMediaPlayer player(limits);
    Listen(player);
    ASSERT_TRUE(Open(player, path).Opened);

    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Received.empty(); }, 10'000))
        << "no end within half the file's real length";
    QTest::qWait(500);
    EXPECT_EQ(Received, std::vector{MediaNotification::Successful});
}

// The colour of a pixel of the X server's root window, as the screen shows it.
class Screenshot {
public:
    explicit Screenshot(const std::string& path) : Path(path) {}
    bool Take() {
        const auto result = test::Run({"import", "-window", "root", "png:" + Path});
        Picture =
            result.Exited && result.ExitCode == 0 ? QImage(QString::fromStdString(Path)) : QImage();
        return !Picture.isNull();
    }
    QColor At(int x, int y) const { return Picture.pixelColor(x, y); }

private:
    std::string Path;
    QImage Picture;
};

bool Near(const QColor& seen, const QColor& expected) {
    constexpr int tolerance = 40;
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

TEST_F(MediaPlayerTest, ClipFillsItsDestinationOnTheScreen) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server in DISPLAY";
    const QColor blue(0, 0, 255);
    const QColor green(0, 255, 0);
    QWidget window;
    window.setPalette(QPalette(blue));
    window.setAutoFillBackground(true);
    window.setGeometry(0, 0, 640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::string path = Make("green.avi", {MediaKind::AviMpeg4, 4.0, 320, 240, "0x00FF00"});
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);
    ASSERT_TRUE(Open(player, path).Opened);
    // A destination of another shape than the clip: the picture is stretched to fill it.
    const QRect destination(100, 80, 400, 150);
    player.SetDisplay(&window, destination);
    player.Play();

    Screenshot screen(Folder.File("screen.png"));
    const auto corners = {destination.topLeft() + QPoint(4, 4),
                          destination.bottomRight() - QPoint(4, 4),
                          destination.topRight() + QPoint(-4, 4)};
    const bool shown = QTest::qWaitFor(
        [&] {
            return screen.Take() && std::all_of(corners.begin(), corners.end(), [&](QPoint p) {
                       return Near(screen.At(p.x(), p.y()), green);
                   });
        },
        Patience);
    EXPECT_TRUE(shown) << "seen at the destination's corner: "
                       << screen.At(104, 84).name().toStdString();
    EXPECT_TRUE(Near(screen.At(50, 50), blue)) << "the window around the picture keeps its colour";
    EXPECT_TRUE(Near(screen.At(destination.center().x(), destination.bottom() + 10), blue));

    player.SetDisplay(nullptr, {});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen.Take() && Near(screen.At(104, 84), blue); }, Patience))
        << "the picture leaves the window with its display";
}

// A clip's colours on screen are those ffmpeg's own decoder gives, whatever colour matrix and
// range the clip was made with: cameras write full-range BT.601 MJPEG, encoders limited-range
// BT.601 or, tagged, BT.709.
TEST_F(MediaPlayerTest, ClipsShowTheColoursFfmpegDecodes) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server in DISPLAY";
    test::ScreenSampler screen(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(screen.Connected());
    QWidget window;
    window.setPalette(QPalette(Qt::black));
    window.setAutoFillBackground(true);
    window.setGeometry(0, 0, 640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct ColourCase {
        const char* Name;
        MediaRecipe Recipe;
    };
    // Orange tells the matrices apart (BT.709 read as BT.601 is 15 levels off in red), yellow
    // the ranges (full read as limited came out as 255,235,45).
    const ColourCase cases[] = {
        {"MJPEG, full range, BT.601", {.Kind = MediaKind::AviMjpeg, .Colour = "yellow"}},
        {"MPEG-4, limited range, BT.601", {.Kind = MediaKind::AviMpeg4, .Colour = "0xFF8000"}},
        {"H.264, limited range, BT.601",
         {.Kind = MediaKind::AviH264, .Colour = "0xFF8000", .Matrix = "bt601"}},
        {"H.264, full range, BT.601",
         {.Kind = MediaKind::AviH264, .Colour = "yellow", .Matrix = "bt601", .FullRange = true}},
        {"H.264, limited range, BT.709",
         {.Kind = MediaKind::AviH264, .Colour = "0xFF8000", .Matrix = "bt709"}},
        {"H.264, full range, BT.709",
         {.Kind = MediaKind::AviH264, .Colour = "0xFF8000", .Matrix = "bt709", .FullRange = true}},
    };
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);
    int clip = 0;
    for (const ColourCase& row : cases) {
        SCOPED_TRACE(row.Name);
        MediaRecipe recipe = row.Recipe;
        recipe.Seconds = 3.0;
        const std::string path = Make("colour" + std::to_string(clip++) + ".avi", recipe);
        const long expected = test::DecodedColour(path, recipe.Width, 160, 120);
        ASSERT_GE(expected, 0) << "ffmpeg decodes the clip";
        ASSERT_EQ(Open(player, path), (Answer{true, QSize(recipe.Width, recipe.Height)}));
        player.SetDisplay(&window, QRect(0, 0, recipe.Width, recipe.Height));
        player.Play();
        long seen = -1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                seen = screen.Pixel(160, 120);
                return seen > 0;
            },
            Patience))
            << "the clip shows";
        QTest::qWait(300);  // a few frames later: the colour holds
        seen = screen.Pixel(160, 120);
        for (int shift : {16, 8, 0}) {
            const auto level = [shift](long colour) {
                return static_cast<int>((colour >> shift) & 0xFF);
            };
            EXPECT_NEAR(level(seen), level(expected), 4)
                << std::hex << "seen 0x" << seen << ", ffmpeg 0x" << expected;
        }
        player.Close();
        player.SetDisplay(nullptr, {});
        QTest::qWait(100);
    }
}

// A clip of a few frames: its first frame shows as it starts and stays until it is closed, and
// it ends on its own, like a long one.
TEST_F(MediaPlayerTest, AShortClipShowsItsFirstFrameAndEnds) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server in DISPLAY";
    test::ScreenSampler screen(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(screen.Connected());
    QWidget window;
    window.setPalette(QPalette(Qt::black));
    window.setAutoFillBackground(true);
    window.setGeometry(0, 0, 640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string path = Make("short.avi", {.Kind = MediaKind::AviMjpeg,
                                                .Seconds = 0.12,
                                                .Width = 160,
                                                .Height = 120,
                                                .Colour = "0xFF0000"});
    QtMediaPlayer player(WatchdogOutOfTheWay());
    Listen(player);
    for (int playback = 1; playback <= 2; ++playback) {
        SCOPED_TRACE(playback);
        ASSERT_EQ(Open(player, path), (Answer{true, QSize(160, 120)}));
        player.SetDisplay(&window, QRect(0, 0, 160, 120));
        EXPECT_EQ(screen.Pixel(80, 60), 0x000000) << "black until the clip starts";
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.Pixel(80, 60) > 0xE00000; }, Patience))
            << "the first frame shows";
        ASSERT_TRUE(WaitForNotifications(static_cast<std::size_t>(playback)));
        EXPECT_EQ(Received.back(), MediaNotification::Successful);
        EXPECT_GT(screen.Pixel(80, 60), 0xE00000) << "the last frame stays until the clip closes";
        player.Close();
        player.SetDisplay(nullptr, {});
    }
}

}  // namespace
}  // namespace glimmer
