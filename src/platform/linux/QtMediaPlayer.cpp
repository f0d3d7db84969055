#include "platform/linux/QtMediaPlayer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>

namespace glimmer {

namespace {

// Runs a local event loop until done() holds, a signal connected to the loop's quit fires, or
// limit passes. User input waits meanwhile, so no key or click acts on a half-opened file.
template <typename Done>
void WaitUntil(QEventLoop& loop, std::chrono::milliseconds limit, Done done) {
    if (done()) {
        return;
    }
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Marks the loop a command waits in, so that Close can end the wait.
class WaitingIn {
public:
    WaitingIn(QEventLoop*& active, QEventLoop& loop) : Active(active), Outer(active) {
        Active = &loop;
    }
    ~WaitingIn() { Active = Outer; }
    WaitingIn(const WaitingIn&) = delete;
    WaitingIn& operator=(const WaitingIn&) = delete;

private:
    QEventLoop*& Active;
    QEventLoop* Outer;
};

}  // namespace

QtMediaPlayer::QtMediaPlayer(Limits limits) : Limit(limits) {
    Player.setAudioOutput(&Audio);
    Screen();
    Watchdog.setSingleShot(true);
    connect(&Player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::OnStatusChanged);
    connect(&Player, &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::OnError);
    connect(&Player, &QMediaPlayer::durationChanged, this, &QtMediaPlayer::OnDurationChanged);
    connect(&Watchdog, &QTimer::timeout, this, &QtMediaPlayer::OnWatchdog);
}

QtMediaPlayer::~QtMediaPlayer() {
    Close();
    Player.setVideoOutput(nullptr);
    delete VideoWidget.data();
}

QVideoWidget& QtMediaPlayer::Screen() {
    if (!VideoWidget) {
        VideoWidget = new QVideoWidget;
        VideoWidget->setAspectRatioMode(Qt::IgnoreAspectRatio);
        Player.setVideoOutput(VideoWidget.data());
    }
    return *VideoWidget;
}

bool QtMediaPlayer::Open(const std::string& file) {
    Close();
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile()) {
        return false;
    }
    Player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (!WaitUntilLoaded()) {
        Player.setSource(QUrl());
        return false;
    }
    OpenFile = file;
    return true;
}

bool QtMediaPlayer::WaitUntilLoaded() {
    // Qt 6.4 keeps the error of an earlier file until another error replaces it, so only an
    // error reported during this wait counts.
    bool failed = false;
    const std::uint64_t generation = Generation;
    QEventLoop loop;
    const WaitingIn waiting(ActiveWait, loop);
    const auto settled = [&] {
        const auto status = Player.mediaStatus();
        return failed || status == QMediaPlayer::LoadedMedia ||
               status == QMediaPlayer::InvalidMedia;
    };
    connect(&Player, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
        if (settled()) {
            loop.quit();
        }
    });
    connect(&Player, &QMediaPlayer::errorOccurred, &loop, [&] {
        failed = true;
        loop.quit();
    });
    WaitUntil(loop, Limit.OpenWait, settled);
    return !failed && generation == Generation && Player.mediaStatus() == QMediaPlayer::LoadedMedia;
}

std::optional<QSize> QtMediaPlayer::VideoSize() {
    if (OpenFile.empty()) {
        return std::nullopt;
    }
    if (!PictureSize) {
        PictureSize = WaitForFirstFrame();
    }
    return *PictureSize;
}

std::optional<QSize> QtMediaPlayer::WaitForFirstFrame() {
    if (!Player.hasVideo()) {
        return std::nullopt;
    }
    if (AwaitingEnd) {
        return WaitForFrame();
    }
    // GStreamer prerolls the file when it loads, but Qt 6.4 passes no preroll frame to the sink:
    // play it briefly, muted and hidden, and rewind it.
    const bool shown = Screen().isVisible();
    const bool wasMuted = Audio.isMuted();
    Screen().hide();
    Audio.setMuted(true);
    Player.play();
    const std::optional<QSize> size = WaitForFrame();
    Player.stop();
    Audio.setMuted(wasMuted);
    Screen().setVisible(shown);
    return size;
}

std::optional<QSize> QtMediaPlayer::WaitForFrame() {
    std::optional<QSize> size;
    QEventLoop loop;
    const WaitingIn waiting(ActiveWait, loop);
    connect(Screen().videoSink(), &QVideoSink::videoFrameChanged, &loop,
            [&](const QVideoFrame& frame) {
                if (frame.isValid() && !frame.size().isEmpty()) {
                    size = frame.size();
                    loop.quit();
                }
            });
    WaitUntil(loop, Limit.FrameWait, [&] { return size.has_value(); });
    return size;
}

// The widget changes windows; the player keeps its output.
void QtMediaPlayer::SetDisplay(QWidget* window, QRect destination) {
    QVideoWidget& screen = Screen();
    if (window == nullptr) {
        screen.hide();
        screen.setParent(nullptr);
        return;
    }
    if (screen.parentWidget() != window) {
        screen.setParent(window);
    }
    screen.setGeometry(destination);
    screen.show();
    screen.raise();
}

void QtMediaPlayer::Play() {
    if (AwaitingEnd) {
        EndPlayback(MediaNotification::Superseded);
    }
    AwaitingEnd = true;
    if (OpenFile.empty()) {
        EndPlayback(MediaNotification::Failure);
        return;
    }
    // play() is safe only once the file is loaded (at once after setSource it hung). A playing
    // file returns to LoadedMedia by stop(); one played to its end only by a seek to its start.
    if (Player.mediaStatus() != QMediaPlayer::LoadedMedia) {
        Player.stop();
        Player.setPosition(0);
    }
    if (Player.mediaStatus() != QMediaPlayer::LoadedMedia) {
        EndPlayback(MediaNotification::Failure);
        return;
    }
    PlayClock.start();
    ArmWatchdog();
    Player.play();
}

void QtMediaPlayer::Close() {
    ++Generation;
    if (ActiveWait != nullptr) {
        ActiveWait->quit();  // a command waiting for this file gives up at once
    }
    AwaitingEnd = false;
    Watchdog.stop();
    Player.stop();
    Player.setSource(QUrl());
    OpenFile.clear();
    PictureSize.reset();
}

void QtMediaPlayer::OnStatusChanged(QMediaPlayer::MediaStatus status) {
    if (AwaitingEnd && status == QMediaPlayer::EndOfMedia) {
        EndPlayback(MediaNotification::Successful);
    }
}

void QtMediaPlayer::OnError() {
    if (AwaitingEnd) {
        Player.stop();
        EndPlayback(MediaNotification::Failure);
    }
}

void QtMediaPlayer::OnDurationChanged() {
    if (AwaitingEnd) {
        ArmWatchdog();
    }
}

void QtMediaPlayer::ArmWatchdog() {
    using std::chrono::milliseconds;
    const qint64 length = Player.duration();
    const milliseconds limit =
        length > 0 ? milliseconds(length) + Limit.Grace : Limit.UnknownLength;
    Watchdog.start(std::max(milliseconds(0), limit - milliseconds(PlayClock.elapsed())));
}

// The file has had its whole length and more: it counts as played to its end.
void QtMediaPlayer::OnWatchdog() {
    if (AwaitingEnd) {
        Player.stop();
        EndPlayback(MediaNotification::Successful);
    }
}

void QtMediaPlayer::EndPlayback(MediaNotification value) {
    AwaitingEnd = false;
    Watchdog.stop();
    const std::uint64_t playback = Generation;
    QMetaObject::invokeMethod(
        this,
        [this, playback, value] {
            if (playback == Generation && OnNotify) {
                OnNotify(value);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace glimmer
