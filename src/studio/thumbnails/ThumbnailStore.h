// Thumbnails of the files a project uses: pictures, clips and sounds, made on worker threads and
// kept on disk by the files' contents.
//
// The store owns a thread pool of at most one thread per core. A request is queued in order;
// a worker reads the file's head and tail to name its cache entry (ThumbnailCache.h), and shows
// the cached thumbnail when there is one, else makes it (ThumbnailMaker.h) and writes it to the
// cache. The result goes back to the GUI thread as a queued call, and ready is emitted there, so
// a receiver never sees a worker thread. A worker never touches a widget, and the GUI thread never
// waits for a worker except in the destructor.
//
// The store is made, used and destroyed on one thread (the GUI thread).
#pragma once

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <memory>

namespace glimmer::studio {

struct Thumbnail {
    QImage image;      // upright, fits within the store's size, never larger
    QSize sourceSize;  // upright pixel size of the source picture or clip; empty if unknown
    std::chrono::milliseconds duration{0};  // clips and sounds; 0 for pictures
    QString error;  // non-empty when the file could not be read; image is then a placeholder
};

class ThumbnailWorkshop;

class ThumbnailStore : public QObject {
    Q_OBJECT
public:
    // cacheDirectory is made (owner only) when missing; see ThumbnailCacheDirectory for the
    // user's own. size bounds every thumbnail.
    ThumbnailStore(QString cacheDirectory, QSize size, QObject* parent = nullptr);
    ~ThumbnailStore() override;         // cancels pending work, waits for running tasks
    void request(const QString& path);  // async; emits ready(path, ...) once per request
    // Drops every request made so far: queued ones are never started, and running ones are
    // never answered (a clip that is still opening stops within 100 ms).
    void cancelAll();

signals:
    void ready(const QString& path, const glimmer::studio::Thumbnail& thumbnail);

private:
    // Called on the GUI thread with a worker's result.
    void Deliver(const QString& path, std::uint64_t generation, const Thumbnail& thumbnail);

    // What the workers share: the cache, the size, their decoders and the cancel mark. Shared so
    // that it outlives any task that still holds it.
    std::shared_ptr<ThumbnailWorkshop> Workshop;
    std::uint64_t Generation = 0;  // requests made before the last cancelAll are dropped
    QThreadPool Pool;
};

}  // namespace glimmer::studio

Q_DECLARE_METATYPE(glimmer::studio::Thumbnail)
