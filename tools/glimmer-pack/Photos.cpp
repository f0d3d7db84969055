#include "Photos.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ExifOrientation.h"
#include "PhotoFile.h"
#include "PhotoJpeg.h"
#include "PhotoWebp.h"
#include "gfx/JpegDecoder.h"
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

enum class PictureKind { Jpeg, Png, Bmp, Tiff, Webp, Other };

// Told by the first bytes, as the runtime's decoders do, not by the name.
PictureKind SniffKind(const fs::path& file) {
    std::array<unsigned char, 12> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() < 4) {
        return PictureKind::Other;
    }
    if (in.gcount() == 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
        std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        return PictureKind::Webp;
    }
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return PictureKind::Jpeg;
    }
    if (std::memcmp(head.data(), "\x89PNG", 4) == 0) {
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

bool FitsIn(QSize size, const std::optional<QSize>& limit) {
    return !limit || (size.width() <= limit->width() && size.height() <= limit->height());
}

QSize FittedSize(QSize size, QSize limit) {
    const QSize fitted = size.scaled(limit, Qt::KeepAspectRatio);
    return {std::max(1, fitted.width()), std::max(1, fitted.height())};
}

// Called before a picture's slow work, with what is done to it ("reducing").
using Announce = std::function<void(const char* action)>;

// One worker's photo preparation, with the buffers it keeps from photo to photo: the header and
// the whole file as read, and the codec's pixels and encoded bytes.
class JpegPreparer {
public:
    Preparation Prepare(const fs::path& file, const PhotoOptions& options,
                        const Announce& announce) {
        InputFile in(file);
        if (!in.IsOpen() || !ReadHeader(in, Header)) {
            return Fail("cannot be read");
        }
        const auto tag = FindOrientation(Header);
        const int orientation = tag ? tag->Value : 1;
        if (orientation == 1 && !options.MaxSize) {
            return std::optional<Bytes>();  // most photos: nothing to do, not even to read
        }
        if (orientation == 1) {
            // The size from the header alone: a photo that fits is left as it is, unread.
            const auto size = ReadJpegSize(file.string());
            if (size && FitsIn(*size, options.MaxSize)) {
                return std::optional<Bytes>();
            }
        }
        if (!in.ReadWhole(Whole)) {
            return Fail("cannot be read");
        }
        return PrepareRead(orientation, options, announce);
    }

private:
    Preparation PrepareRead(int orientation, const PhotoOptions& options,
                            const Announce& announce) {
        TRY_ASSIGN(const JpegInfo info, Codec.ReadInfo(Whole));
        const bool fits = FitsIn(UprightSize(info.Size, orientation), options.MaxSize);
        if (fits && orientation == 1) {
            return std::optional<Bytes>();
        }
        if (fits) {
            announce("turning upright");
            if (auto turned = Codec.TurnLosslessly(Whole, orientation)) {
                return turned;
            }
            return Reencode(info, orientation, std::nullopt);
        }
        announce(orientation == 1 ? "reducing" : "turning upright and reducing");
        Preparation reduced = Reencode(info, orientation, options.MaxSize);
        if (!reduced || !*reduced || (*reduced)->size() < Whole.Size) {
            return reduced;
        }
        // A photo saved with coarse tables can come out larger at a smaller size: it is the
        // original then, turned upright when it must be.
        if (orientation == 1) {
            return std::optional<Bytes>();
        }
        if (auto turned = Codec.TurnLosslessly(Whole, orientation)) {
            return turned;
        }
        return reduced;
    }

    // Decodes at the DCT scale that just covers the target, reduces to fit limit (when given)
    // while still as stored, turns upright and encodes once, keeping the metadata segments with
    // the orientation set to upright. Reducing before turning turns the fewest pixels.
    Preparation Reencode(const JpegInfo& info, int orientation, const std::optional<QSize>& limit) {
        const QSize upright = UprightSize(info.Size, orientation);
        const QSize target = limit ? FittedSize(upright, *limit) : upright;
        const QSize stored = UprightSize(target, orientation);
        TRY_ASSIGN(QImage picture, Codec.Decode(Whole, info, DecodeScale(info.Size, stored)));
        if (picture.size() != stored) {
            picture = picture.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        const QImage turned = Upright(picture, orientation);
        const int quality =
            std::min(ReencodeQuality, EstimateQuality(Whole).value_or(ReencodeQuality));
        TRY_ASSIGN(const ByteView encoded,
                   Codec.Encode(turned, EncodingSubsampling(info, orientation), quality));
        Bytes prepared = WithSegments(encoded, MetadataSegments(Whole));
        ResetOrientation(prepared);
        return std::optional<Bytes>(std::move(prepared));
    }

    ReadBuffer Header;
    ReadBuffer Whole;
    JpegCodec Codec;
};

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

// WebP: a photo stored turned is decoded, turned upright and written again, losslessly when it
// was stored so, else at the re-encoding quality. The EXIF chunk is not carried over: Qt's
// writer has no place for it, and its orientation would be wrong once the pixels are turned.
Preparation TurnWebpUpright(const fs::path& file, const Announce& announce) {
    std::ifstream in(file, std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto orientation = FindWebpOrientation(whole);
    if (!orientation || orientation->Value == 1) {
        return std::optional<Bytes>();
    }
    announce("turning upright");
    QImageReader reader(QString::fromStdString(file.string()), "webp");
    reader.setAllocationLimit(0);  // photos are larger than Qt's default limit allows
    const QImage stored = reader.read();
    if (stored.isNull()) {
        return Fail(reader.errorString().toStdString());
    }
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(orientation->Lossless ? 100 : ReencodeQuality);  // 100: lossless
    if (!writer.write(Upright(stored, orientation->Value))) {
        return Fail(writer.errorString().toStdString());
    }
    return std::optional<Bytes>(Bytes(written.begin(), written.end()));
}

Preparation PreparePicture(const fs::path& file, const PhotoOptions& options, JpegPreparer& jpeg,
                           const Announce& announce) {
    switch (SniffKind(file)) {
        case PictureKind::Jpeg:
            return jpeg.Prepare(file, options, announce);
        case PictureKind::Png:
            return options.MaxSize ? ReduceLosslessPicture(file, "png", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Bmp:
            return options.MaxSize ? ReduceLosslessPicture(file, "bmp", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Tiff:
            return options.MaxSize ? ReduceLosslessPicture(file, "tiff", *options.MaxSize, announce)
                                   : std::optional<Bytes>();
        case PictureKind::Webp:
            return TurnWebpUpright(file, announce);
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

// What a worker made of one item, and what it did.
struct Outcome {
    Preparation Prepared;
    std::string Action;
};

// The photos prepared on a worker per core, each with its own JpegPreparer; the outcomes are
// taken in item order, so that warnings, progress and the prepared files come as in one pass.
class PhotoWorkers {
public:
    PhotoWorkers(const std::vector<ItemInput>& items, const PhotoOptions& options)
        : Items(items), Options(options), Outcomes(items.size()) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        const auto count = std::min<std::size_t>({cores, MaxWorkers, items.size()});
        for (std::size_t i = 0; i < count; ++i) {
            Workers.emplace_back([this] { Work(); });
        }
    }
    PhotoWorkers(const PhotoWorkers&) = delete;
    PhotoWorkers& operator=(const PhotoWorkers&) = delete;
    ~PhotoWorkers() {
        Stopping = true;  // a caller that returns early does not wait for the rest
        for (std::thread& worker : Workers) {
            worker.join();
        }
    }

    // The outcome of item index, once its worker is done with it.
    Outcome Take(std::size_t index) {
        std::unique_lock lock(Lock);
        Done.wait(lock, [&] { return Outcomes[index].has_value(); });
        Outcome outcome = std::move(*Outcomes[index]);
        Outcomes[index].reset();
        return outcome;
    }

private:
    // Enough for the cores of a desktop; each worker holds a decoded photo.
    static constexpr std::size_t MaxWorkers = 8;

    void Work() {
        JpegPreparer jpeg;
        while (!Stopping) {
            const std::size_t i = Next++;
            if (i >= Items.size()) {
                return;
            }
            Outcome outcome{std::optional<Bytes>(), {}};
            const fs::path& source = Items[i].Source.File;
            if (!source.empty()) {
                outcome.Prepared = PreparePicture(source, Options, jpeg,
                                                  [&](const char* what) { outcome.Action = what; });
            }
            const std::lock_guard guard(Lock);
            Outcomes[i].emplace(std::move(outcome));
            Done.notify_all();
        }
    }

    const std::vector<ItemInput>& Items;
    const PhotoOptions& Options;
    std::atomic<std::size_t> Next = 0;
    std::atomic<bool> Stopping = false;
    std::mutex Lock;
    std::condition_variable Done;
    std::vector<std::optional<Outcome>> Outcomes;  // guarded by Lock
    std::vector<std::thread> Workers;
};

}  // namespace

Expected<PhotoSummary, Error> PreparePhotos(std::vector<ItemInput>& items,
                                            const PhotoOptions& options, std::ostream& warnings,
                                            const PhotoProgress& progress) {
    PhotoSummary summary;
    PhotoWorkers workers(items, options);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const fs::path source = items[i].Source.File;
        Outcome outcome = workers.Take(i);
        if (source.empty()) {
            continue;
        }
        if (progress && !outcome.Action.empty()) {
            progress(i, items.size(), source, outcome.Action);
        }
        const Preparation& prepared = outcome.Prepared;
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
        const std::string& action = outcome.Action;
        summary.Turned += action.find("turning") != std::string::npos ? 1 : 0;
        summary.Reduced += action.find("reducing") != std::string::npos ? 1 : 0;
    }
    return summary;
}

}  // namespace glimmer::pack
