// Effects 65 to 68: line drops.
//
// One TFold band sweeps across the picture and copies the new picture under it; ahead of it the
// single line of the new picture at the band's leading edge is stretched over the whole area not
// yet reached, so the new picture seems pulled across the old one. The band's last step is left
// to the final paint: a frame is painted only while the band has steps left after it, S - 1 in
// all.
//
// A kind is one row: the band's TFold arguments, and the stretched line as the area ahead of the
// band and the line it repeats, both from the band's leading edge p after its step.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct LineDropSetup {
    int X0;
    int Y0;
    int BandWidth;
    int BandHeight;
    double DX;
    double DY;
};

// The area ahead of the band (DestRect) and the line it repeats (SourceRect).
struct StretchedLine {
    Rect Dest;
    Rect Source;
};

struct LineDropRow {
    int Kind;
    bool Horizontal;  // the band moves along x, and p is its X
    LineDropSetup (*Build)(const Geometry& g);
    StretchedLine (*Line)(const Geometry& g, int p);
};

constexpr LineDropRow LineDropRows[] = {
    // "Line Drop From Right": the band moves right, a column is stretched to the right of it.
    {1, true,
     [](const Geometry& g) -> LineDropSetup {
         return {0, 0, Ceil(g.w / g.s), g.H, Q(g.w / g.s), 0};
     },
     [](const Geometry& g, int p) -> StretchedLine {
         return {{p, 0, g.W, g.H}, {p, 0, p + 1, g.H}};
     }},
    // "Line Drop From Left".
    {2, true,
     [](const Geometry& g) -> LineDropSetup {
         return {g.W, 0, -Ceil(g.w / g.s), g.H, Q(-g.w / g.s), 0};
     },
     [](const Geometry& g, int p) -> StretchedLine {
         return {{0, 0, p, g.H}, {p, 0, p + 1, g.H}};
     }},
    // "Line Drop From Bottom": the band moves down, a row is stretched below it.
    {3, false,
     [](const Geometry& g) -> LineDropSetup {
         return {0, 0, g.W, Ceil(g.h / g.s), 0, Q(g.h / g.s)};
     },
     [](const Geometry& g, int p) -> StretchedLine {
         return {{0, p, g.W, g.H}, {0, p, g.W, p + 1}};
     }},
    // "Line Drop From Up".
    {4, false,
     [](const Geometry& g) -> LineDropSetup {
         return {0, g.H, g.W, -Ceil(g.h / g.s), 0, Q(-g.h / g.s)};
     },
     [](const Geometry& g, int p) -> StretchedLine {
         return {{0, 0, g.W, p}, {0, p, g.W, p + 1}};
     }},
};

}  // namespace

void RunLineDrops(TTransThread& thread, int kind) {
    const Geometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const auto row = std::find_if(std::begin(LineDropRows), std::end(LineDropRows),
                                  [kind](const LineDropRow& r) { return r.Kind == kind; });
    if (row == std::end(LineDropRows)) {
        return;
    }
    const LineDropSetup s = row->Build(g);
    TFold band;
    band.Init(s.X0, s.Y0, s.BandWidth, s.BandHeight, g.S, s.DX, s.DY, g.W, g.H);
    thread.RunFrames([&] {
        if (!band.Step()) {
            return FrameOutcome{false, false};
        }
        // The newly reached band, unscaled.
        thread.SourceRect = band.SourceRect;
        thread.DestRect = band.DestRect;
        thread.PaintFromNew();
        // The line at the band's leading edge, which the step has already moved on.
        const int p = Round(static_cast<long double>(row->Horizontal ? band.X : band.Y));
        const StretchedLine line = row->Line(g, p);
        thread.SourceRect = line.Source;
        thread.DestRect = line.Dest;
        thread.PaintFromNew();
        return FrameOutcome{true};
    });
}

}  // namespace glimmer
