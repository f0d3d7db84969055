/*
 * Makes one thumbnail along a path chosen from the file's extension. A JPEG is read whole into the
 * workspace and decoded by its TurboJPEG codec at a reduced scale, falling back to the picture
 * loader. A WebP is read whole only to find its orientation, then decoded by the loader. Other
 * pictures go through the loader unturned, and clips and sounds go through ProbeClip. Sizes are
 * worked out upright, then turned back to the stored orientation for decoding and reducing, and
 * pack::Upright turns the small result last. MakeThumbnail turns any failure along the way into
 * ErrorThumbnail carrying the reason.
 */
#include "studio/thumbnails/ThumbnailMaker.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <string>

#include "display/ItemLoader.h"
#include "gfx/PictureLoader.h"
#include "glimmer-pack/ExifOrientation.h"
#include "glimmer-pack/PhotoWebp.h"
#include "sound/SoundFormats.h"
#include "studio/thumbnails/ClipProbe.h"

namespace glimmer::studio {

namespace {

// The most decoded pixels a thumbnail's decode may take (64 MB): a JPEG is decoded at 1/8 at
// least, so this passes any photo of up to 1,000 megapixels and stops a header that claims more.
constexpr qint64 MaxDecodedBytes = 64LL * 1024 * 1024;

enum class FileKind { Jpeg, WebP, OtherPicture, Clip, Sound, Unknown };

// Picture formats are tried first, so an extension that is both a picture and a video format is
// treated as a picture.
FileKind KindOf(const std::string& extension) {
    switch (PictureFormatOf(extension)) {
        case PictureFormat::None:
            break;
        case PictureFormat::Jpeg:
            return FileKind::Jpeg;
        case PictureFormat::WebP:
            return FileKind::WebP;
        default:
            return FileKind::OtherPicture;
    }
    if (IsVideoExtension(extension)) {
        return FileKind::Clip;
    }
    if (IsSoundExtension(extension)) {
        return FileKind::Sound;
    }
    return FileKind::Unknown;
}

// Converts to the local 8-bit file-name encoding that the byte-level readers open.
std::string LocalPath(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

// picture at exactly size, as opaque RGB32 pixels of its own (never sharing a decoder's buffer).
QImage ReducedTo(const QImage& picture, QSize size) {
    // An RGB32 picture is shared rather than converted, so the equal-size case copies to get
    // pixels of its own. scaled always returns a new image.
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.size() == size) {
        return rgb.copy();
    }
    return rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The stored pixels' size that shows as shown once turned by orientation.
QSize StoredSize(QSize shown, int orientation) {
    return pack::Transposes(orientation) ? shown.transposed() : shown;
}

// The whole file into the workspace, refused when no picture could be that large.
Expected<Ok, Error> ReadWholeFile(const std::string& path, ThumbnailWorkspace& workspace) {
    pack::InputFile in(path);
    if (!in.IsOpen()) {
        return Fail("cannot open the file");
    }
    if (QFileInfo(QFile::decodeName(path.c_str())).size() > MaxPictureFileBytes) {
        return Fail("the file is too large for a picture");
    }
    if (!in.ReadWhole(workspace.Bytes)) {
        return Fail("cannot read the file");
    }
    return Ok{};
}

// Any picture through the runtime's picture loader, turned by orientation.
Expected<Thumbnail, Error> DecodedPicture(const std::string& path, const std::string& extension,
                                          QSize size, int orientation) {
    TRY_ASSIGN(auto source, PictureSource::Open(path, extension));
    const QSize upright = pack::UprightSize(source.NaturalSize(), orientation);
    const QSize stored = StoredSize(FittedSize(upright, size), orientation);
    const int reduction = source.CanReduce() ? ReductionFor(source.NaturalSize(), stored) : 1;
    const QSize decoded = source.DecodedSize(reduction);
    // Four bytes per pixel, so the limit is 16,777,216 decoded pixels, for example 4096x4096. A
    // source that cannot reduce skips this check and is decoded at full size.
    if (qint64{decoded.width()} * decoded.height() * 4 > MaxDecodedBytes && source.CanReduce()) {
        return Fail("a picture of " + std::to_string(source.NaturalSize().width()) + " x " +
                    std::to_string(source.NaturalSize().height()) + " pixels is too large");
    }
    TRY_ASSIGN(auto picture, source.Decode(reduction));
    Thumbnail thumbnail;
    // Reducing before turning means the turn only works on thumbnail-sized pixels.
    thumbnail.image = pack::Upright(ReducedTo(picture, stored), orientation);
    thumbnail.sourceSize = upright;
    return thumbnail;
}

// A JPEG through TurboJPEG's scaled decode. Nothing when TurboJPEG cannot decode it (a damaged
// file, CMYK), which the picture loader then tries, as the runtime would show it.
std::optional<Thumbnail> ScaledJpeg(QSize size, int orientation, ThumbnailWorkspace& workspace) {
    const auto info = workspace.Codec.ReadInfo(workspace.Bytes);
    if (!info) {
        return std::nullopt;
    }
    const QSize upright = pack::UprightSize(info->Size, orientation);
    const QSize stored = StoredSize(FittedSize(upright, size), orientation);
    const tjscalingfactor scale = pack::DecodeScale(info->Size, stored);
    const qint64 decodedBytes =
        qint64{TJSCALED(info->Size.width(), scale)} * TJSCALED(info->Size.height(), scale) * 4;
    if (decodedBytes > MaxDecodedBytes) {
        return std::nullopt;
    }
    const auto decoded = workspace.Codec.Decode(workspace.Bytes, *info, scale);
    if (!decoded) {
        return std::nullopt;
    }
    Thumbnail thumbnail;
    thumbnail.image = pack::Upright(ReducedTo(*decoded, stored), orientation);
    thumbnail.sourceSize = upright;
    return thumbnail;
}

// The orientation comes from the EXIF tag in the bytes just read into the workspace, and 1 (no
// turn) when there is none. ScaledJpeg decodes those same bytes.
Expected<Thumbnail, Error> JpegThumbnail(const std::string& path, const std::string& extension,
                                         QSize size, ThumbnailWorkspace& workspace) {
    TRY(ReadWholeFile(path, workspace));
    const auto tag = pack::FindOrientation(workspace.Bytes);
    const int orientation = tag ? tag->Value : 1;
    if (auto thumbnail = ScaledJpeg(size, orientation, workspace)) {
        return std::move(*thumbnail);
    }
    return DecodedPicture(path, extension, size, orientation);
}

// The whole file is read only to find its EXIF chunk. The decode itself reopens the file.
Expected<Thumbnail, Error> WebpThumbnail(const std::string& path, const std::string& extension,
                                         QSize size, ThumbnailWorkspace& workspace) {
    TRY(ReadWholeFile(path, workspace));
    const auto found = pack::FindWebpOrientation(workspace.Bytes);
    return DecodedPicture(path, extension, size, found ? found->Value : 1);
}

// A sound, or a clip without a picture: bars like a level meter on a dark tile.
QImage SoundMark(QSize size) {
    QImage mark(size, QImage::Format_RGB32);
    mark.fill(QColor(0x30, 0x34, 0x3a));
    QPainter painter(&mark);
    constexpr int Bars = 7;
    constexpr int Heights[Bars] = {30, 55, 80, 100, 70, 45, 25};  // percent of half the height
    const int barWidth = std::max(1, size.width() / (2 * Bars + 1));
    const int left = (size.width() - (2 * Bars - 1) * barWidth) / 2;
    for (int i = 0; i < Bars; ++i) {
        const int half = size.height() * Heights[i] / 400;
        painter.fillRect(left + 2 * i * barWidth, size.height() / 2 - half, barWidth,
                         std::max(1, 2 * half), QColor(0x8f, 0xb8, 0xe0));
    }
    return mark;
}

// A sound keeps the default sourceSize and fills the whole tile with the mark. A frame is fitted,
// never enlarged, and a clip's duration is kept either way.
Expected<Thumbnail, Error> MediaThumbnail(const QString& path, QSize size,
                                          const std::function<bool()>& cancelled) {
    TRY_ASSIGN(auto probe, ProbeClip(path, cancelled));
    Thumbnail thumbnail;
    thumbnail.duration = probe.Duration;
    if (probe.FirstFrame.isNull()) {
        thumbnail.image = SoundMark(size);
        return thumbnail;
    }
    thumbnail.sourceSize = probe.FrameSize;
    thumbnail.image = ReducedTo(probe.FirstFrame, FittedSize(probe.FrameSize, size));
    return thumbnail;
}

// The extension is the text after the last dot, with a dot put in front. Clips get the original
// QString path because ProbeClip encodes it itself.
Expected<Thumbnail, Error> Make(const QString& path, QSize size, ThumbnailWorkspace& workspace,
                                const std::function<bool()>& cancelled) {
    const std::string extension = "." + QFileInfo(path).suffix().toStdString();
    const std::string local = LocalPath(path);
    switch (KindOf(extension)) {
        case FileKind::Jpeg:
            return JpegThumbnail(local, extension, size, workspace);
        case FileKind::WebP:
            return WebpThumbnail(local, extension, size, workspace);
        case FileKind::OtherPicture:
            return DecodedPicture(local, extension, size, 1);
        case FileKind::Clip:
        case FileKind::Sound:
            return MediaThumbnail(path, size, cancelled);
        case FileKind::Unknown:
            break;
    }
    return Fail("not a picture, clip or sound that a screen saver can show");
}

}  // namespace

// 100x50 in a 200x200 box stays 100x50. 4000x10 scales to 200x0, and the last step raises that to
// 200x1.
QSize FittedSize(QSize source, QSize box) {
    if (source.isEmpty()) {
        return QSize(1, 1);
    }
    QSize fitted = source;
    if (source.width() > box.width() || source.height() > box.height()) {
        fitted = source.scaled(box, Qt::KeepAspectRatio);
    }
    return fitted.expandedTo(QSize(1, 1));
}

Thumbnail MakeThumbnail(const QString& path, QSize size, ThumbnailWorkspace& workspace,
                        const std::function<bool()>& cancelled) {
    // A zero or negative size still gives a thumbnail of at least one pixel each way.
    size = size.expandedTo(QSize(1, 1));
    auto made = Make(path, size, workspace, cancelled);
    if (!made) {
        return ErrorThumbnail(size, QString::fromStdString(made.Error().Detail));
    }
    return std::move(made).Value();
}

// Traced for 200x150: side is 150, the cross spans 50x50 around the tile's centre, and the pen is
// 150/16 = 9 pixels wide, with 2 as its minimum.
Thumbnail ErrorThumbnail(QSize size, const QString& error) {
    Thumbnail thumbnail;
    thumbnail.error = error.isEmpty() ? QStringLiteral("the file cannot be read") : error;
    thumbnail.image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    thumbnail.image.fill(QColor(0x5a, 0x5a, 0x5a));
    QPainter painter(&thumbnail.image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(size.width(), size.height());
    painter.setPen(QPen(QColor(0x9a, 0x9a, 0x9a), std::max(2, side / 16)));
    const QRect mark(QPoint(0, 0), QSize(side / 3, side / 3));
    const QRect centred = mark.translated(thumbnail.image.rect().center() - mark.center());
    painter.drawLine(centred.topLeft(), centred.bottomRight());
    painter.drawLine(centred.topRight(), centred.bottomLeft());
    return thumbnail;
}

}  // namespace glimmer::studio
