// The general bitmap operations on 32-bit pictures: rectangle copies (plain or stretched),
// copies through a region, the byte-wise mix of two pictures, and frame-sized buffers. Every
// transition paint and every surface goes through these.
#pragma once

#include <QImage>
#include <QRegion>

#include "gfx/Rect.h"

namespace glimmer {

// The copies and the mix below take an optional PixelBands: with one, a large operation is split
// into bands of rows run on its threads at once, with the same result.
class PixelBands;

// Whether format keeps one 32-bit word per pixel, which the fast paths below copy and mix
// directly.
bool IsPlain32(QImage::Format format);

// Copies sourceRect of source onto destRect of dest: a plain row copy when both have the same
// size and pixel format, a nearest-neighbour stretch otherwise. Both rectangles are clipped to
// their pictures, so a rectangle reaching outside never touches memory it does not own.
void CopyPixels(QImage& dest, const Rect& destRect, const QImage& source, const Rect& sourceRect,
                PixelBands* bands = nullptr);

// Copies the pixels of source that lie in region onto the same pixels of dest (an unscaled copy
// through a clip). Only the region's rectangles are touched, so the cost follows its area.
void CopyThroughRegion(QImage& dest, const QImage& source, const QRegion& region,
                       PixelBands* bands = nullptr);

// Composes dest from two pictures of its size and 32-bit format: every byte of every pixel
// becomes (top·weight + base·(255 - weight)) / 255, rounded to nearest, with weight 0..255 (0
// gives base, 255 gives top). Without base, top is mixed with opaque black. dest may be base.
void BlendPixels(QImage& dest, const QImage* base, const QImage& top, int weight,
                 PixelBands* bands = nullptr);

// A width x height picture in format whose pixels are not initialised. A frame-sized 32-bit
// picture is placed on huge pages where the system offers them: the first touch of a fresh
// 1920x1080 buffer then costs about a millisecond instead of tens (one page fault per 2 MB
// rather than per 4 KB), which a transition pays for each of its buffers.
QImage NewFrame(int width, int height, QImage::Format format);

// A deep copy of picture in format: the copy never shares pixels with the caller's picture,
// which may wrap memory the caller frees at once.
QImage DetachedCopy(const QImage& picture, QImage::Format format);

}  // namespace glimmer
