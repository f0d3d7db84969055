// The native window an image control presents its on-screen picture through.
//
// The window keeps the picture in its own backing store, so that a paint written into the store
// reaches the display with no further copy in this process: presenting hands the changed area
// to the display server as it is. The store is sized in device pixels; where its pixels cannot
// hold the control's 32-bit picture as they are (another pixel layout, another pixel ratio), the
// control keeps its own picture and draws it into the store when it presents.
//
// GUI thread only. Owned by its window container, which sits inside the image control.
#pragma once

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QWindow>
#include <functional>

namespace glimmer {

class PictureWindow final : public QWindow {
public:
    // exposed runs whenever the window becomes exposed: the display needs the picture again.
    explicit PictureWindow(std::function<void()> exposed);

    // Sizes the store to logicalSize (its pixels are undefined after a change) and returns a
    // 32-bit view of the store's pixels when they match pixelSize, or a null image.
    QImage Resize(QSize logicalSize, QSize pixelSize);

    // Opens the store for writing: waits until the display has read what was last presented.
    // Returns false when the store's pixels moved (the view from Resize is then stale).
    bool BeginWriting();
    // Paints picture's pixelRect onto logicalRect of the store; for a picture that is not the
    // store's own pixels. Only between BeginWriting and Present.
    void Draw(const QImage& picture, const QRect& pixelRect, const QRectF& logicalRect);
    // Closes the store if open and shows the logical region on the display.
    void Present(const QRegion& logical);

protected:
    void exposeEvent(QExposeEvent* event) override;

private:
    QBackingStore Store;
    std::function<void()> Exposed;
    const uchar* StorePixels = nullptr;
    bool Writing = false;
};

}  // namespace glimmer
