// Effects 69 and 70: box out and box in.
//
// A centred box keeps the picture's aspect ratio: half-width f, half-height Round(f·H / W). Box
// out grows it by d = W div S (at least 1) per frame from d until it spans the full width, and
// shows the new picture inside it; box in shrinks it from half the width and shows the old
// picture, unscaled, inside it and the new one around it.
#include <QRegion>
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct BoxGeometry : Geometry {
    using Geometry::Geometry;

    double Ratio = Q(h / w);  // q = H / W

    int Step() const { return std::max(W / S, 1); }

    Rect Box(int f) const {
        const int g = Round(f * static_cast<long double>(Ratio));
        return {W2 - f, H2 - g, W2 + f, H2 + g};
    }
};

}  // namespace

void RunBoxOut(TTransThread& thread, int /*kind*/) {
    const BoxGeometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const int d = g.Step();
    int f = d;
    if (f >= g.W2 + d) {
        return;
    }
    thread.RunFrames([&] {
        // The last box reaches past the picture's height; the copy clips it.
        thread.SourceRect = thread.DestRect = g.Box(f);
        thread.PaintFromNew();
        f += d;
        return FrameOutcome{f < g.W2 + d};
    });
}

void RunBoxIn(TTransThread& thread, int /*kind*/) {
    const BoxGeometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const int d = g.Step();
    const Rect whole{0, 0, g.W, g.H};
    const QRegion picture(whole.ToQRect());
    int f = g.W2;
    if (f <= 0) {
        return;
    }
    // WorkBuffer keeps the last frame: the old picture inside the box, the new one around it.
    // It starts as the old picture, and each frame changes only what lies between the last box
    // and its own, which is a thin frame of pixels instead of the whole picture.
    CopyPixels(thread.WorkBuffer, whole, thread.OldScreen, whole, &thread.Bands);
    QRegion oldShown = picture;
    thread.RunFrames([&] {
        const QRegion box = picture.intersected(g.Box(f).ToQRect());
        CopyThroughRegion(thread.WorkBuffer, thread.NewPicture, oldShown.subtracted(box),
                          &thread.Bands);
        CopyThroughRegion(thread.WorkBuffer, thread.OldScreen, box.subtracted(oldShown),
                          &thread.Bands);
        oldShown = box;
        thread.SourceRect = thread.DestRect = whole;
        thread.PaintFromWork();
        f -= d;
        return FrameOutcome{f > 0};
    });
}

}  // namespace glimmer
