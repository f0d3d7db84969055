/*
 * Passes each transition surface call through to the image control, and around the wallpaper
 * message keeps a box in the stored picture's device pixels that PaintBox copies from the stored
 * picture back onto the painted frame; ShowMessage sets the box, and FrameComplete repaints it
 * before each frame is completed.
 */
#include "display/MessageKeepingSurface.h"

#include "display/CurrentImageWallpaper.h"
#include "display/ImageControl.h"

namespace glimmer {

void MessageKeepingSurface::ShowMessage(const QFont& font, bool transitionHeadingHere) {
    QImage picture = Image.Picture();
    const QRect box = DrawWallpaperMessage(picture, Image.devicePixelRatioF(), font);
    // An empty box means no message was written, so nothing is stored or shown.
    if (box.isEmpty()) {
        return;
    }
    if (!transitionHeadingHere) {
        Image.SetPicture(picture);
        return;
    }
    Image.SetPicture(picture, false);
    // The box's right and bottom are kept one past its last pixel: a message from x 10 through 109
    // gives 10 and 110.
    Box = {box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    // The message shows at once in a frame that is not final, before the transition's next frame
    // arrives.
    PaintBox();
    Image.FrameComplete(false);
}

QImage::Format MessageKeepingSurface::PixelFormat() const {
    return Image.PixelFormat();
}

void MessageKeepingSurface::ReadInto(QImage& snapshot) const {
    Image.ReadInto(snapshot);
}

void MessageKeepingSurface::CopyRect(const QImage& source, const Rect& sourceRect,
                                     const Rect& destRect) {
    Image.CopyRect(source, sourceRect, destRect);
}

void MessageKeepingSurface::FrameComplete(bool finalPaint) {
    PaintBox();
    Image.FrameComplete(finalPaint);
}

void MessageKeepingSurface::PaintBox() {
    if (!Box.IsEmpty()) {
        Image.CopyRect(Image.Picture(), Box, Box);
    }
}

}  // namespace glimmer
