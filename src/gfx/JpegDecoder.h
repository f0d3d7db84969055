// JPEG decoding through libjpeg-turbo's libjpeg API, with its scaled decode.
//
// libjpeg reports errors by calling an error routine that must not return; the decoder leaves
// through longjmp back into the small phase function that called libjpeg, which owns no C++
// object, and the caller's guard then frees the decoder and closes the file.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

#include "core/Expected.h"

namespace glimmer {

// The most scans a picture may have. Progressive pictures as cameras and editors write them have
// ten or so; the limit only stops files made to keep the decoder busy, which then fail to decode.
inline constexpr int MaxJpegScans = 256;

// The picture's full size, from its header alone.
Expected<QSize, Error> ReadJpegSize(const std::string& path);

// Decodes the picture at 1 / reduction of its size (reduction 1, 2, 4 or 8) into an opaque
// Format_RGB32 picture. reuse, when it has exactly the output's size and format and shares its
// pixels with nobody, receives the pixels instead of a fresh picture. maxBytes bounds the
// decoded picture: a larger one fails before anything is allocated.
Expected<QImage, Error> DecodeJpeg(const std::string& path, int reduction, QImage reuse,
                                   qint64 maxBytes);

// Decodes the picture shrunk to size (each side at most the picture's own) into an opaque
// Format_RGB32 picture: libjpeg decodes it at the fewest eighths of its size (1/8 to 8/8) that
// still cover size, and area averaging shrinks the rows to size as they come, so the picture is
// never held at any larger size. reuse and maxBytes as for DecodeJpeg.
Expected<QImage, Error> DecodeJpegToSize(const std::string& path, QSize size, QImage reuse,
                                         qint64 maxBytes);

// Whether DecodeJpeg(path, reduction, {}, maxBytes) would succeed, found out without decoding the
// pixels where the file allows it. A one-scan picture (as cameras write them) fails, if at all,
// while its header is read or its decode starts; after that, damaged data only shows as grey.
// Only markers after the scan can still fail (read as the decode finishes), so when anything but
// restart markers follows the scan data, and for progressive and other many-scan pictures, the
// picture is decoded as DecodeJpeg would.
Expected<Ok, Error> CheckJpeg(const std::string& path, int reduction, qint64 maxBytes);

// The output size of libjpeg's scaled decode: each side divided by reduction, rounded up.
QSize JpegReducedSize(QSize natural, int reduction);

// The output size of libjpeg's decode at eighths / 8 of the picture's size, rounded up.
QSize JpegScaledSize(QSize natural, int eighths);

}  // namespace glimmer
