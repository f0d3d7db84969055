/*
 * Names each file by a SHA-256 key over a version string, its size, and at most 64 KiB from its
 * head and 64 KiB from its tail. Thumbnails are kept as PNG files named by key and cache size.
 * SizeText and ParseSize write and read the "WxH" text stored in the PNG's text chunks. Find reads
 * an entry back and rejects anything malformed. Keep encodes to memory and writes through
 * WriteFileAtomically with owner-only mode, which needs the folder that Prepare makes.
 */
#include "studio/thumbnails/ThumbnailCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

#include <string_view>

#include "core/AtomicFile.h"

namespace glimmer::studio {

namespace {

// Changes whenever what an entry holds changes, so that old entries are never read as new ones.
constexpr std::string_view KeyVersion = "glimmer thumbnails 1";

// The text-chunk keys Keep writes and Find requires. An entry lacking either is a miss.
constexpr const char* SourceSizeText = "Glimmer-Source-Size";
constexpr const char* DurationText = "Glimmer-Duration-Ms";

QString SizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// "640x480" gives 640 by 480. "640x", "640", and any negative part give nothing, because toInt
// fails on an empty part.
std::optional<QSize> ParseSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool widthOk = false;
    bool heightOk = false;
    const QSize size(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk));
    if (!widthOk || !heightOk || size.width() < 0 || size.height() < 0) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

// A relative XDG_CACHE_HOME is ignored, as the XDG base-directory rules require.
QString ThumbnailCacheDirectory() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.cache");
    }
    return base + QStringLiteral("/Glimmerbox/thumbnails");
}

// Traced for a 100 KiB file (102,400 bytes): head reads all 102,400 bytes, the first 65,536 are
// digested, then the remaining 36,864 from head. Files of up to 128 KiB are digested whole. For a
// 1 MB file, the first 64 KiB of head and then a 64 KiB tail read after seeking are digested.
Expected<QByteArray, Error> ContentKeyOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail("cannot open the file: " + file.errorString().toStdString());
    }
    const qint64 size = file.size();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArrayView(KeyVersion.data(), static_cast<qsizetype>(KeyVersion.size())));
    const QByteArray sizeText = QByteArray::number(size);
    digest.addData(sizeText);
    // The newline ends the size's digits, so a size and a head starting with digits cannot run
    // together into another file's size and head.
    digest.addData(QByteArrayView("\n", 1));
    const QByteArray head = file.read(std::min(size, 2 * ContentKeySpan));
    // A short read, for example a file shrinking while it is read, fails the key rather than
    // digesting fewer bytes.
    if (head.size() != std::min(size, 2 * ContentKeySpan)) {
        return Fail("cannot read the file");
    }
    digest.addData(head.left(static_cast<qsizetype>(std::min(size, ContentKeySpan))));
    if (size > 2 * ContentKeySpan) {
        if (!file.seek(size - ContentKeySpan)) {
            return Fail("cannot read the file");
        }
        const QByteArray tail = file.read(ContentKeySpan);
        if (tail.size() != ContentKeySpan) {
            return Fail("cannot read the file");
        }
        digest.addData(tail);
    } else if (size > ContentKeySpan) {
        digest.addData(head.mid(static_cast<qsizetype>(ContentKeySpan)));
    }
    // 64 lowercase hex characters, which EntryPath puts into the file name as Latin-1.
    return digest.result().toHex();
}

ThumbnailCache::ThumbnailCache(QString directory, QSize size)
    : Directory(std::move(directory)), Size(size) {}

// mkpath also makes missing parents. The permissions are reset even on a folder that already
// existed, but only on the last folder of the path, and their result is not checked.
bool ThumbnailCache::Prepare() const {
    QDir dir(Directory);
    if (!dir.exists() && !QDir().mkpath(Directory)) {
        return false;
    }
    // Thumbnails show private photos: only their owner may list or read them.
    QFile::setPermissions(Directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// A key with a 256x256 cache gives "<folder>/<key>-256x256.png", so caches of different sizes can
// share one folder.
QString ThumbnailCache::EntryPath(const QByteArray& key) const {
    return Directory + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1Char('-') +
           SizeText(Size) + QStringLiteral(".png");
}

// The text chunks are checked before the pixels are decoded, so an entry without valid metadata
// costs no decode.
std::optional<Thumbnail> ThumbnailCache::Find(const QByteArray& key) const {
    QImageReader reader(EntryPath(key), "png");
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const auto sourceSize = ParseSize(reader.text(QLatin1String(SourceSizeText)));
    bool durationOk = false;
    const qint64 duration = reader.text(QLatin1String(DurationText)).toLongLong(&durationOk);
    if (!sourceSize || !durationOk || duration < 0) {
        return std::nullopt;
    }
    Thumbnail thumbnail;
    thumbnail.image = reader.read();
    // A damaged or foreign entry is a miss; its replacement is written over it.
    if (thumbnail.image.isNull() || thumbnail.image.width() > Size.width() ||
        thumbnail.image.height() > Size.height()) {
        return std::nullopt;
    }
    // The PNG reader may return a format other than the one written, and callers get RGB32 as a
    // freshly made thumbnail would be.
    if (thumbnail.image.format() != QImage::Format_RGB32) {
        thumbnail.image = thumbnail.image.convertToFormat(QImage::Format_RGB32);
    }
    thumbnail.sourceSize = *sourceSize;
    thumbnail.duration = std::chrono::milliseconds(duration);
    return thumbnail;
}

void ThumbnailCache::Keep(const QByteArray& key, const Thumbnail& thumbnail) const {
    // Placeholders for unreadable files carry an error and are never kept.
    if (!thumbnail.error.isEmpty() || thumbnail.image.isNull()) {
        return;
    }
    // A local copy, so the text chunks never reach the caller's image.
    QImage image = thumbnail.image;
    image.setText(QLatin1String(SourceSizeText), SizeText(thumbnail.sourceSize));
    image.setText(QLatin1String(DurationText), QString::number(thumbnail.duration.count()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The PNG is encoded in memory first, so a failed encode writes nothing to disk.
    if (!writer.write(image)) {
        return;
    }
    const QByteArray target = QFile::encodeName(EntryPath(key));
    WriteFileAtomically(std::string(target.constData(), static_cast<std::size_t>(target.size())),
                        std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                        0600);
}

}  // namespace glimmer::studio
