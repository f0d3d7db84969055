#include "display/ImageControl.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include "display/PictureWindow.h"

namespace glimmer {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    // Every pixel is drawn from Shown: no background fill before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // On X the picture window is a plain child window. Elsewhere (the headless platform of the
    // tests) a shown child window takes the activation from the program's window, so the
    // control paints as a widget there.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        Screen = new PictureWindow([this] { WindowExposed(); });
        Container = QWidget::createWindowContainer(Screen, this);
        Container->setObjectName(QStringLiteral("PictureWindow"));
        // Input reaches this control and its parents as before.
        Container->setAttribute(Qt::WA_TransparentForMouseEvents);
        Container->setFocusPolicy(Qt::NoFocus);
        Container->setGeometry(rect());
    }
    Shown = QImage(PixelSize(), QImage::Format_RGB32);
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
    SizeShown();
    OpenForWriting();
    Shown.fill(Qt::black);
    CopyPixels(Shown, {0, 0, Stored.width(), Stored.height()}, Stored,
               {0, 0, Stored.width(), Stored.height()});
    if (Screen == nullptr) {
        Changed = QRegion();
        update();
        return;
    }
    // Presented from the event loop, as a widget repaints: what the caller does next in the same
    // turn (a clip's panel shown over the picture) reaches the display first, so the picture
    // never shows alone where it is only meant to lie behind.
    Changed = QRegion(Shown.rect());
    if (!RefreshPosted) {
        RefreshPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { PresentRefresh(); }, Qt::QueuedConnection);
    }
}

void ImageControl::PresentRefresh() {
    RefreshPosted = false;
    if (!Changed.isEmpty()) {
        Present(Changed);
        Changed = QRegion();
    }
}

QSize ImageControl::PixelSize() const {
    return size() * devicePixelRatioF();
}

QRegion ImageControl::ToLogical(const QRegion& pixels) const {
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        return pixels;
    }
    QRegion logical;
    for (const QRect& rect : pixels) {
        logical +=
            QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
    }
    return logical;
}

void ImageControl::SizeShown() {
    if (Shown.size() == PixelSize()) {
        return;
    }
    // The old view dies with the store's old pixels: replaced before anything reads it.
    QImage view = Adopted ? Screen->Resize(size(), PixelSize()) : QImage();
    Direct = !view.isNull();
    Shown = Direct ? view : QImage(PixelSize(), QImage::Format_RGB32);
}

void ImageControl::OpenForWriting() {
    if (!Direct || Screen->BeginWriting()) {
        return;
    }
    // The store made new pixels (the window's pixel ratio changed): what was shown is gone, so
    // the stored picture is shown again.
    QImage view = Screen->Resize(size(), PixelSize());
    Direct = !view.isNull();
    Shown = Direct ? view : QImage(PixelSize(), QImage::Format_RGB32);
    Shown.fill(Qt::black);
    CopyPixels(Shown, {0, 0, Stored.width(), Stored.height()}, Stored,
               {0, 0, Stored.width(), Stored.height()});
    Changed += Shown.rect();
}

void ImageControl::Present(const QRegion& pixels) {
    if (Screen == nullptr) {
        update(ToLogical(pixels));
        return;
    }
    if (!Adopted) {
        return;
    }
    if (!Direct) {
        Screen->BeginWriting();
        for (const QRect& rect : pixels) {
            Screen->Draw(Shown, rect, ToLogical(QRegion(rect)).boundingRect());
        }
    }
    Screen->Present(ToLogical(pixels));
}

void ImageControl::WindowExposed() {
    if (!Adopted) {
        // The first time on screen: the picture moves into the window's store, once.
        Adopted = true;
        const QImage own = Shown;
        QImage view = Screen->Resize(size(), PixelSize());
        Direct = !view.isNull();
        if (Direct) {
            if (own.size() != view.size()) {
                view.fill(Qt::black);
            }
            const Rect whole{0, 0, own.width(), own.height()};
            CopyPixels(view, whole, own, whole);
            Shown = view;
        }
    }
    // The display lost what the window showed (or never had it).
    Present(QRegion(Shown.rect()));
}

void ImageControl::ReadInto(QImage& snapshot) const {
    const Rect whole{0, 0, snapshot.width(), snapshot.height()};
    CopyPixels(snapshot, whole, Shown, whole);
}

void ImageControl::CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) {
    OpenForWriting();
    CopyPixels(Shown, destRect, source, sourceRect);
    if (!destRect.IsEmpty()) {
        Changed += destRect.ToQRect();
    }
}

void ImageControl::FrameComplete(bool finalPaint) {
    if (!Changed.isEmpty()) {
        Present(Changed);
        Changed = QRegion();
    }
    // The next frame's first paint must wait until the display server has read this one from
    // the store. The worker waits for each paint, so that wait is taken from the event loop
    // while the worker composes the next frame, not inside the next paint.
    if (!finalPaint && Direct && !OpenPosted) {
        OpenPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                OpenPosted = false;
                OpenForWriting();
            },
            Qt::QueuedConnection);
    }
}

void ImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = devicePixelRatioF();
    for (const QRect& rect : event->region()) {
        painter.drawImage(QRectF(rect), Shown,
                          QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
    }
}

void ImageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Container != nullptr) {
        Container->setGeometry(rect());
    }
    Refresh();
}

}  // namespace glimmer
