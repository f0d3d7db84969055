// What the transition engine draws on. The engine never touches a window: it reads the surface
// once for its snapshot and then hands it rectangle copies, one at a time, on the GUI thread. An
// image control's on-screen picture implements it for the screen, MemorySurface for glimmer-fx
// and the tests.
#pragma once

#include <QImage>

#include "gfx/Bitmap.h"

namespace glimmer {

class TransitionSurface {
public:
    TransitionSurface() = default;
    TransitionSurface(const TransitionSurface&) = delete;
    TransitionSurface& operator=(const TransitionSurface&) = delete;

    // The format the engine keeps its pictures in, so that every paint is a plain row copy.
    // Format_RGB32 or Format_ARGB32_Premultiplied.
    virtual QImage::Format PixelFormat() const = 0;

    // GUI thread, from StartTransition: copies the surface's pixels from (0, 0) into snapshot,
    // whose size the engine has chosen; parts beyond the surface are left as they are.
    virtual void ReadInto(QImage& snapshot) const = 0;

    // GUI thread, once per paint hand-over: copies sourceRect of source onto destRect, stretched
    // when the sizes differ. source belongs to the worker and is valid only during the call.
    virtual void CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) = 0;

    // GUI thread, after the last paint of every animation frame and after the final paint:
    // the frame's paints are complete and may reach the display together.
    virtual void FrameComplete(bool finalPaint) = 0;

protected:
    // A surface that goes away while a worker still paints on it is detached from that worker
    // first, which then stops and skips its remaining paints.
    virtual ~TransitionSurface();
};

}  // namespace glimmer
