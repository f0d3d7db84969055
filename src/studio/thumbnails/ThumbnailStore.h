// Thumbnails of a project's files for the items grid.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>

namespace glimmer::studio {

struct Thumbnail {
    QImage image;      // upright, fits within the store's size, never larger
    QSize sourceSize;  // upright pixel size of the source picture or clip; empty if unknown
    std::chrono::milliseconds duration{0};  // clips and sounds; 0 for pictures
    QString error;  // non-empty when the file could not be read; image is then a placeholder
};

class ThumbnailStore : public QObject {
    Q_OBJECT
public:
    ThumbnailStore(QString cacheDirectory, QSize size, QObject* parent = nullptr);
    ~ThumbnailStore() override;         // cancels pending work, waits for running tasks
    void request(const QString& path);  // async; emits ready(path, ...) once per request
    void cancelAll();
signals:
    void ready(const QString& path, const glimmer::studio::Thumbnail& thumbnail);

private:
    QString CacheDirectory;
    QSize Size;
};

}  // namespace glimmer::studio

Q_DECLARE_METATYPE(glimmer::studio::Thumbnail)
