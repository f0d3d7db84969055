// The sounds and the video items of a full-screen run: the playlist, the clip that plays in its
// panel, and the clip that comes next, opened ahead.
//
// The media framework starts late: once the first item is on screen (or is itself a clip), or
// after a while when no item reaches the screen, so that the first picture never waits for it.
// A clip (the video item, which follows it from its extraction to its end) holds the slideshow's
// clock; its end (or its failure) brings the next item at once and moves the playlist on. Nothing
// here waits for the player: sounds and clips are extracted on a worker and opened with an
// answer that comes later. Everything runs on the GUI thread.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/MediaPlayer.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

class ImageControl;
class Playlist;
class Slideshow;
class VideoItem;
struct ComposedItem;
struct Package;
struct RunState;

// Sounds that are not muted, or a video item.
bool HasSomethingToPlay(const Package& package);

class FullScreenMedia : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QWidget& Window;  // the main window: the clip's panel is its child
        const Package& Data;
        // The image controls of the run, which show what lies behind a clip.
        const std::vector<ImageControl*>& Targets;
        Slideshow& Show;
        RunState& State;  // a clip that plays switches the desktop start off
        // The slideshow's transition, the last one started.
        const TransitionHandle& Transition;
        // Makes the player on its first need; null without one.
        std::function<MediaPlayer*()> MakePlayer;
    };

    explicit FullScreenMedia(Parts parts);
    ~FullScreenMedia() override;
    FullScreenMedia(const FullScreenMedia&) = delete;
    FullScreenMedia& operator=(const FullScreenMedia&) = delete;

    // The slideshow has started: the playlist starts now when there is no item to wait for, and
    // at the latest after a while.
    void SlideshowStarted();

    // An item has reached the screen and no transition runs: the playlist may start, or the clip
    // that comes next may be opened ahead.
    void StartMediaWhenShown();

    // The item the next tick presents has been chosen.
    void PrepareNextItem(int next);

    // Plays a video item in the panel once it is extracted and open; false when it cannot even
    // begin, which leaves the show as a broken picture would. A clip that turns out broken later
    // starts the clock again itself.
    bool PlayVideoItem(const ComposedItem& item);

    // The player's end-of-play notification: ends a video item and moves the playlist on.
    void MPlayNotify(MediaNotification value);

    // Closes the player and deletes the file it had open.
    void StopPlayer();

    // The run ends: no notification comes any more, and the files go.
    void Close();

    // The black panel a video item plays in; hidden while none plays.
    const QWidget& VideoPanel() const { return *PanelDisplay; }
    // Null until the player has been made.
    const Playlist* ActivePlaylist() const { return Melodies.get(); }

private:
    bool EnsurePlayer();
    void StartPlaylist();
    void PreloadNextClip();
    void MakeVideoItem();

    Parts Run;
    QWidget* PanelDisplay = nullptr;
    MediaPlayer* MPlay = nullptr;
    std::unique_ptr<Playlist> Melodies;
    std::unique_ptr<VideoItem> Video;
    // The media framework starts once the first item is on screen, never before it.
    bool MediaStartPending = false;
    bool Closed = false;
};

}  // namespace glimmer
