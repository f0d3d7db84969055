#include "display/MiniatureView.h"

#include <QPaintEvent>
#include <QPainter>

#include "display/ImageControl.h"

namespace glimmer {

namespace {

// A preview need not keep pace with the transitions' frames: about 30 a second look smooth at
// a preview's size and leave the scaling cheap.
constexpr int SamplingIntervalMs = 33;

}  // namespace

MiniatureView::MiniatureView(const ImageControl& screen, QWidget* parent)
    : QWidget(parent), Screen(screen) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Sampling.setInterval(SamplingIntervalMs);
    connect(&Sampling, &QTimer::timeout, this, [this] { LookAtScreen(); });
}

// Any change of a picture's pixels gives it a new key, so an unchanged key means nothing to do.
void MiniatureView::LookAtScreen() {
    const QImage& picture = Screen.OnScreen();
    if (picture.cacheKey() == ScaledKey && Scaled.size() == size()) {
        return;
    }
    ScaledKey = picture.cacheKey();
    // The box filter of a smooth scale keeps a caption's thin strokes legible when it shrinks
    // to half its size or less.
    Scaled = picture.size() == size()
                 ? picture
                 : picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void MiniatureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (Scaled.size() != size()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    for (const QRect& rect : event->region()) {
        painter.drawImage(rect.topLeft(), Scaled, rect);
    }
}

void MiniatureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LookAtScreen();
}

void MiniatureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LookAtScreen();
    Sampling.start();
}

void MiniatureView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Sampling.stop();
}

}  // namespace glimmer
