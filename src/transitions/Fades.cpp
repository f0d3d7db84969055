// Effects 115 and 116: crossfade and fade to black.
//
// Whole pictures are blended instead of areas revealed. The blend value v runs d, 2d, ... below
// 255, d being 765 div S (at least 1), and each frame composes WorkBuffer from it and shows all
// of it; 255 itself is left to the final paint. A kind is one row: which picture is mixed with
// what at which weight, for the v of the frame.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

// What one frame of a fade draws: top mixed over base (black when there is none) with a weight
// 0..255.
struct Blend {
    const QImage* Base;
    const QImage* Top;
    int Weight;
};

struct FadeRow {
    int Kind;
    Blend (*ForValue)(const TTransThread& thread, int v);
};

constexpr FadeRow FadeRows[] = {
    // "Crossfade": old·(255 - v) / 255 + new·v / 255.
    {1,
     [](const TTransThread& t, int v) {
         return Blend{&t.OldScreen, &t.NewPicture, v};
     }},
    // "Fade To Black": the old picture darkens to black over v = 1..126, then the new picture
    // brightens from black; v = 127 is black.
    {2,
     [](const TTransThread& t, int v) {
         return v <= 126 ? Blend{nullptr, &t.OldScreen, 255 - 2 * v}
                         : Blend{nullptr, &t.NewPicture, std::min(255, 2 * v - 254)};
     }},
};

}  // namespace

void RunFades(TTransThread& thread, int kind) {
    const FadeRow* row = nullptr;
    for (const FadeRow& candidate : FadeRows) {
        if (candidate.Kind == kind) {
            row = &candidate;
        }
    }
    const int d = std::max(765 / thread.TransitionSteps, 1);
    if (!row || d >= 255) {
        return;
    }
    int v = d;
    thread.RunFrames([&] {
        // The pictures are opaque, so the mix needs no alpha preparation.
        const Blend blend = row->ForValue(thread, v);
        BlendPixels(thread.WorkBuffer, blend.Base, *blend.Top, blend.Weight, &thread.Bands);
        thread.SourceRect = thread.DestRect = Rect{0, 0, thread.Width, thread.Height};
        thread.PaintFromWork();
        v += d;
        return FrameOutcome{v < 255};
    });
}

}  // namespace glimmer
