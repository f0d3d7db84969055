// The picture loader: decodes a picture file, the decoder chosen by the file's extension.
//
//   bmp dib rle          Windows bitmap, RLE4 and RLE8 included  (QImageReader)
//   ico                  Windows icon, its largest image         (QImageReader)
//   wmf / emf            metafiles, drawn at their own size      (libwmf / libemf2svg + QtSvg)
//   jpg jpeg jpe jfif    JPEG                                    (libjpeg-turbo, scaled decode)
//   gif                  the first frame                         (QImageReader)
//   png                  PNG                                     (QImageReader)
//   tif tiff fax         TIFF                                    (QImageReader, image formats
//   plugin)
//   webp                 WebP, the first frame                   (QImageReader, image formats
//   plugin)
//   heic heif avif       HEIF and AVIF photos, turned by their   (libheif)
//                        own transforms
//   svg                  SVG drawing, at its declared size       (QImageReader, QtSvg plugin)
//
// Anything else is not a picture. Files are outside input: only the decoder of the extension is
// tried, sizes are checked before pixels are allocated, and a file that cannot be decoded is a
// failed load, never a crash. Every decoded picture is opaque 32-bit (Format_RGB32), its
// transparent parts composed over black.
//
// Opening a picture reads no more than it must: a JPEG's header only, so that the caller can
// decide how far to reduce it before decoding; the other formats are decoded whole.
#pragma once

#include <QImage>
#include <QSize>
#include <string>
#include <string_view>

#include "core/Expected.h"

namespace glimmer {

enum class PictureFormat {
    None,
    Bitmap,
    Icon,
    Metafile,
    EnhancedMetafile,
    Jpeg,
    Gif,
    Png,
    Tiff,
    WebP,
    Heif,
    Svg
};

// The format for an extension, with or without its dot, in any letter case.
PictureFormat PictureFormatOf(std::string_view extension);

// Every picture extension, with its dot, for people: ".bmp, .dib, ...".
std::string PictureExtensionList();

// The extension of the picture format that a file's first bytes announce (BMP, JPEG, GIF, PNG,
// TIFF, icon), for pictures stored without a name; empty when they announce none of these.
std::string_view PictureExtensionOfContent(std::string_view head);

// The largest decoded picture accepted, in bytes (a 50-megapixel photo takes 200 MB).
inline constexpr qint64 MaxPictureBytes = 512LL * 1024 * 1024;

// The largest picture file worth extracting: the largest accepted picture stored without
// compression, plus room for its headers and metadata. No decodable picture needs more, so a
// larger file is refused before it is written.
inline constexpr qint64 MaxPictureFileBytes = MaxPictureBytes + 64LL * 1024 * 1024;

// An opened picture file.
class PictureSource {
public:
    static Expected<PictureSource, Error> Open(const std::string& path, std::string_view extension);

    // The picture's own size, in pixels.
    QSize NaturalSize() const { return Natural; }

    // Whether Decode can reduce the picture while decoding (JPEG: 1/2, 1/4, 1/8).
    bool CanReduce() const { return Format == PictureFormat::Jpeg; }

    // The size Decode gives at reduction.
    QSize DecodedSize(int reduction) const;

    // The picture, reduced by reduction (1, 2, 4 or 8) where CanReduce; other formats ignore
    // reduction. reuse may lend a picture of the decoded size whose pixels are overwritten.
    Expected<QImage, Error> Decode(int reduction = 1, QImage reuse = {});

    // The picture shrunk by area averaging to size, each side at most the picture's own (a
    // larger size gives the picture at its own size). A JPEG is decoded straight to that size and
    // never held larger; the other formats were decoded whole when opened. reuse as for Decode.
    Expected<QImage, Error> DecodeToSize(QSize size, QImage reuse = {});

    // Whether Decode(reduction) would succeed; for a JPEG mostly found from its markers alone
    // (see CheckJpeg), which is far quicker than decoding it.
    Expected<Ok, Error> Check(int reduction);

private:
    PictureSource() = default;

    PictureFormat Format = PictureFormat::None;
    std::string Path;
    QSize Natural;
    QImage Decoded;  // formats that are decoded when opened
};

// Opens and decodes the whole picture.
Expected<QImage, Error> LoadPicture(const std::string& path, std::string_view extension);

// The largest reduction (1, 2, 4 or 8) whose decoded picture still has at least drawn's size, so
// a picture drawn smaller than half its size is decoded smaller.
int ReductionFor(QSize natural, QSize drawn);

}  // namespace glimmer
