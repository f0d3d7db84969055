// An image control: a widget that shows a picture and is a transition surface.
//
// It owns two 32-bit pictures. The stored picture is what Refresh (and so every full repaint the
// program asks for) restores; the on-screen picture is what the widget presents. Transition
// paints write into the on-screen picture on the GUI thread and collect the changed area; when
// a frame's paints are complete the area is scheduled for repainting at once, so a frame reaches
// the display together. The slideshow stores the next picture without refreshing, so that the
// engine's snapshot still reads the old one from the screen. Both pictures have the widget's
// device pixels (its size times devicePixelRatioF()).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "transitions/TransitionSurface.h"

namespace glimmer {

class ImageControl final : public QWidget, public TransitionSurface {
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override = default;

    // Stores picture (copied, converted to 32 bits); with refresh, also shows it now.
    void SetPicture(const QImage& picture, bool refresh = true);
    const QImage& Picture() const { return Stored; }

    // Shows the stored picture.
    void Refresh();

    // What the widget presents.
    const QImage& OnScreen() const { return Shown; }

    QImage::Format PixelFormat() const override { return QImage::Format_RGB32; }
    void ReadInto(QImage& snapshot) const override;
    void CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) override;
    void FrameComplete(bool finalPaint) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage Stored;
    QImage Shown;
    QRegion Changed;
};

}  // namespace glimmer
