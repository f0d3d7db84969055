// The desktop as the user left it, for a run that starts from a picture of the desktop.
#pragma once

#include <QImage>
#include <QPoint>
#include <memory>

namespace glimmer {

// Where the desktop's picture comes from. Called on the GUI thread before the run's window is
// shown; the result belongs to the caller.
class DesktopSource {
public:
    virtual ~DesktopSource() = default;

    // The whole screen (the root window) as an opaque 32-bit picture; null when it cannot be
    // read.
    virtual QImage Grab() = 0;
};

// The desktop as it was at one moment, kept for later: Grab gives the part of it from origin
// on, so that CaptureDesktop puts the area that lies under a window at origin into that
// window's picture. Parts beyond the desktop's top or left edge come out black.
class KeptDesktop final : public DesktopSource {
public:
    KeptDesktop(QImage desktop, QPoint origin) : Desktop(std::move(desktop)), Origin(origin) {}

    QImage Grab() override;

private:
    QImage Desktop;
    QPoint Origin;
};

// The X server's root window, read through its own connection to $DISPLAY; null without an X
// server.
std::unique_ptr<DesktopSource> MakeX11DesktopSource();

// Copies the screen onto canvas at (0, 0); canvas keeps its content where the screen gives none.
void CaptureDesktop(QImage& canvas, DesktopSource& desktop);

}  // namespace glimmer
