// One thumbnail made from its file, synchronously, on whichever thread calls: the store's
// workers call it for every file the cache does not hold.
//
// Pictures are decoded by the runtime's own decoders. A JPEG is decoded by TurboJPEG at the
// smallest DCT scale that still covers the thumbnail (a 24 MP photo for a 200-pixel thumbnail
// at 1/8, which skips most of the decoding work), then reduced smoothly and turned upright as its
// EXIF orientation says; a WebP photo is turned by its EXIF chunk likewise, and HEIF photos by
// their own transforms in the decoder. Clips give their first frame and their length, sounds
// their length and a sound mark (ClipProbe.h). A file that cannot be read gives a placeholder
// and the reason, never an exception.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

#include "glimmer-pack/PhotoFile.h"
#include "glimmer-pack/PhotoJpeg.h"
#include "studio/thumbnails/ThumbnailStore.h"

namespace glimmer::studio {

// A worker's decoder and read buffer, kept from file to file so that a folder of photos
// allocates their memory once per worker. Used by one thread at a time.
struct ThumbnailWorkspace {
    pack::JpegCodec Codec;
    pack::ReadBuffer Bytes;
};

// The size a picture of source's size is shown at within box: its aspect kept, never enlarged,
// at least one pixel each way.
QSize FittedSize(QSize source, QSize box);

// The thumbnail of path within size. cancelled is asked while a clip opens.
Thumbnail MakeThumbnail(const QString& path, QSize size, ThumbnailWorkspace& workspace,
                        const std::function<bool()>& cancelled = {});

// What a file that could not be read shows: a grey tile with a cross, of the whole size.
Thumbnail ErrorThumbnail(QSize size, const QString& error);

}  // namespace glimmer::studio
