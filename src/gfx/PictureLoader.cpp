/*
 * Maps file extensions to picture formats and opens a picture by its format. A JPEG has only its
 * size read when opened and is decoded later at a chosen reduction. Metafiles are decoded in a
 * child process, HEIF by its own decoder, and every other format by QImageReader restricted to the
 * extension's format. PictureSource keeps the format, the path, the natural size and, for formats
 * other than JPEG, the picture decoded in Open. Decode, DecodeToSize and Check read the file again
 * only for JPEG. Open must come first, since its natural size bounds DecodeToSize.
 */
#include "gfx/PictureLoader.h"

#include <QImageReader>
#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "gfx/AreaShrink.h"
#include "gfx/Blend.h"
#include "gfx/HeifDecoder.h"
#include "gfx/JpegDecoder.h"
#include "gfx/Metafile.h"

namespace glimmer {

namespace {

struct ExtensionRow {
    std::string_view Extension;
    PictureFormat Format;
};

// Extensions are lowercase and have no dot. The last row is an empty sentinel: PictureFormatOf
// returns before the loop on an empty extension, and PictureExtensionList skips it, so it is never
// matched or listed. The array's count must equal the number of rows.
constexpr std::array<ExtensionRow, 21> ExtensionTable = {{
    {"bmp", PictureFormat::Bitmap},   {"dib", PictureFormat::Bitmap},
    {"rle", PictureFormat::Bitmap},   {"ico", PictureFormat::Icon},
    {"wmf", PictureFormat::Metafile}, {"emf", PictureFormat::EnhancedMetafile},
    {"jpg", PictureFormat::Jpeg},     {"jpeg", PictureFormat::Jpeg},
    {"jpe", PictureFormat::Jpeg},     {"jfif", PictureFormat::Jpeg},
    {"gif", PictureFormat::Gif},      {"png", PictureFormat::Png},
    {"tif", PictureFormat::Tiff},     {"tiff", PictureFormat::Tiff},
    {"fax", PictureFormat::Tiff},     {"webp", PictureFormat::WebP},
    {"heic", PictureFormat::Heif},    {"heif", PictureFormat::Heif},
    {"avif", PictureFormat::Heif},    {"svg", PictureFormat::Svg},
    {"", PictureFormat::None},
}};

// The QImageReader format of a format it reads.
const char* ReaderFormat(PictureFormat format) {
    // Metafiles, JPEG and HEIF get nullptr; Open sends those formats to their own decoders and
    // never here.
    switch (format) {
        case PictureFormat::Bitmap:
            return "bmp";
        case PictureFormat::Icon:
            return "ico";
        case PictureFormat::Gif:
            return "gif";
        case PictureFormat::Png:
            return "png";
        case PictureFormat::Tiff:
            return "tiff";
        case PictureFormat::WebP:
            return "webp";
        case PictureFormat::Svg:
            return "svg";
        default:
            return nullptr;
    }
}

// QImageReader's limit is process-wide and counted in megabytes, so MaxPictureBytes is divided by
// 1 MiB. call_once sets it a single time even when several threads load at once.
void RaiseAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(static_cast<int>(MaxPictureBytes / (1024 * 1024)));
    });
}

Expected<QImage, Error> ReadWithQt(const std::string& path, PictureFormat format) {
    RaiseAllocationLimit();
    QImageReader reader(QString::fromStdString(path), ReaderFormat(format));
    // Only the extension's decoder may read the file, as the extension table says.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage picture;
    if (format == PictureFormat::Icon && reader.imageCount() > 1) {
        // An icon file holds several sizes; the largest shows best. The count comes from the
        // file, so it is bounded before anything is read.
        const int count = std::min(reader.imageCount(), 256);
        qint64 bestArea = -1;
        // Null candidates are skipped, and a tie keeps the earlier image. A failed jump stops the
        // loop but keeps the best image found so far.
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i)) {
                break;
            }
            QImage candidate = reader.read();
            const qint64 area = static_cast<qint64>(candidate.width()) * candidate.height();
            if (!candidate.isNull() && area > bestArea) {
                bestArea = area;
                picture = std::move(candidate);
            }
        }
    } else {
        picture = reader.read();
    }
    // A picture that was not read, or that has no pixels, fails with the reader's error text.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        return Fail(reader.errorString().toStdString());
    }
    // A null result from the conversion is taken as memory running out.
    QImage opaque = OpaquePicture(std::move(picture));
    if (opaque.isNull()) {
        return Fail("out of memory");
    }
    return opaque;
}

}  // namespace

// Accepts an extension with or without one leading dot, in any case: ".JPG" becomes "jpg" and
// gives Jpeg. Only one dot is stripped, so "..jpg" gives None.
PictureFormat PictureFormatOf(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty()) {
        return PictureFormat::None;
    }
    for (const ExtensionRow& row : ExtensionTable) {
        if (row.Extension == lower) {
            return row.Format;
        }
    }
    return PictureFormat::None;
}

// Lists the table's extensions in table order, each with a dot and separated by commas: ".bmp,
// .dib, .rle, …".
std::string PictureExtensionList() {
    std::string list;
    for (const ExtensionRow& row : ExtensionTable) {
        if (!row.Extension.empty()) {
            list += (list.empty() ? "." : ", .") + std::string(row.Extension);
        }
    }
    return list;
}

// Guesses an extension, with its dot, from the first bytes of the content, for six formats; the
// result can go straight to PictureFormatOf. Returns an empty view when nothing matches. A head
// shorter than a signature never matches, because substr then yields a shorter string.
std::string_view PictureExtensionOfContent(std::string_view head) {
    auto startsWith = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
    if (startsWith("BM")) {
        return ".bmp";
    }
    if (startsWith("\xFF\xD8\xFF")) {
        return ".jpg";
    }
    if (startsWith("GIF87a") || startsWith("GIF89a")) {
        return ".gif";
    }
    if (startsWith("\x89PNG\r\n\x1A\n")) {
        return ".png";
    }
    // The TIFF and icon signatures contain NUL bytes, so their lengths are given; a view built
    // from the literal alone would stop at the first NUL.
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4))) {
        return ".tif";
    }
    if (startsWith(std::string_view("\0\0\1\0", 4))) {
        return ".ico";
    }
    return {};
}

Expected<PictureSource, Error> PictureSource::Open(const std::string& path,
                                                   std::string_view extension) {
    PictureSource source;
    source.Format = PictureFormatOf(extension);
    source.Path = path;
    switch (source.Format) {
        case PictureFormat::None:
            return Fail("the extension \"" + std::string(extension) + "\" is not a picture format");
        case PictureFormat::Jpeg: {
            TRY_ASSIGN(source.Natural, ReadJpegSize(path));
            break;
        }
        case PictureFormat::Metafile:
        case PictureFormat::EnhancedMetafile: {
            TRY_ASSIGN(
                source.Decoded,
                DecodeMetafileInChild(path,
                                      source.Format == PictureFormat::Metafile ? MetafileKind::Wmf
                                                                               : MetafileKind::Emf,
                                      MaxPictureBytes));
            // Metafiles, HEIF and Qt formats are decoded here in full, so their natural size is
            // the decoded picture's size.
            source.Natural = source.Decoded.size();
            break;
        }
        case PictureFormat::Heif: {
            TRY_ASSIGN(source.Decoded, DecodeHeif(path, MaxPictureBytes));
            source.Natural = source.Decoded.size();
            break;
        }
        default: {
            TRY_ASSIGN(source.Decoded, ReadWithQt(path, source.Format));
            source.Natural = source.Decoded.size();
            break;
        }
    }
    // Catches an empty size, whether it is a JPEG size read from the header or a decoded picture.
    if (source.Natural.isEmpty()) {
        return Fail("the picture has no pixels");
    }
    return source;
}

// The size is reduced by JpegReducedSize only when CanReduce() holds; otherwise it is the natural
// size whatever the reduction.
QSize PictureSource::DecodedSize(int reduction) const {
    return CanReduce() ? JpegReducedSize(Natural, reduction) : Natural;
}

// For formats other than JPEG, returns the picture decoded in Open and ignores both the reduction
// and the reusable image.
Expected<QImage, Error> PictureSource::Decode(int reduction, QImage reuse) {
    if (Format != PictureFormat::Jpeg) {
        return Decoded;
    }
    return DecodeJpeg(Path, reduction, std::move(reuse), MaxPictureBytes);
}

Expected<QImage, Error> PictureSource::DecodeToSize(QSize size, QImage reuse) {
    // The size is clamped between 1 x 1 and the natural size: asking for 5000 x 10 of a 2000 x
    // 1500 picture gives 2000 x 10.
    size = size.boundedTo(Natural).expandedTo(QSize(1, 1));
    if (Format == PictureFormat::Jpeg) {
        return DecodeJpegToSize(Path, size, std::move(reuse), MaxPictureBytes);
    }
    // A request for the natural size returns the stored picture without shrinking it.
    if (size == Natural) {
        return Decoded;
    }
    QImage shrunk = ShrinkByArea(Decoded, size);
    if (shrunk.isNull()) {
        return Fail("out of memory");
    }
    return shrunk;
}

Expected<Ok, Error> PictureSource::Check(int reduction) {
    if (Format != PictureFormat::Jpeg) {
        return Ok{};  // decoded when opened
    }
    return CheckJpeg(Path, reduction, MaxPictureBytes);
}

// Opens the file and decodes it at Decode's default reduction.
Expected<QImage, Error> LoadPicture(const std::string& path, std::string_view extension) {
    TRY_ASSIGN(auto source, PictureSource::Open(path, extension));
    return source.Decode();
}

// Picks the largest of 1, 2, 4 and 8 whose reduced size still covers the drawn size in both
// dimensions. The loop stops at the first candidate that falls short, so if 2 is already too
// small, 1 is returned.
int ReductionFor(QSize natural, QSize drawn) {
    int reduction = 1;
    for (int candidate : {2, 4, 8}) {
        const QSize reduced = JpegReducedSize(natural, candidate);
        if (reduced.width() < drawn.width() || reduced.height() < drawn.height()) {
            break;
        }
        reduction = candidate;
    }
    return reduction;
}

}  // namespace glimmer
