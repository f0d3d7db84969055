// Effects 96 to 100: random lines, rectangles and ellipses.
//
// The picture is cut into shapes that are revealed in a shuffled order: each frame takes the next
// few shapes, copies the new picture into WorkBuffer through them (only the region's own
// rectangles are touched) and shows the whole buffer. WorkBuffer starts as the old screen.
//
// A kind is one row: the lines are n bands (n = Min(S, H) or Min(S, W)), taken one per frame; the
// cells are the (d + 1) x (d + 1) points of a grid of d cells across, taken m per frame, each a
// cell rectangle or an ellipse two cells wide centred on its grid point (so that the points on
// the picture's edges cover the edges). A frame's shapes are joined row by row (RegionBuilder).
// Both orders are shuffled once, in frame 0: every entry k is swapped with the entry at Random(n),
// n being the whole length.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/Random.h"
#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/Regions.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct ShapeRow {
    int Kind;
    bool Cells;                       // grid points (c, r) rather than lines 0..n-1
    int (*Count)(const Geometry& g);  // lines n, or the grid size d
    int (*PerFrame)(int count);       // shapes taken per frame
    void (*Shape)(RegionBuilder& shapes, const Geometry& g, int count, int c, int r);
};

int OnePerFrame(int) {
    return 1;
}

// A multiple of 4, at least 1.
int Fours(int d) {
    return std::max(1, (d / 4) * 4);
}

constexpr ShapeRow ShapeRows[] = {
    // "Random Horizontal Lines".
    {1, false, [](const Geometry& g) { return std::min(g.S, g.H); }, OnePerFrame,
     [](RegionBuilder& shapes, const Geometry& g, int n, int e, int) {
         shapes.AddRect(0, (e * g.H) / n, g.W, ((e + 1) * g.H) / n);
     }},
    // "Random Vertical Lines".
    {2, false, [](const Geometry& g) { return std::min(g.S, g.W); }, OnePerFrame,
     [](RegionBuilder& shapes, const Geometry& g, int n, int e, int) {
         shapes.AddRect((e * g.W) / n, 0, ((e + 1) * g.W) / n, g.H);
     }},
    // "Random Rectangles": the cells of column d or row d lie outside the picture.
    {3, true, [](const Geometry& g) { return std::min(g.S, g.H / 4); }, Fours,
     [](RegionBuilder& shapes, const Geometry& g, int d, int c, int r) {
         shapes.AddRect((c * g.W) / d, (r * g.H) / d, ((c + 1) * g.W) / d, ((r + 1) * g.H) / d);
     }},
    // "Random Ellipses".
    {4, true, [](const Geometry& g) { return std::min(g.S, g.H / 8); }, Fours,
     [](RegionBuilder& shapes, const Geometry& g, int d, int c, int r) {
         shapes.AddEllipse(((c - 1) * g.W) / d, ((r - 1) * g.H) / d, ((c + 1) * g.W) / d,
                           ((r + 1) * g.H) / d);
     }},
    // "Random Large Ellipses".
    {5, true, [](const Geometry&) { return 10; }, OnePerFrame,
     [](RegionBuilder& shapes, const Geometry& g, int d, int c, int r) {
         shapes.AddEllipse(((c - 1) * g.W) / d, ((r - 1) * g.H) / d, ((c + 1) * g.W) / d,
                           ((r + 1) * g.H) / d);
     }},
};

void Shuffle(std::vector<std::pair<int, int>>& order) {
    const int n = static_cast<int>(order.size());
    for (int k = 0; k < n; ++k) {
        std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(Random(n))]);
    }
}

}  // namespace

void RunRandomShapes(TTransThread& thread, int kind) {
    const Geometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const auto row = std::find_if(std::begin(ShapeRows), std::end(ShapeRows),
                                  [kind](const ShapeRow& r) { return r.Kind == kind; });
    if (row == std::end(ShapeRows)) {
        return;
    }
    // A grid of no cells (a picture a few pixels high) has nothing to reveal before the final
    // paint.
    const int count = row->Count(g);
    if (count < 1) {
        return;
    }
    const int perFrame = row->PerFrame(count);
    // The frame bound S·S·S only guards against endless loops; it is wide for large S.
    const auto frameBound = static_cast<std::int64_t>(g.S) * g.S * g.S;
    const Rect whole{0, 0, g.W, g.H};
    RegionBuilder shapes(whole.ToQRect());
    CopyPixels(thread.WorkBuffer, whole, thread.OldScreen, whole, &thread.Bands);

    std::vector<std::pair<int, int>> order;
    std::size_t remaining = 0;
    std::int64_t i = 0;
    thread.RunFrames([&] {
        if (i == 0) {
            if (row->Cells) {
                for (int r = 0; r <= count; ++r) {
                    for (int c = 0; c <= count; ++c) {
                        order.emplace_back(c, r);
                    }
                }
            } else {
                for (int e = 0; e < count; ++e) {
                    order.emplace_back(e, 0);
                }
            }
            remaining = order.size();
            Shuffle(order);
        }
        for (int taken = 0; taken < perFrame && remaining > 0; ++taken) {
            const auto [c, r] = order[--remaining];
            row->Shape(shapes, g, count, c, r);
        }
        const bool finished = remaining == 0;
        if (finished) {
            order.clear();
        }
        CopyThroughRegion(thread.WorkBuffer, thread.NewPicture, shapes.Take(), &thread.Bands);
        thread.SourceRect = thread.DestRect = whole;
        thread.PaintFromWork();
        ++i;
        return FrameOutcome{!finished && i < frameBound};
    });
}

}  // namespace glimmer
