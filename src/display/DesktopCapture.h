// The desktop's picture put under the run's windows, for a run that starts from the desktop.
#pragma once

#include <QImage>
#include <QPoint>

#include "platform/DesktopSource.h"

namespace glimmer {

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

// Copies the screen onto canvas at (0, 0); canvas keeps its content where the screen gives none.
void CaptureDesktop(QImage& canvas, DesktopSource& desktop);

}  // namespace glimmer
