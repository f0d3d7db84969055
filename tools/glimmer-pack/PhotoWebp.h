// The EXIF orientation of a WebP photo. Qt's WebP reader shows the stored pixels and ignores the
// file's EXIF chunk, so a photo stored turned is turned upright at build time, as JPEGs are.
//
// The file is untrusted: every chunk size is checked against the file, and a damaged file or
// EXIF block counts as no orientation.
#pragma once

#include <optional>

#include "PhotoJpeg.h"

namespace glimmer::pack {

struct WebpOrientation {
    int Value = 1;          // 1 upright ... 8, as EXIF numbers them
    bool Lossless = false;  // the picture is stored losslessly (a VP8L chunk)
};

// The orientation of a still WebP picture; nothing when it has none, when it is animated (its
// frames are left as they are) or when it is damaged.
std::optional<WebpOrientation> FindWebpOrientation(ByteView webp);

}  // namespace glimmer::pack
