// Photos as users have them, made ready for the package at build time.
//
// Cameras store many photos sideways with an EXIF orientation tag, which the runtime does not
// read; phones make pictures far larger than any screen. So before the package is written, each
// item picture is looked at:
//
// - A JPEG whose orientation is not upright (2 to 8) is turned upright with a lossless transform
//   of its DCT blocks, and its orientation tag is set to 1; the rest of the EXIF block, the
//   colour profile and the other metadata are kept as they are.
// - The lossless transform moves whole blocks only. When the picture's width or height is not a
//   multiple of its block size, the partial blocks at the right or bottom edge would end up at
//   the left or top edge, and "trimming" them would change the picture's size. Such a picture
//   is decoded, turned and re-encoded once at quality 92 (or the original's own quality, when
//   that is lower) instead: the right size and clean
//   edges, at the cost of one generation of (invisible) loss.
// - A WebP photo with an EXIF orientation other than upright is decoded, turned upright and
//   written again as WebP (losslessly when it was stored losslessly, else at quality 92), without
//   its EXIF chunk. HEIF and AVIF photos need nothing: their turn is part of the picture and is
//   applied by the decoder.
// - With a largest size, a picture larger than it is reduced to fit, keeping its aspect: a JPEG
//   is decoded (DCT-scaled towards the target), turned upright, scaled smoothly and re-encoded
//   at quality 92, or at the original's own quality when its tables are coarser, with its
//   metadata; PNG, BMP and TIFF pictures are scaled and written in their own lossless format.
//   A reduced copy that comes out no smaller than the original is dropped for the original
//   (turned upright losslessly where it must be). GIF (it may be animated), icons, metafiles and
//   anything else are left as they are; so is every picture that already fits, byte for byte.
//
// Pictures the runtime could not decode never get here: the build refuses them first. One that
// cannot be prepared (a CMYK photo that only a re-encode could turn) is packed as it is, with a
// warning. A damaged EXIF block counts as no orientation.
#pragma once

#include <QSize>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FieldValues.h"
#include "package/PackageWriter.h"

namespace glimmer::pack {

struct PhotoOptions {
    std::optional<QSize> MaxSize;  // reduce pictures larger than this
};

// What the preparation did: photos turned upright and pictures reduced (one may be both).
struct PhotoSummary {
    std::size_t Turned = 0;
    std::size_t Reduced = 0;
};

// Called, in item order, as item index of count is prepared, with what was done to its file
// ("turning upright", "reducing", "turning upright and reducing").
using PhotoProgress =
    std::function<void(std::size_t index, std::size_t count, const std::filesystem::path& file,
                       const std::string& action)>;

// Points each item that needs preparing at a prepared copy in the run's private folder; a
// warning line per picture left as it is goes to warnings. Photos are looked at by their header
// alone (through the EXIF block, at most a megabyte) unless they must be turned or reduced, and
// prepared on a worker thread per core, each keeping its buffers from photo to photo.
Expected<PhotoSummary, Error> PreparePhotos(std::vector<ItemInput>& items,
                                            const PhotoOptions& options, std::ostream& warnings,
                                            const PhotoProgress& progress = {});

}  // namespace glimmer::pack
