// Effects 69 and 70: box out and box in.
//
// A centred box keeps the picture's aspect ratio: half-width f, half-height Round(f·H / W). Box
// out grows it by d = W div S (at least 1) per frame from d until it spans the full width, and
// shows the new picture inside it; box in shrinks it from half the width and shows the old
// picture, unscaled, inside it and the new one around it.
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
    int f = g.W2;
    if (f <= 0) {
        return;
    }
    thread.RunFrames([&] {
        const Rect box = g.Box(f);
        CopyPixels(thread.WorkBuffer, whole, thread.NewPicture, whole);
        CopyPixels(thread.WorkBuffer, box, thread.OldScreen, box);
        thread.SourceRect = thread.DestRect = whole;
        thread.PaintFromWork();
        f -= d;
        return FrameOutcome{f > 0};
    });
}

}  // namespace glimmer
