#include "display/PictureWindow.h"

#include <QExposeEvent>
#include <QPainter>

namespace glimmer {

namespace {

// The store's pixels, or nullptr when they are not a plain image.
QImage* StoreImage(QBackingStore& store) {
    QPaintDevice* device = store.paintDevice();
    return device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device)
                                                                      : nullptr;
}

// Whether opaque 32-bit pixels can be written into image as they are: the window is opaque, so
// the alpha formats of a 32-bit visual hold the same bytes as Format_RGB32.
bool Holds32BitPixels(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return true;
        default:
            return false;
    }
}

}  // namespace

PictureWindow::PictureWindow(std::function<void()> exposed)
    : Store(this), Exposed(std::move(exposed)) {
    setSurfaceType(QSurface::RasterSurface);
    // Input goes to the widgets underneath, as if the window were not there.
    setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

QImage PictureWindow::Resize(QSize logicalSize, QSize pixelSize) {
    if (Writing) {
        Store.endPaint();
        Writing = false;
    }
    Store.resize(logicalSize);
    Store.beginPaint(QRect(QPoint(), logicalSize));
    Writing = true;
    QImage* image = StoreImage(Store);
    StorePixels = image != nullptr ? image->constBits() : nullptr;
    if (image == nullptr || image->size() != pixelSize || !Holds32BitPixels(*image)) {
        return {};
    }
    // A view, not a copy: writing into it writes the store. constBits never detaches the store's
    // own image.
    return QImage(const_cast<uchar*>(image->constBits()), image->width(), image->height(),
                  image->bytesPerLine(), QImage::Format_RGB32);
}

bool PictureWindow::BeginWriting() {
    if (!Writing) {
        Store.beginPaint(QRect(QPoint(), Store.size()));
        Writing = true;
    }
    const QImage* image = StoreImage(Store);
    return (image != nullptr ? image->constBits() : nullptr) == StorePixels;
}

void PictureWindow::Draw(const QImage& picture, const QRect& pixelRect, const QRectF& logicalRect) {
    QPaintDevice* device = Store.paintDevice();
    if (!Writing || device == nullptr) {
        return;
    }
    QPainter painter(device);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(logicalRect, picture, pixelRect);
}

void PictureWindow::Present(const QRegion& logical) {
    if (Writing) {
        Store.endPaint();
        Writing = false;
    }
    if (isExposed() && !logical.isEmpty()) {
        Store.flush(logical);
    }
}

void PictureWindow::exposeEvent(QExposeEvent*) {
    if (isExposed()) {
        Exposed();
    }
}

}  // namespace glimmer
