// An image control: a widget that shows a picture and is a transition surface.
//
// It owns two 32-bit pictures. The stored picture is what Refresh (and so every full repaint the
// program asks for) restores; the on-screen picture is what the control presents. Transition
// paints write into the on-screen picture on the GUI thread and collect the changed area; when
// a frame's paints are complete the area is presented at once, so a frame reaches the display
// together; a refresh reaches the display from the event loop, as a widget's repaint does, so
// that it goes together with what else changes on the screen in the same turn. The slideshow
// stores the next picture without refreshing, so that the engine's
// snapshot still reads the old one from the screen.
//
// Once the control is on screen, the on-screen picture is the backing store of a native window
// inside it (PictureWindow): a paint is the one copy a frame costs in this process, and
// presenting hands the changed area to the display server from there. Before that, where the
// store cannot hold the picture's pixels as they are, and off X, the control keeps the picture
// itself. Both pictures have the control's device pixels (its size times devicePixelRatioF()).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "transitions/TransitionSurface.h"

namespace glimmer {

class PictureWindow;

class ImageControl final : public QWidget, public TransitionSurface {
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override = default;

    // Stores picture (copied, converted to 32 bits); with refresh, also shows it now.
    void SetPicture(const QImage& picture, bool refresh = true);
    const QImage& Picture() const { return Stored; }

    // Shows the stored picture.
    void Refresh();

    // What the control presents. A copy while it is the window's store: the next paint changes
    // those pixels in place, and a shared picture would leave the store on its first write.
    QImage OnScreen() const { return Direct ? Shown.copy() : Shown; }

    QImage::Format PixelFormat() const override { return QImage::Format_RGB32; }
    void ReadInto(QImage& snapshot) const override;
    void CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) override;
    void FrameComplete(bool finalPaint) override;

protected:
    // Draws the on-screen picture where the control paints as a widget, and for a grab or a
    // render of the widget; on X the picture window covers the control.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize PixelSize() const;
    QRegion ToLogical(const QRegion& pixels) const;
    // Makes the on-screen picture the size of the control, in the window's store when it has one.
    void SizeShown();
    // Before a write into the store's pixels; restores the stored picture if they moved.
    void OpenForWriting();
    void Present(const QRegion& pixels);
    void PresentRefresh();
    void WindowExposed();

    QImage Stored;
    QImage Shown;
    QRegion Changed;
    PictureWindow* Screen = nullptr;  // owned by Container; none where the control paints itself
    QWidget* Container = nullptr;     // a child of this control, over all of it
    bool Adopted = false;             // the window exists and presents Shown
    bool Direct = false;              // Shown is a view of the window's store
    bool RefreshPosted = false;       // a refresh waits for the event loop to present it
    bool OpenPosted = false;          // the store is opened for the next frame from the event loop
};

}  // namespace glimmer
