// The sounds and the video items of a full-screen run: the playlist, the clip that plays in its
// panel, and the clip that comes next, opened ahead.
//
// The media framework starts late: once the first item is on screen (or is itself a clip), or
// after a while when no item reaches the screen, so that the first picture never waits for it.
// A clip stops the slideshow's clock; its end (or its failure) brings the next item at once and
// moves the playlist on. Everything runs on the GUI thread.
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
class ItemLoader;
class TPlaylist;
class TSlideshow;
struct ComposedItem;
struct Package;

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
        ItemLoader& Loader;
        TSlideshow& Slideshow;
        // The slideshow's transition, the last one started.
        const TransitionHandle& Transition;
        // Makes the player on its first need; null without one.
        std::function<MediaPlayer*()> MakePlayer;
    };

    explicit FullScreenMedia(Parts parts);
    ~FullScreenMedia() override;
    FullScreenMedia(const FullScreenMedia&) = delete;
    FullScreenMedia& operator=(const FullScreenMedia&) = delete;

    // True while a media command may wait for the player: the clock holds its ticks meanwhile,
    // so that no item change reaches the player in the middle.
    bool Busy() const { return MediaWaits > 0; }

    // The slideshow has started: the playlist starts now when there is no item to wait for, and
    // at the latest after a while.
    void SlideshowStarted();

    // An item has reached the screen and no transition runs: the playlist may start, or the clip
    // that comes next may be opened ahead.
    void StartMediaWhenShown();

    // The item the next tick presents has been chosen.
    void PrepareNextItem(int next);

    // Plays a video item in the panel; false when it cannot be played, which leaves the show as
    // a broken picture would.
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
    const TPlaylist* Playlist() const { return Playlist_.get(); }

private:
    bool EnsurePlayer();
    void StartPlaylist();
    void PreloadNextClip();
    void ShowBehindClip(const ComposedItem& item);
    void CloseClip();

    Parts Run;
    QWidget* PanelDisplay = nullptr;
    MediaPlayer* MPlay = nullptr;
    int MediaWaits = 0;  // media commands under way that may wait for the player
    std::unique_ptr<TPlaylist> Playlist_;
    // The media framework starts once the first item is on screen, never before it.
    bool MediaStartPending = false;
    bool Closed = false;
    int NextClip = -1;       // a clip that comes next, to be opened ahead once the screen is calm
    int PreloadedClip = -1;  // the clip the player has opened ahead
};

}  // namespace glimmer
