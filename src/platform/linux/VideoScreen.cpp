/*
 * A widget that keeps the last QImage it was handed and paints it opaquely, filling with black
 * while it has none.
 */
#include "platform/linux/VideoScreen.h"

#include <QPaintEvent>
#include <QPainter>

namespace glimmer {

VideoScreen::VideoScreen(QWidget* parent) : QWidget(parent) {
    // Every pixel is drawn in paintEvent: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoScreen::ShowFrame(const QImage& picture) {
    Frame = picture;
    update();
}

void VideoScreen::Clear() {
    Frame = QImage();
    update();
}

void VideoScreen::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Source mode writes the image's pixels as they are, with no blending against what was drawn
    // before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (Frame.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // At equal size, only the exposed rectangle is copied, unscaled.
    if (Frame.size() == size()) {
        painter.drawImage(event->rect().topLeft(), Frame, event->rect());
        return;
    }
    // Otherwise the whole frame is stretched to the widget, without keeping its aspect ratio.
    painter.drawImage(rect(), Frame);
}

}  // namespace glimmer
