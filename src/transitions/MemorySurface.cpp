/*
 * Keeps the surface as an in-memory QImage: paints land in it through CopyRect, ReadInto copies
 * from its top-left corner, and each frame end reaches OnFrameComplete when it is set.
 */
#include "transitions/MemorySurface.h"

namespace glimmer {

MemorySurface::MemorySurface(const QImage& picture)
    : Pixels(DetachedCopy(picture, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32)) {}

void MemorySurface::ReadInto(QImage& snapshot) const {
    // The snapshot's own size sets the rectangle copied, taken from the same corner of Pixels.
    CopyPixels(snapshot, {0, 0, snapshot.width(), snapshot.height()}, Pixels,
               {0, 0, snapshot.width(), snapshot.height()});
}

void MemorySurface::CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) {
    CopyPixels(Pixels, destRect, source, sourceRect);
}

void MemorySurface::FrameComplete(bool finalPaint) {
    if (OnFrameComplete) {
        OnFrameComplete(finalPaint);
    }
}

}  // namespace glimmer
