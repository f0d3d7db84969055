// The main image control as a transition paints it, with the F2 wallpaper message kept on top.
// Once the message is written on the picture a transition is heading for, every frame of that
// transition, and its final paint, ends with the message's box copied again from that picture:
// the frames would otherwise paint over it, and the final paint would show the picture as it was
// before the message. GUI thread only, like the image control.
#pragma once

#include <QFont>

#include "gfx/Rect.h"
#include "transitions/TransitionSurface.h"

namespace glimmer {

class ImageControl;

class MessageKeepingSurface final : public TransitionSurface {
public:
    // image must outlive the surface.
    explicit MessageKeepingSurface(ImageControl& image) : Image(image) {}

    // Writes the wallpaper message in font on the stored picture. When a transition is heading
    // for that picture, it is stored without being shown and the transition's frames keep the
    // message on top; otherwise it is shown at once.
    void ShowMessage(const QFont& font, bool transitionHeadingHere);

    // A new item takes the message's place.
    void Forget() { Box = {}; }

    QImage::Format PixelFormat() const override;
    void ReadInto(QImage& snapshot) const override;
    void CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) override;
    void FrameComplete(bool finalPaint) override;

private:
    void PaintBox();

    ImageControl& Image;
    Rect Box;  // in the stored picture's device pixels
};

}  // namespace glimmer
