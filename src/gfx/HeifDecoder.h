// HEIF photos (.heic, .heif) and AVIF pictures, decoded through libheif, which hands HEVC to
// libde265 and AV1 to dav1d or libaom.
//
// A HEIF file turns its picture by transform boxes (rotation and mirroring) that are part of the
// picture, not by an EXIF tag: libheif applies them while decoding, so the picture comes out as
// it is meant to be seen. An EXIF orientation the file may also carry describes the stored
// pixels before those transforms and is ignored, as the format requires.
#pragma once

#include <QImage>
#include <string>

#include "core/Expected.h"

namespace glimmer {

// The primary picture of the file as opaque 32-bit pixels. Its size is read from the file's
// boxes and checked against maxBytes (four bytes a pixel) before anything is decoded.
Expected<QImage, Error> DecodeHeif(const std::string& path, qint64 maxBytes);

}  // namespace glimmer
