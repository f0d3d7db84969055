// Rectangles as the effects compute them, and the one pixel copy that every surface uses.
#pragma once

#include <QImage>
#include <QRect>

namespace glimmer {

// (Left, Top, Right, Bottom) in pixels, right and bottom exclusive. A rectangle with no area is
// empty; (0, 0, 0, 0) is the "nothing to paint" value of the pieces.
struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool IsZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Copies sourceRect of source onto destRect of dest: a plain row copy when both have the same
// size and pixel format, a nearest-neighbour stretch otherwise. Both rectangles are clipped to
// their pictures, so a rectangle reaching outside never touches memory it does not own.
void CopyPixels(QImage& dest, const PixelRect& destRect, const QImage& source,
                const PixelRect& sourceRect);

// A deep copy of picture in format: the copy never shares pixels with the caller's picture,
// which may wrap memory the caller frees at once.
QImage DetachedCopy(const QImage& picture, QImage::Format format);

}  // namespace glimmer
