// A plain stand-in: each picture read on the GUI thread when the event loop comes back to it,
// no disk cache. The grid depends on the interface alone.
#include "studio/thumbnails/ThumbnailStore.h"

#include <QImageReader>
#include <QMetaObject>

namespace glimmer::studio {

ThumbnailStore::ThumbnailStore(QString cacheDirectory, QSize size, QObject* parent)
    : QObject(parent), CacheDirectory(std::move(cacheDirectory)), Size(size) {
    qRegisterMetaType<Thumbnail>();
}

ThumbnailStore::~ThumbnailStore() = default;

void ThumbnailStore::request(const QString& path) {
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            Thumbnail thumbnail;
            QImage image = reader.read();
            if (image.isNull()) {
                thumbnail.error = reader.errorString();
                image = QImage(Size, QImage::Format_RGB32);
                image.fill(Qt::darkGray);
            } else {
                thumbnail.sourceSize = image.size();
                if (image.width() > Size.width() || image.height() > Size.height()) {
                    image = image.scaled(Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                }
            }
            thumbnail.image = image;
            emit ready(path, thumbnail);
        },
        Qt::QueuedConnection);
}

void ThumbnailStore::cancelAll() {}

}  // namespace glimmer::studio
