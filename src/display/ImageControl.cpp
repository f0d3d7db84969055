#include "display/ImageControl.h"

#include <QPaintEvent>
#include <QPainter>

namespace glimmer {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    // Every pixel is drawn from Shown: no background fill before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Shown = QImage(size(), QImage::Format_RGB32);
    Shown.fill(Qt::black);
}

void ImageControl::SetPicture(const QImage& picture, bool refresh) {
    Stored = DetachedCopy(picture, QImage::Format_RGB32);
    if (refresh) {
        Refresh();
    }
}

void ImageControl::Refresh() {
    // A hidden widget gets its resize event only when shown; follow its size here as well.
    // Pictures are in device pixels.
    if (Shown.size() != size() * devicePixelRatioF()) {
        Shown = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
    }
    Shown.fill(Qt::black);
    CopyPixels(Shown, {0, 0, Stored.width(), Stored.height()}, Stored,
               {0, 0, Stored.width(), Stored.height()});
    Changed = QRegion();
    update();
}

void ImageControl::ReadInto(QImage& snapshot) const {
    const Rect whole{0, 0, snapshot.width(), snapshot.height()};
    CopyPixels(snapshot, whole, Shown, whole);
}

void ImageControl::CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) {
    CopyPixels(Shown, destRect, source, sourceRect);
    if (!destRect.IsEmpty()) {
        const qreal ratio = devicePixelRatioF();
        Changed += QRectF(QPointF(destRect.Left, destRect.Top) / ratio,
                          QSizeF(destRect.Width(), destRect.Height()) / ratio)
                       .toAlignedRect();
    }
}

void ImageControl::FrameComplete(bool) {
    if (!Changed.isEmpty()) {
        update(Changed);
        Changed = QRegion();
    }
}

void ImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) {
        const qreal ratio = devicePixelRatioF();
        painter.drawImage(QRectF(rect), Shown,
                          QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
    }
}

void ImageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Refresh();
}

}  // namespace glimmer
