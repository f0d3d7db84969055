// The media player of a full-screen run: one player plays the playlist's sounds and the video
// items, so starting a clip cuts the music off.
//
// The commands are those of a simple device player: Open starts opening a file and answers later,
// Play starts playback and gives exactly one end-of-play notification unless Close comes first,
// Close stops at once and never notifies. Everything is called and answered on the GUI thread;
// answers and notifications are posted, never delivered inside a command, so no command ever
// waits for the media framework or runs the caller's code underneath it.
#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace glimmer {

// The value of an end-of-play notification.
enum class MediaNotification {
    Successful,  // the file played to its end
    Superseded,  // another command replaced the playback
    Aborted,     // the playback was stopped
    Failure,     // the file could not be played
};

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // The answer of an Open: whether the file opened, and its picture size, nullopt when it has
    // no picture (a sound, or a clip whose picture cannot be decoded).
    using OpenDone = std::function<void(bool opened, std::optional<QSize> picture)>;

    // Closes what is open (or opening), then starts opening file; done follows once the file is
    // ready to play (with its first picture, for a clip) or cannot be opened (no decoder for its
    // format, a damaged file; nothing is open then). done is posted, never called inside Open,
    // and never comes after a Close or a newer Open.
    virtual void Open(const std::string& file, OpenDone done) = 0;

    // Shows the picture in destination, in window's coordinates, scaled to fill it; a null
    // window shows it nowhere.
    virtual void SetDisplay(QWidget* window, QRect destination) = 0;

    // Starts playing the open file; OnNotify follows once, when it ends or fails (at once when
    // nothing is open, or its Open has not answered yet).
    virtual void Play() = 0;

    // Stops and closes the open file, if any, without a notification; an Open under way gives no
    // answer.
    virtual void Close() = 0;

    // The file that is open or opening, or empty.
    virtual std::string FileName() const = 0;

    // Opens file ahead of its Open, without disturbing what is open or playing, so that the
    // Open of the same file later answers at once. The file must stay in place
    // unchanged until then. A new Preload replaces the previous one.
    virtual void Preload(const std::string& file) = 0;

    // Forgets a preloaded file and lets it go (before the file is deleted or rewritten).
    virtual void DropPreload() = 0;

    // The end-of-play notification.
    std::function<void(MediaNotification)> OnNotify;
};

}  // namespace glimmer
