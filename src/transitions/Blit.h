// Rectangles as the effects compute them, and the one pixel copy that every surface uses.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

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

// Copies the pixels of source that lie in region onto the same pixels of dest (an unscaled copy
// through a clip). Only the region's rectangles are touched, so the cost follows its area.
void CopyThroughRegion(QImage& dest, const QImage& source, const QRegion& region);

// Composes dest from two pictures of its size and 32-bit format: every byte of every pixel
// becomes (top·weight + base·(255 - weight)) / 255, rounded to nearest, with weight 0..255 (0
// gives base, 255 gives top). Without base, top is mixed with opaque black. dest may be base.
void BlendPixels(QImage& dest, const QImage* base, const QImage& top, int weight);

// A width x height picture in format whose pixels are not initialised. A frame-sized 32-bit
// picture is placed on huge pages where the system offers them: the first touch of a fresh
// 1920x1080 buffer then costs about a millisecond instead of tens (one page fault per 2 MB
// rather than per 4 KB), which a transition pays for each of its buffers.
QImage NewFrame(int width, int height, QImage::Format format);

// A deep copy of picture in format: the copy never shares pixels with the caller's picture,
// which may wrap memory the caller frees at once.
QImage DetachedCopy(const QImage& picture, QImage::Format format);

}  // namespace glimmer
