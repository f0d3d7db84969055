// Effects 101 and 102: sweeps from inside out and from outside in.
//
// A block of Ceil(W / 8) x Ceil(H / 8) pixels moves clockwise (right, down, left, up) along a
// rectangular spiral, and every frame copies the new picture under it straight to the target.
// Each turn moves the bound of the side just travelled by one block, outward or inward, so that
// consecutive laps lie side by side. The speed, Ceil(H / (S / 4)) pixels per frame, comes from
// the height and serves both directions; a step longer than the block leaves gaps, which the
// final paint shows.
//
// A kind is one row: its start position and bounds and which way the bounds move.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct SpiralBounds {
    int Left;
    int Top;
    int Right;
    int Bottom;
};

// Where the block starts and the bounds it turns at.
struct SpiralStart {
    int X;
    int Y;
    SpiralBounds Bounds;
};

struct SpiralRow {
    int Kind;
    int Growth;  // +1: the bounds move outward by a block per turn; -1: inward
    SpiralStart (*Start)(const Geometry& g, int bw, int bh);
    // Whether the spiral is done after a move.
    bool (*Finished)(int x, int y, const SpiralBounds& b);
};

constexpr SpiralRow SpiralRows[] = {
    // "Sweep From Inside Out": from the block whose bottom-right corner is the centre, until the
    // block reaches the top-left corner.
    {1, +1,
     [](const Geometry& g, int bw, int bh) -> SpiralStart {
         return {g.W2 - bw, g.H2 - bh, {g.W2 - bw, g.H2 - bh, g.W2, g.H2}};
     },
     [](int x, int y, const SpiralBounds&) { return x <= 0 && y <= 0; }},
    // "Sweep From Outside In": from the top-left corner until the bounds cross. The block starts
    // in the corner itself; the left and top bounds lie one pixel outside the picture.
    {2, -1,
     [](const Geometry& g, int bw, int bh) -> SpiralStart {
         return {0, 0, {-1, -1, g.W - bw + 1, g.H - bh + 1}};
     },
     [](int, int, const SpiralBounds& b) { return b.Right < b.Left || b.Bottom < b.Top; }},
};

}  // namespace

void RunSpiralSweeps(TTransThread& thread, int kind) {
    const Geometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const auto row = std::find_if(std::begin(SpiralRows), std::end(SpiralRows),
                                  [kind](const SpiralRow& r) { return r.Kind == kind; });
    if (row == std::end(SpiralRows)) {
        return;
    }
    const int bw = Ceil(g.w / 8);
    const int bh = Ceil(g.h / 8);
    const SpiralStart start = row->Start(g, bw, bh);
    SpiralBounds b = start.Bounds;
    int x = start.X;
    int y = start.Y;
    int dx = Ceil(g.h / (g.s / 4));
    int dy = 0;
    int i = 0;
    const int grow = row->Growth;
    thread.RunFrames([&] {
        thread.SourceRect = thread.DestRect =
            Rect{std::max(x, 0), std::max(y, 0), std::min(x + bw, g.W), std::min(y + bh, g.H)};
        thread.PaintFromNew();

        x += dx;
        y += dy;
        if (dx > 0 && x >= b.Right) {
            b.Top -= grow * bh;
            x = b.Right;
            dy = dx;
            dx = 0;
        } else if (dy > 0 && y >= b.Bottom) {
            b.Right += grow * bw;
            y = b.Bottom;
            dx = -dy;
            dy = 0;
        } else if (dx < 0 && x <= b.Left) {
            b.Bottom += grow * bh;
            x = b.Left;
            dy = dx;
            dx = 0;
        } else if (dy < 0 && y <= b.Top) {
            b.Left -= grow * bw;
            y = b.Top;
            dx = -dy;
            dy = 0;
        }
        ++i;
        return FrameOutcome{!row->Finished(x, y, b) && i <= 4 * g.S};
    });
}

}  // namespace glimmer
