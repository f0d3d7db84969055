// The media player of a full-screen run on Qt Multimedia's default (GStreamer) back end.
//
// Qt's player is asynchronous, and so is this class's Open: it follows the loading of the file
// (and, for a clip, the cue of its first frame, which gives the picture size) through Qt's signals
// and posts its answer once the file is ready, cannot be opened, or has taken longer than the
// limits allow. Nothing here waits in an event loop of its own. Play only calls
// QMediaPlayer::play() once the file is loaded (at once after setSource it hung), and the end of a
// playback is decided from the media status (EndOfMedia), never from the playback state, because a
// stop or a new source also stops the player. Notifications are posted with the generation of the
// open file: one still queued when Close comes is dropped when it arrives. Play during a playback
// ends that one with Superseded; Play with nothing open fails. A watchdog ends a playback that
// outlasts its file's length plus a grace period, so a file that never reports its end cannot stall
// the show.
//
// Pictures: every deck (below) sends its frames to its own QVideoSink; the frames of the deck
// that plays are converted here (in the clip's own colour space and range) and drawn by one
// VideoScreen widget, which SetDisplay moves into the display window. A clip is cued before it
// plays: it runs muted until its first frame has arrived, then pauses with that frame kept, so
// the screen shows the first frame the moment the clip starts (Qt 6.4 passes no preroll frame
// to a sink, and a clip's first frames were lost while a freshly started pipeline settled).
//
// Decks: a second Qt player, the standby deck, opens a file ahead of its turn (Preload) while
// the first one goes on playing; Open of that file then swaps the decks instead of loading it
// anew. The frames of a deck arrive on the GUI thread while GStreamer's thread waits, so nothing
// here blocks in a frame's handler; pausing is posted.
#pragma once

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVideoSink>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/MediaPlayer.h"
#include "platform/linux/VideoScreen.h"

namespace glimmer {

class QtMediaPlayer : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    // How long the player waits for Qt, and how long the watchdog lets a playback run.
    struct Limits {
        std::chrono::milliseconds OpenWait{10'000};        // until the file is loaded
        std::chrono::milliseconds FrameWait{10'000};       // until the first picture arrives
        std::chrono::milliseconds Grace{5'000};            // after the file's length
        std::chrono::milliseconds UnknownLength{600'000};  // when the length is not known
    };

    explicit QtMediaPlayer(Limits limits);
    QtMediaPlayer() : QtMediaPlayer(Limits{}) {}
    ~QtMediaPlayer() override;

    void Open(const std::string& file, OpenDone done) override;
    void SetDisplay(QWidget* window, QRect destination) override;
    void Play() override;
    void Close() override;
    std::string FileName() const override { return Active->File; }
    void Preload(const std::string& file) override;
    void DropPreload() override;

    // The widget the clip is drawn in (for tests that read what it shows).
    const VideoScreen& Screen() const { return *VideoOut; }

private:
    // One Qt player with its audio output, its video sink and the clip's first frame.
    struct Deck {
        std::unique_ptr<QAudioOutput> Audio;  // declared before the player, so it outlives it
        std::unique_ptr<QMediaPlayer> Player;
        std::unique_ptr<QVideoSink> Sink;
        std::string File;
        QImage FirstFrame;    // the cued clip's first frame
        bool Cueing = false;  // playing muted until the first frame is in
        bool Cued = false;    // the first frame is in
    };

    std::unique_ptr<Deck> MakeDeck();
    void Unload(Deck& deck);
    void Cue(Deck& deck);
    void OnFrame(Deck& deck, const QVideoFrame& frame);
    void OnLoaded(Deck& deck, QMediaPlayer::MediaStatus status);
    void SettleOpen();
    void OnOpenLimit();
    void AnswerOpen(bool opened, std::optional<QSize> picture);
    VideoScreen& Output();
    void OnStatusChanged(QMediaPlayer::MediaStatus status);
    void OnError();
    void OnDurationChanged();
    void ArmWatchdog();
    void OnWatchdog();
    void EndPlayback(MediaNotification value);

    Limits Limit;
    std::unique_ptr<Deck> Active;    // the deck that Open, Play and Close command
    std::unique_ptr<Deck> Standby;   // a file opened ahead of its turn; made on the first Preload
    QPointer<VideoScreen> VideoOut;  // goes with a display window destroyed while showing it
    QImage Frames[2];                // converted frames, written in turn so neither is shared
    int NextFrame = 0;
    QTimer Watchdog;
    QElapsedTimer PlayClock;  // time since Play, for re-arming the watchdog
    // An Open that has not answered yet.
    struct PendingOpen {
        std::string File;  // as the caller named it
        OpenDone Done;
        bool AwaitingPicture = false;  // loaded; the clip's first frame is on its way
    };
    std::optional<PendingOpen> Opening;
    QTimer OpenLimit;              // ends an Open that waits too long for its file or its picture
    std::uint64_t Generation = 0;  // advanced by every Close
    bool AwaitingEnd = false;      // a playback has started and not yet notified
};

}  // namespace glimmer
