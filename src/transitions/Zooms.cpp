// Effects 103 to 114: zooms.
//
// The new picture, or a half or a quarter of it, is scaled into a TZoom box that grows from a
// point, an edge or the centre until it covers its place. Scaling happens off screen in
// WorkBuffer; only the box is then copied to the target, one paint per zoom and frame. Every zoom
// runs S steps, so a transition paints S frames.
//
// The zooms are rows of TZoom arguments (X, Y, BoxWidth, BoxHeight, DX, DY, DRight, DBottom, the
// area shown), all per step.
#include <array>

#include "transitions/EffectRegistry.h"
#include "transitions/Pieces.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct ZoomSetup {
    int X0;
    int Y0;
    int BoxWidth;
    int BoxHeight;
    double DX;
    double DY;
    double DRight;
    double DBottom;
    Rect Area;
};

struct ZoomRow {
    int Kind;
    ZoomSetup (*Build)(const Geometry& g);
};

Rect Full(const Geometry& g) {
    return {0, 0, g.W, g.H};
}

// The four quarter zooms of kind 12 grow from the centres of the quarters at the same speeds.
ZoomSetup Quarter(const Geometry& g, int column, int row) {
    const double dx = Q(g.w / 4 / g.s);
    const double dy = Q(g.h / 4 / g.s);
    const int x0 = column * (g.W / 2) + g.W / 4;
    const int y0 = row * (g.H / 2) + g.H / 4;
    return {x0, y0,  0,
            0,  -dx, -dy,
            dx, dy,  {column * g.W2, row * g.H2, column ? g.W : g.W2, row ? g.H : g.H2}};
}

constexpr ZoomRow ZoomRows[] = {
    // "Zoom In": from the centre.
    {1,
     [](const Geometry& g) -> ZoomSetup {
         return {g.W2,
                 g.H2,
                 0,
                 0,
                 Q(-(g.w / 2) / g.s),
                 Q(-(g.h / 2) / g.s),
                 Q(g.w / 2 / g.s),
                 Q(g.h / 2 / g.s),
                 Full(g)};
     }},
    // From the corners.
    {2,
     [](const Geometry& g) -> ZoomSetup {
         return {0, 0, 0, 0, 0, 0, Q(g.w / g.s), Q(g.h / g.s), Full(g)};
     }},
    {3,
     [](const Geometry& g) -> ZoomSetup {
         return {g.W, 0, 0, 0, Q(-g.w / g.s), 0, 0, Q(g.h / g.s), Full(g)};
     }},
    {4,
     [](const Geometry& g) -> ZoomSetup {
         return {0, g.H, 0, 0, 0, Q(-g.h / g.s), Q(g.w / g.s), 0, Full(g)};
     }},
    {5,
     [](const Geometry& g) -> ZoomSetup {
         return {g.W, g.H, 0, 0, Q(-g.w / g.s), Q(-g.h / g.s), 0, 0, Full(g)};
     }},
    // From the edges: the box keeps the full height or width.
    {6,
     [](const Geometry& g) -> ZoomSetup { return {0, 0, 0, g.H, 0, 0, Q(g.w / g.s), 0, Full(g)}; }},
    {7,
     [](const Geometry& g) -> ZoomSetup { return {0, 0, g.W, 0, 0, 0, 0, Q(g.h / g.s), Full(g)}; }},
    {8,
     [](const Geometry& g) -> ZoomSetup {
         return {g.W, 0, 0, g.H, Q(-g.w / g.s), 0, 0, 0, Full(g)};
     }},
    {9,
     [](const Geometry& g) -> ZoomSetup {
         return {0, g.H, g.W, 0, 0, Q(-g.h / g.s), 0, 0, Full(g)};
     }},
    // Doors, each carrying one half of the picture.
    {10,
     [](const Geometry& g) -> ZoomSetup {
         return {0, 0, 0, g.H, 0, 0, Q((g.w / g.s) / 2), 0, {0, 0, g.W2, g.H}};
     }},
    {10,
     [](const Geometry& g) -> ZoomSetup {
         return {g.W, 0, 0, g.H, Q(-(g.w / g.s) / 2), 0, 0, 0, {g.W2, 0, g.W, g.H}};
     }},
    {11,
     [](const Geometry& g) -> ZoomSetup {
         return {0, 0, g.W, 0, 0, 0, 0, Q((g.h / g.s) / 2), {0, 0, g.W, g.H2}};
     }},
    {11,
     [](const Geometry& g) -> ZoomSetup {
         return {0, g.H, g.W, 0, 0, Q(-(g.h / g.s) / 2), 0, 0, {0, g.H2, g.W, g.H}};
     }},
    // "Quattro Zoom In".
    {12, [](const Geometry& g) { return Quarter(g, 0, 0); }},
    {12, [](const Geometry& g) { return Quarter(g, 1, 0); }},
    {12, [](const Geometry& g) { return Quarter(g, 0, 1); }},
    {12, [](const Geometry& g) { return Quarter(g, 1, 1); }},
};

constexpr std::size_t MaxZooms = 4;
static_assert(MostPiecesOfAKind(KindCount(EffectFamily::Zooms), [](int kind) {
                  return PiecesOfKind(ZoomRows, kind);
              }) <= static_cast<int>(MaxZooms));

}  // namespace

void RunZooms(TTransThread& thread, int kind) {
    const Geometry g(thread.Width, thread.Height, thread.TransitionSteps);
    std::array<TZoom, MaxZooms> zooms;
    std::size_t zoomCount = 0;
    for (const ZoomRow& row : ZoomRows) {
        if (row.Kind == kind) {
            const ZoomSetup s = row.Build(g);
            zooms[zoomCount++].Init(s.X0, s.Y0, s.BoxWidth, s.BoxHeight, g.S, s.DX, s.DY, s.DRight,
                                    s.DBottom, s.Area, &thread.NewPicture);
        }
    }
    if (zoomCount == 0) {
        return;
    }

    // StepZooms: one frame. Each box is scaled into WorkBuffer and copied from there unscaled,
    // also in the step that ends the zoom, so its last box is shown.
    thread.RunFrames([&] {
        bool stepsLeft = false;
        for (std::size_t n = 0; n < zoomCount; ++n) {
            TZoom& zoom = zooms[n];
            stepsLeft |= zoom.Step();
            thread.SourceRect = zoom.SourceRect;
            thread.DestRect = zoom.DestRect;
            CopyPixels(thread.WorkBuffer, thread.DestRect, thread.NewPicture, thread.SourceRect,
                       &thread.Bands);
            thread.SourceRect = thread.DestRect;
            thread.PaintFromWork();
        }
        return FrameOutcome{stepsLeft};
    });
}

}  // namespace glimmer
