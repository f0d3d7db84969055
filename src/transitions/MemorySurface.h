// An in-memory transition surface: a picture that paints write into, for glimmer-fx and tests.
#pragma once

#include <functional>

#include "transitions/TransitionSurface.h"

namespace glimmer {

class MemorySurface final : public TransitionSurface {
public:
    // Starts as picture, kept as Format_RGB32 (or premultiplied ARGB when it has alpha).
    explicit MemorySurface(const QImage& picture);
    ~MemorySurface() override = default;

    const QImage& Picture() const { return Pixels; }

    // Called on the GUI thread after every frame's paints; glimmer-fx and tests hook frames here.
    std::function<void(bool finalPaint)> OnFrameComplete;

    QImage::Format PixelFormat() const override { return Pixels.format(); }
    void ReadInto(QImage& snapshot) const override;
    void CopyRect(const QImage& source, const Rect& sourceRect, const Rect& destRect) override;
    void FrameComplete(bool finalPaint) override;

private:
    QImage Pixels;
};

}  // namespace glimmer
