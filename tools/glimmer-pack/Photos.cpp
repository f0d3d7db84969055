#include "Photos.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "ExifOrientation.h"
#include "PhotoJpeg.h"
#include "package/TempFolder.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// High enough that a photo re-encoded once shows no artefacts on a screen; above it the files
// grow quickly for nothing one can see. A photo saved coarser than this is re-encoded at its own
// quality, so that its copy is never finer, and larger, than the original.
constexpr int ReencodeQuality = 92;

// Nothing: the picture stays as it is. An error: it stays as it is, and the user is told why.
using Preparation = Expected<std::optional<Bytes>, Error>;

enum class PictureKind { Jpeg, Png, Bmp, Tiff, Other };

// Told by the first bytes, as the runtime's decoders do, not by the name.
PictureKind SniffKind(const fs::path& file) {
    std::array<unsigned char, 4> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() < static_cast<std::streamsize>(head.size())) {
        return PictureKind::Other;
    }
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return PictureKind::Jpeg;
    }
    if (head == std::array<unsigned char, 4>{0x89, 'P', 'N', 'G'}) {
        return PictureKind::Png;
    }
    if (head[0] == 'B' && head[1] == 'M') {
        return PictureKind::Bmp;
    }
    if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
        (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)) {
        return PictureKind::Tiff;
    }
    return PictureKind::Other;
}

std::optional<Bytes> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool FitsIn(QSize size, const std::optional<QSize>& limit) {
    return !limit || (size.width() <= limit->width() && size.height() <= limit->height());
}

QSize FittedSize(QSize size, QSize limit) {
    const QSize fitted = size.scaled(limit, Qt::KeepAspectRatio);
    return {std::max(1, fitted.width()), std::max(1, fitted.height())};
}

// Decodes, turns upright, reduces to fit limit (when given) and encodes once, keeping the
// metadata segments with the orientation set to upright.
Preparation Reencode(const Bytes& jpeg, const JpegInfo& info, int orientation,
                     const std::optional<QSize>& limit) {
    const QSize upright = UprightSize(info.Size, orientation);
    const QSize target = limit ? FittedSize(upright, *limit) : upright;
    TRY_ASSIGN(const QImage picture,
               DecodeJpeg(jpeg, info, DecodeScale(info.Size, UprightSize(target, orientation))));
    QImage turned = Upright(picture, orientation);
    if (turned.size() != target) {
        turned = turned.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int quality = std::min(ReencodeQuality, EstimateQuality(jpeg).value_or(ReencodeQuality));
    TRY_ASSIGN(const Bytes encoded,
               EncodeJpeg(turned, EncodingSubsampling(info, orientation), quality));
    Bytes prepared = WithSegments(encoded, MetadataSegments(jpeg));
    ResetOrientation(prepared);
    return std::optional<Bytes>(std::move(prepared));
}

// Called before a picture's slow work, with what is done to it ("reducing").
using Announce = std::function<void(const char* action)>;

Preparation PrepareJpeg(const fs::path& file, const PhotoOptions& options,
                        const Announce& announce) {
    const auto jpeg = ReadBytes(file);
    if (!jpeg) {
        return Fail("cannot be read");
    }
    const auto tag = FindOrientation(*jpeg);
    const int orientation = tag ? tag->Value : 1;
    if (orientation == 1 && !options.MaxSize) {
        return std::optional<Bytes>();  // most photos: nothing to do, not even to decode
    }
    TRY_ASSIGN(const JpegInfo info, ReadJpegInfo(*jpeg));
    const bool fits = FitsIn(UprightSize(info.Size, orientation), options.MaxSize);
    if (fits && orientation == 1) {
        return std::optional<Bytes>();
    }
    if (fits) {
        announce("turning upright");
        if (auto turned = TurnLosslessly(*jpeg, orientation)) {
            return turned;
        }
        return Reencode(*jpeg, info, orientation, std::nullopt);
    }
    announce(orientation == 1 ? "reducing" : "turning upright and reducing");
    Preparation reduced = Reencode(*jpeg, info, orientation, options.MaxSize);
    if (!reduced || !*reduced || (*reduced)->size() < jpeg->size()) {
        return reduced;
    }
    // A photo saved with coarse tables can come out larger at a smaller size: it is the
    // original then, turned upright when it must be.
    if (orientation == 1) {
        return std::optional<Bytes>();
    }
    if (auto turned = TurnLosslessly(*jpeg, orientation)) {
        return turned;
    }
    return reduced;
}

// PNG, BMP and TIFF: reduced and written in their own format, which loses nothing more.
Preparation ReduceLosslessPicture(const fs::path& file, const char* format, QSize limit,
                                  const Announce& announce) {
    QImageReader reader(QString::fromStdString(file.string()), format);
    reader.setAllocationLimit(0);  // photos are larger than Qt's default limit allows
    const QSize size = reader.size();
    if (size.isValid() && FitsIn(size, limit)) {
        return std::optional<Bytes>();
    }
    announce("reducing");
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return Fail(reader.errorString().toStdString());
    }
    if (FitsIn(picture.size(), limit)) {
        return std::optional<Bytes>();
    }
    const QImage reduced = picture.scaled(FittedSize(picture.size(), limit), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (std::strcmp(format, "tiff") == 0) {
        writer.setCompression(1);  // LZW, as cameras and scanners write it
    }
    if (!writer.write(reduced)) {
        return Fail(writer.errorString().toStdString());
    }
    std::error_code error;
    const auto originalSize = fs::file_size(file, error);
    if (!error && static_cast<std::uintmax_t>(written.size()) >= originalSize) {
        return std::optional<Bytes>();  // a better-packed original than the encoder's copy
    }
    return std::optional<Bytes>(Bytes(written.begin(), written.end()));
}

Preparation PreparePicture(const fs::path& file, const PhotoOptions& options,
                           const Announce& announce) {
    switch (SniffKind(file)) {
        case PictureKind::Jpeg:
            return PrepareJpeg(file, options, announce);
        case PictureKind::Png:
            return options.MaxSize ? ReduceLosslessPicture(file, "png", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Bmp:
            return options.MaxSize ? ReduceLosslessPicture(file, "bmp", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Tiff:
            return options.MaxSize ? ReduceLosslessPicture(file, "tiff", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Other:
            break;
    }
    return std::optional<Bytes>();
}

Expected<fs::path, Error> WritePrepared(const Bytes& bytes, std::size_t index) {
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        return Fail("cannot make a private folder for the prepared photos");
    }
    char name[32];
    std::snprintf(name, sizeof name, "photo-%06zu", index);
    const fs::path path = fs::path(folder) / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        return Fail("cannot write " + path.string());
    }
    return path;
}

}  // namespace

Expected<PhotoSummary, Error> PreparePhotos(std::vector<ItemInput>& items,
                                            const PhotoOptions& options, std::ostream& warnings,
                                            const PhotoProgress& progress) {
    PhotoSummary summary;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const fs::path source = items[i].Source.File;
        if (source.empty()) {
            continue;
        }
        std::string action;
        const Preparation prepared = PreparePicture(source, options, [&](const char* what) {
            action = what;
            if (progress) {
                progress(i, items.size(), source, action);
            }
        });
        if (!prepared) {
            warnings << "glimmer-pack: warning: items[" << i << "]: " << source.string()
                     << " is packed as it is: " << prepared.Error().Detail << "\n";
            continue;
        }
        if (!*prepared) {
            continue;
        }
        TRY_ASSIGN(const auto path, WritePrepared(**prepared, i));
        items[i].Source = EntrySource::FromFile(path);
        summary.Turned += action.find("turning") != std::string::npos ? 1 : 0;
        summary.Reduced += action.find("reducing") != std::string::npos ? 1 : 0;
    }
    return summary;
}

}  // namespace glimmer::pack
