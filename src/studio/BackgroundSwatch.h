// A miniature of the saver's background as the runtime paints it on the primary screen: the two
// colours in their gradient kind, and the background picture over them in its mode. Painted at
// the screen's size by the runtime's own background code, then reduced to the swatch, so a tiled
// picture shows as many tiles as the screen will. Follows the project's edits.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include "studio/project/Project.h"

namespace glimmer::studio {

class BackgroundSwatch : public QWidget {
    Q_OBJECT

public:
    BackgroundSwatch(Project& project, QWidget* parent = nullptr);

    // The background at the screen's size, as last painted.
    const QImage& Painted() const { return Full; }
    // Why the picture is not shown (it cannot be read), or empty.
    QString PictureError() const { return Error; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Repaint();
    const QImage* BackPicture();

    Project& Owner;
    QImage Full;
    QImage Shown;  // Full reduced to the widget
    // The decoded picture, kept while its file stays the same: a large photo takes a while.
    QString PictureFile;
    QDateTime PictureTime;
    QImage Picture;
    QString Error;
};

}  // namespace glimmer::studio
