// The widget a clip's frames are drawn in: it shows the last frame it was given, scaled to fill
// it, through the same raster path as the slideshow's pictures (no OpenGL). Until it has a frame
// it is black, like the panel around it. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

namespace glimmer {

class VideoScreen final : public QWidget {
public:
    explicit VideoScreen(QWidget* parent = nullptr);

    // Shows picture (shared, not copied: the caller hands over a picture it no longer writes).
    void ShowFrame(const QImage& picture);
    // Back to black.
    void Clear();
    const QImage& Shown() const { return Frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Frame;
};

}  // namespace glimmer
