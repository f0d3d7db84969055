// The desktop as the user left it, for a run that starts from a picture of the desktop.
//
// The full-screen run asks for the picture once, on the GUI thread, before any window of the run
// is shown (a window of ours would cover a part of it); the result belongs to the caller.
#pragma once

#include <QImage>
#include <functional>

namespace glimmer {

class DesktopSource {
public:
    virtual ~DesktopSource() = default;

    // The whole screen (the root window) as an opaque 32-bit picture; null when it cannot be
    // read.
    virtual QImage Grab() = 0;

    // The same picture for a caller that can wait: answer is called once, on the GUI thread,
    // with the picture or a null one. A source that reads the screen at once answers before
    // returning; one that asks another program (the desktop portal) answers later, and the
    // caller decides how long it waits.
    virtual void Request(std::function<void(QImage)> answer) { answer(Grab()); }
};

}  // namespace glimmer
