// The video items of a full-screen run: a clip's turn from its extraction to its end.
//
// One object follows the clip whose turn it is through explicit states:
//
//   Idle -> Extracting -> Opening -> Playing -> (its end) Idle
//
// Extracting: the clip's entry is written to the run's folder on a worker thread (a clip may be
// as large as a sound); a clip opened ahead of its turn skips this. Opening: the player opens the
// file and answers with its picture size. Playing: the panel shows the clip and the slideshow
// clock waits for its end. The item before stays on screen until the clip's first frame is
// ready; then the background, the panel and that frame reach the screen together. A clip that
// cannot be extracted, opened or shown is a broken item (the show goes on as after a broken
// picture), never a stall: nothing here waits, every step answers later on the GUI thread.
//
// Ahead of its turn, the clip that comes next is extracted and handed to the player's Preload
// while the item before it shows, so that it opens at once.
//
// The player is the run's, shared with the playlist: a clip's turn cuts a sound off (the run
// stops the sound's load), and only a successful end of the clip moves the playlist on.
//
// GUI thread only. The object keeps references to the package and the panel, which must outlive
// it.
#pragma once

#include <QObject>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

#include "display/ItemLoader.h"
#include "platform/MediaPlayer.h"
#include "sound/MediaExtraction.h"

class QWidget;

namespace glimmer {

class RandomGenerator;
struct Package;

class VideoItem : public QObject {
public:
    struct Hooks {
        // The run's player, made on its first need; null when the run has none.
        std::function<MediaPlayer*()> MakePlayer;
        // The clip takes the player: whatever the playlist is loading gives way.
        std::function<void()> TakesPlayer;
        // Every screen shows what lies behind the clip (the composed item's picture).
        std::function<void(const ComposedItem& item)> ShowBehind;
        // The clip is on screen and plays.
        std::function<void(const ComposedItem& item)> Started;
        // The clip could not be played after Play began it: the show goes on as after a broken
        // picture.
        std::function<void()> Broken;
        // The clip has ended and is closed; successful when it played to its end.
        std::function<void(bool successful)> Ended;
    };

    VideoItem(const Package& package, QWidget& panel, RandomGenerator& random, Hooks hooks);

    // The player the run made (for a sound, or a clip): the stop at the run's end closes it.
    void UsePlayer(MediaPlayer& player) { Player = &player; }

    // The clip item's turn: extracts it (unless it was opened ahead), opens it and shows it.
    // False when it cannot even begin (no player): a broken item, as a picture that fails.
    bool Play(const ComposedItem& item);

    // The player's end-of-play notification while a clip plays: a successful end or a failure
    // ends the clip; a closed or replaced playback is ignored. False when no clip plays (the
    // notification is the playlist's).
    bool Notify(MediaNotification value);

    // The item the next tick presents has been chosen; true when it is a clip to open ahead.
    bool NextChosen(int next);

    // Opens the clip that comes next while the item before it is on screen. A clip that plays
    // from the same file name keeps its file.
    void PreloadNextClip();

    // Stops the player and whatever is under way, deleting the open file (the run's end).
    void StopPlayer();

private:
    enum class State { Idle, Extracting, Opening, Playing };

    bool IsClip(int index) const;
    std::string ClipFile(int index) const;
    void Extract(int index);
    void OnExtracted(int index, bool extracted);
    void OpenClip();
    void OnOpened(bool opened, std::optional<QSize> picture);
    void Show(QSize picture);
    void CloseClip();
    void Break();

    const Package& Data;
    QWidget& Panel;
    RandomGenerator& Random;
    Hooks Calls;
    MediaPlayer* Player = nullptr;
    MediaExtraction Extraction;
    State Now = State::Idle;
    std::optional<ComposedItem> Turn;  // the clip whose turn it is, from Play to its end
    int Extracting = -1;               // the clip the worker is writing, for its turn or ahead
    int NextClip = -1;       // a clip that comes next, to be opened ahead once the screen is calm
    int PreloadedClip = -1;  // the clip the player has opened ahead
};

}  // namespace glimmer
