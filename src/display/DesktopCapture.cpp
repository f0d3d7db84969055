/*
 * Crops a kept desktop picture to start at a window's origin, and copies a grabbed screen onto a
 * canvas, replacing its pixels rather than blending them.
 */
#include "display/DesktopCapture.h"

#include <QPainter>

namespace glimmer {

QImage KeptDesktop::Grab() {
    if (Desktop.isNull() || Origin.isNull()) {
        return Desktop;
    }
    // The area runs from origin to the desktop's far corner: origin (100, 50) on 1920 x 1080 keeps
    // 1820 x 1030.
    const QRect area(Origin, Desktop.size() - QSize(Origin.x(), Origin.y()));
    return area.isEmpty() ? QImage() : Desktop.copy(area);
}

void CaptureDesktop(QImage& canvas, DesktopSource& desktop) {
    const QImage screen = desktop.Grab();
    if (screen.isNull() || canvas.isNull()) {
        return;
    }
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, screen);
}

}  // namespace glimmer
