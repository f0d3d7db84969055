#include "studio/thumbnails/ThumbnailStore.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

#include "studio/thumbnails/ThumbnailCache.h"
#include "studio/thumbnails/ThumbnailMaker.h"

namespace glimmer::studio {

// The part of the store that its tasks use on the worker threads.
class ThumbnailWorkshop {
public:
    ThumbnailWorkshop(QString cacheDirectory, QSize size)
        : Cache(std::move(cacheDirectory), size), Size(size) {
        Cache.Prepare();
    }

    // Whether requests of generation were cancelled since they were made.
    bool Cancelled(std::uint64_t generation) const {
        return generation < CancelledBelow.load(std::memory_order_relaxed);
    }

    void CancelBelow(std::uint64_t generation) {
        CancelledBelow.store(generation, std::memory_order_relaxed);
    }

    // The cached thumbnail of path when the cache holds one for its contents, else a new one,
    // then kept. Worker threads.
    Thumbnail Make(const QString& path, std::uint64_t generation) {
        const auto key = ContentKeyOf(path);
        if (!key) {
            return ErrorThumbnail(Size, QString::fromStdString(key.Error().Detail));
        }
        if (auto cached = Cache.Find(*key)) {
            return std::move(*cached);
        }
        auto workspace = TakeWorkspace();
        Thumbnail thumbnail = MakeThumbnail(path, Size, *workspace,
                                            [this, generation] { return Cancelled(generation); });
        ReturnWorkspace(std::move(workspace));
        if (!Cancelled(generation)) {
            Cache.Keep(*key, thumbnail);
        }
        return thumbnail;
    }

private:
    std::unique_ptr<ThumbnailWorkspace> TakeWorkspace() {
        const std::lock_guard lock(IdleMutex);
        if (Idle.empty()) {
            return std::make_unique<ThumbnailWorkspace>();
        }
        auto workspace = std::move(Idle.back());
        Idle.pop_back();
        return workspace;
    }

    void ReturnWorkspace(std::unique_ptr<ThumbnailWorkspace> workspace) {
        const std::lock_guard lock(IdleMutex);
        Idle.push_back(std::move(workspace));
    }

    const ThumbnailCache Cache;
    const QSize Size;
    std::atomic<std::uint64_t> CancelledBelow{0};
    std::mutex IdleMutex;
    // At most one per pool thread: a task takes one for its decode and gives it back.
    std::vector<std::unique_ptr<ThumbnailWorkspace>> Idle;
};

ThumbnailStore::ThumbnailStore(QString cacheDirectory, QSize size, QObject* parent)
    : QObject(parent),
      Workshop(std::make_shared<ThumbnailWorkshop>(std::move(cacheDirectory),
                                                   size.expandedTo(QSize(1, 1)))) {
    qRegisterMetaType<Thumbnail>();
    Pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailStore::~ThumbnailStore() {
    cancelAll();
    Pool.waitForDone();
}

void ThumbnailStore::request(const QString& path) {
    const std::uint64_t generation = Generation;
    Pool.start([this, workshop = Workshop, path, generation] {
        if (workshop->Cancelled(generation)) {
            return;
        }
        Thumbnail thumbnail = workshop->Make(path, generation);
        if (workshop->Cancelled(generation)) {
            return;
        }
        // The destructor waits for this task, so the store is still there to post to; a call
        // still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, path, generation, thumbnail = std::move(thumbnail)] {
                Deliver(path, generation, thumbnail);
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailStore::cancelAll() {
    Pool.clear();
    ++Generation;
    Workshop->CancelBelow(Generation);
}

void ThumbnailStore::Deliver(const QString& path, std::uint64_t generation,
                             const Thumbnail& thumbnail) {
    if (generation != Generation) {
        return;
    }
    emit ready(path, thumbnail);
}

}  // namespace glimmer::studio
