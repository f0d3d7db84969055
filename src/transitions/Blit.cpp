#include "transitions/Blit.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace glimmer {

namespace {

bool IsPlain32(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_ARGB32;
}

// Same-size copy: clip once against both pictures, shifting the other rectangle along.
void CopySameSize(QImage& dest, PixelRect destRect, const QImage& source, PixelRect sourceRect) {
    const int dx = destRect.Left - sourceRect.Left;
    const int dy = destRect.Top - sourceRect.Top;
    int left = std::max({sourceRect.Left, 0, -dx});
    int top = std::max({sourceRect.Top, 0, -dy});
    int right = std::min({sourceRect.Right, source.width(), dest.width() - dx});
    int bottom = std::min({sourceRect.Bottom, source.height(), dest.height() - dy});
    if (right <= left || bottom <= top) {
        return;
    }
    if (dest.format() == source.format() && IsPlain32(source.format())) {
        const auto rowBytes = static_cast<std::size_t>(right - left) * 4;
        for (int y = top; y < bottom; ++y) {
            std::memcpy(dest.scanLine(y + dy) + static_cast<std::size_t>(left + dx) * 4,
                        source.constScanLine(y) + static_cast<std::size_t>(left) * 4, rowBytes);
        }
        return;
    }
    QPainter painter(&dest);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(left + dx, top + dy), source,
                      QRect(left, top, right - left, bottom - top));
}

}  // namespace

void CopyPixels(QImage& dest, const PixelRect& destRect, const QImage& source,
                const PixelRect& sourceRect) {
    if (destRect.IsEmpty() || sourceRect.IsEmpty() || dest.isNull() || source.isNull()) {
        return;
    }
    if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
        CopySameSize(dest, destRect, source, sourceRect);
        return;
    }
    // A stretched copy; the painter clips to dest, and the source rectangle is clipped in
    // proportion so that no pixel outside source is sampled.
    const QRect sourceBounds = source.rect().intersected(sourceRect.ToQRect());
    if (sourceBounds.isEmpty()) {
        return;
    }
    const double scaleX = double(destRect.Width()) / sourceRect.Width();
    const double scaleY = double(destRect.Height()) / sourceRect.Height();
    const QRectF target(destRect.Left + (sourceBounds.left() - sourceRect.Left) * scaleX,
                        destRect.Top + (sourceBounds.top() - sourceRect.Top) * scaleY,
                        sourceBounds.width() * scaleX, sourceBounds.height() * scaleY);
    QPainter painter(&dest);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, source, QRectF(sourceBounds));
}

QImage DetachedCopy(const QImage& picture, QImage::Format format) {
    if (picture.format() == format) {
        return picture.copy();
    }
    return picture.convertToFormat(format);
}

}  // namespace glimmer
