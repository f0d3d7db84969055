// The media player of a full-screen run on Qt Multimedia's default (GStreamer) back end.
//
// Qt's player is asynchronous; this class turns it into the simple device player of
// MediaPlayer: Open and VideoSize wait in a local event loop (user input is held back meanwhile),
// Play only calls QMediaPlayer::play() once the file is loaded (at once after setSource it hung),
// and the end of a playback is decided from the media status (EndOfMedia), never from the
// playback state, because a stop or a new source also stops the player. Notifications are posted
// with the generation of the open file: one still queued when Close comes is dropped when it
// arrives. Play during a playback ends that one with Superseded; Play with nothing open fails.
// A watchdog ends a playback that outlasts its file's length plus a grace period, so a file that
// never reports its end cannot stall the show.
//
// The picture goes to one QVideoWidget for the player's whole life: SetDisplay moves it into
// the display window, or hides it. The player's video output is never changed while a file is
// open, because on this machine a 1080p clip whose output changed after it had loaded stalled
// in most runs. Call SetDisplay(nullptr, {}) before destroying the display window: a window
// destroyed while it shows the picture takes the widget with it, and the next one is new.
#pragma once

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "platform/MediaPlayer.h"

class QVideoWidget;

namespace glimmer {

class QtMediaPlayer : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    // How long the player waits for Qt, and how long the watchdog lets a playback run.
    struct Limits {
        std::chrono::milliseconds OpenWait{10'000};        // until the file is loaded
        std::chrono::milliseconds FrameWait{3'000};        // until the first picture arrives
        std::chrono::milliseconds Grace{5'000};            // after the file's length
        std::chrono::milliseconds UnknownLength{600'000};  // when the length is not known
    };

    explicit QtMediaPlayer(Limits limits);
    QtMediaPlayer() : QtMediaPlayer(Limits{}) {}
    ~QtMediaPlayer() override;

    bool Open(const std::string& file) override;
    std::optional<QSize> VideoSize() override;
    void SetDisplay(QWidget* window, QRect destination) override;
    void Play() override;
    void Close() override;
    std::string FileName() const override { return OpenFile; }

private:
    bool WaitUntilLoaded();
    std::optional<QSize> WaitForFirstFrame();
    std::optional<QSize> WaitForFrame();
    QVideoWidget& Screen();
    void OnStatusChanged(QMediaPlayer::MediaStatus status);
    void OnError();
    void OnDurationChanged();
    void ArmWatchdog();
    void OnWatchdog();
    void EndPlayback(MediaNotification value);

    Limits Limit;
    QAudioOutput Audio;  // declared before the player, so it outlives it
    QMediaPlayer Player;
    QPointer<QVideoWidget> VideoWidget;  // goes with a display window destroyed while showing it
    QTimer Watchdog;
    QElapsedTimer PlayClock;  // time since Play, for re-arming the watchdog
    std::string OpenFile;
    std::optional<std::optional<QSize>> PictureSize;  // outer: measured yet for this file
    QEventLoop* ActiveWait = nullptr;                 // the loop Open or VideoSize waits in
    std::uint64_t Generation = 0;                     // advanced by every Close
    bool AwaitingEnd = false;                         // a playback has started and not yet notified
};

}  // namespace glimmer
