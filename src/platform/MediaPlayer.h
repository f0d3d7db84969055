// The media player of a full-screen run: one player plays the playlist's sounds and the video
// items, so starting a clip cuts the music off.
//
// The commands are those of a simple device player: Open waits until the file is open, Play
// starts playback and gives exactly one end-of-play notification unless Close comes first,
// Close stops at once and never notifies. Everything is called and notified on the GUI thread;
// the notification is posted, never delivered inside a command.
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

    // Closes what is open, then opens file and waits until it is ready to play. False when the
    // file cannot be opened (no decoder for its format, a damaged file); nothing is open then.
    virtual bool Open(const std::string& file) = 0;

    // The open file's picture size; nullopt when it has no picture (a sound, or a clip whose
    // picture cannot be decoded) or nothing is open. May wait for the first picture.
    virtual std::optional<QSize> VideoSize() = 0;

    // Shows the picture in destination, in window's coordinates, scaled to fill it; a null
    // window shows it nowhere.
    virtual void SetDisplay(QWidget* window, QRect destination) = 0;

    // Starts playing the open file; OnNotify follows once, when it ends or fails.
    virtual void Play() = 0;

    // Stops and closes the open file, if any, without a notification.
    virtual void Close() = 0;

    // The file that is open, or empty.
    virtual std::string FileName() const = 0;

    // Opens file ahead of its Open, without waiting and without disturbing what is open or
    // playing, so that the Open of the same file later is quick. The file must stay in place
    // unchanged until then. A new Preload replaces the previous one.
    virtual void Preload(const std::string& file) = 0;

    // Forgets a preloaded file and lets it go (before the file is deleted or rewritten).
    virtual void DropPreload() = 0;

    // The end-of-play notification.
    std::function<void(MediaNotification)> OnNotify;
};

}  // namespace glimmer
