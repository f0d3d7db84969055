// Tiny pictures for the picture tests, drawn with QImage and encoded in every format the loader
// reads. Qt writes PNG, JPEG, BMP, TIFF and single-image ICO; GIF, RLE8 bitmaps and icons with
// several images are assembled here byte by byte.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace glimmer::test {

// A picture of solid blocks: the left half in left, the right half in right.
QImage TwoHalves(int width, int height, QRgb left, QRgb right);

// A solid picture.
QImage Solid(int width, int height, QRgb color);

// picture encoded by Qt's writer of format ("png", "jpg", "bmp", "tiff", "ico").
Bytes Encode(const QImage& picture, const char* format, int quality = 100);

// picture as a progressive JPEG (libjpeg's simple progression: ten scans for colour).
Bytes EncodeProgressiveJpeg(const QImage& picture);

// jpeg with its last scan (the start-of-scan segment and its coded data) repeated copies more
// times before the end-of-image marker. Decoders read each repeated scan again.
Bytes RepeatLastJpegScan(const Bytes& jpeg, int copies);

// The number of start-of-scan markers in jpeg.
int CountJpegScans(const Bytes& jpeg);

// A GIF of picture (at most 256 colours), uncompressed LZW codes.
Bytes EncodeGif(const QImage& picture);

// An 8-bit run-length encoded bitmap of picture (at most 256 colours).
Bytes EncodeRle8Bitmap(const QImage& picture);

// An icon file holding each picture as a 32-bit bitmap entry, in the order given.
Bytes EncodeIcon(const std::vector<QImage>& pictures);

// An SVG drawing of the picture's size with one rectangle per pixel run of equal colour: a
// two-block picture becomes a two-rectangle drawing.
Bytes EncodeSvg(const QImage& picture);

// The pixel at (x, y) without its alpha byte.
inline QRgb Rgb(const QImage& picture, int x, int y) {
    return picture.pixel(x, y) & 0x00FFFFFFu;
}

// The largest difference of two colours in any one channel.
inline int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace glimmer::test
