// The thumbnails kept on disk, named by the contents of the files they show, so that a file
// renamed, moved or copied keeps its thumbnail and a changed file gets a new one.
//
// A file's key is a SHA-256 digest of its size, its first 64 KiB and its last 64 KiB, not of
// the whole file. A folder of 1,000 camera photos holds about 5 GB: digesting all of it would
// take about a minute on a two-core machine, every time the folder is opened, where heads and
// tails take a fraction of a second. What the key still sees: any edit of the metadata (the
// head holds the EXIF block), any change of the picture (an encoder writes new scan data,
// which changes the tail and nearly always the size), a cut or appended clip. What it misses:
// bytes overwritten in place in the middle of a file, without changing its length; such a file
// keeps its old thumbnail until the cache is cleared.
//
// An entry is a PNG named <key>-<width>x<height>.png (the store's size), with the source's size
// and length in its text chunks. Entries are written under a temporary name and renamed, so a
// reader never sees half of one, and two workers writing the same entry leave a whole one.
// Thumbnails of files that could not be read are not kept: the next request tries again.
//
// Thread-safe: the cache holds no state beyond its folder and size.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

#include "core/Expected.h"
#include "studio/thumbnails/ThumbnailStore.h"

namespace glimmer::studio {

// The user's thumbnail folder: $XDG_CACHE_HOME/Glimmerbox/thumbnails (~/.cache/... without it).
QString ThumbnailCacheDirectory();

// The bytes of a file's head and of its tail that its key reads.
inline constexpr qint64 ContentKeySpan = 64 * 1024;

// The hex digest that names a file's thumbnails, read from the file now.
Expected<QByteArray, Error> ContentKeyOf(const QString& path);

class ThumbnailCache {
public:
    ThumbnailCache(QString directory, QSize size);

    // Makes the folder (owner only) if it is missing; false when it cannot be made.
    bool Prepare() const;

    // The kept thumbnail for key, if there is a whole one of this cache's size.
    std::optional<Thumbnail> Find(const QByteArray& key) const;

    // Keeps thumbnail under key. A cache that cannot be written only costs time later.
    void Keep(const QByteArray& key, const Thumbnail& thumbnail) const;

    QString EntryPath(const QByteArray& key) const;

private:
    QString Directory;
    QSize Size;
};

}  // namespace glimmer::studio
