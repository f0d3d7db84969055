// Effects 1 to 22: slides, doors and jaws.
//
// Every effect is a list of TSlide rows (and, for "Door Open", two TFold bands that reveal the
// new picture behind the opening doors). A row builds one slide, or one slide per i = 1..Count
// for the column and jaw effects, from the picture's geometry; RunSlides builds the rows of its
// kind in table order and steps them all once per frame. Nothing is erased between frames: each
// frame paints over what the previous ones left.
#include <array>

#include "transitions/EffectRegistry.h"
#include "transitions/Pieces.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

// The arguments of one TSlide.
struct SlideSetup {
    Rect Area;
    int X0;
    int Y0;
    double DX;
    double DY;
    int Steps;
    bool FromOld = false;  // carries OldScreen instead of NewPicture
};

struct SlideRow {
    int Kind;
    int Count;  // slides built from the row, with i = 1..Count
    SlideSetup (*Build)(const Geometry& g, int i);
};

// The whole picture moving from (x0, y0) home in S steps.
SlideSetup Whole(const Geometry& g, int x0, int y0, double dx, double dy) {
    return {{0, 0, g.W, g.H}, x0, y0, dx, dy, g.S};
}

// The speed of a piece that crosses size in S steps in direction (-1, 0 or +1), scaled by part.
double Speed(const Geometry& g, int direction, long double size, int part = 1) {
    return direction == 0 ? 0 : Q(direction * size / g.s / part);
}

// Slides 1 to 8: the whole picture comes home from beyond side X (-1 left, +1 right, 0 neither)
// and side Y (-1 top, +1 bottom, 0 neither).
template <int X, int Y>
SlideSetup WholeFrom(const Geometry& g, int) {
    return Whole(g, X * g.W, Y * g.H, Speed(g, -X, g.w), Speed(g, -Y, g.h));
}

// "Close From Corners": quarter (X, Y), 0 or 1 across and down, comes in from its corner.
template <int X, int Y>
SlideSetup QuarterFromCorner(const Geometry& g, int) {
    const Rect quarter{X * g.W2, Y * g.H2, X ? g.W : g.W2, Y ? g.H : g.H2};
    const int awayX = X ? 1 : -1;
    const int awayY = Y ? 1 : -1;
    return {quarter, awayX * g.W2, awayY * g.H2, Speed(g, -awayX, g.w, 2), Speed(g, -awayY, g.h, 2),
            g.S};
}

// Start offset of the i-th of ten staggered slides: a quarter of the travel further out per i.
int Staggered(long double size, int i) {
    return Round(0.75L * size * (i - 1) - size * i);
}

// Steps of the i-th staggered slide, so that all arrive together when S is a multiple of 4.
int StaggeredSteps(const Geometry& g, int i) {
    return g.S + (i - 1) * (g.S / 4);
}

// Column i of ten, 1-based.
int Column(const Geometry& g, int i) {
    return (i * g.W) / 10;
}

int Row(const Geometry& g, int i) {
    return (i * g.H) / 10;
}

constexpr SlideRow SlideRows[] = {
    // Single slides of the whole picture from a side or corner.
    {1, 1, WholeFrom<-1, -1>},
    {2, 1, WholeFrom<1, -1>},
    {3, 1, WholeFrom<1, 1>},
    {4, 1, WholeFrom<-1, 1>},
    {5, 1, WholeFrom<-1, 0>},
    {6, 1, WholeFrom<1, 0>},
    {7, 1, WholeFrom<0, 1>},
    {8, 1, WholeFrom<0, -1>},

    // Doors, corners and two-part slides: area, X0, Y0, DX, DY, steps.
    {9, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, 0, g.W2, g.H}, -g.W2, 0, Q(g.w / g.s / 2), 0, g.S};
     }},
    {9, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{g.W2, 0, g.W, g.H}, g.W2, 0, Q(-g.w / g.s / 2), 0, g.S};
     }},
    {10, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, 0, g.W2, g.H}, Round(g.w / g.s / 2), 0, Q(-g.w / g.s / 2), 0, g.S, true};
     }},
    {10, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{g.W2, 0, g.W, g.H}, Round(-g.w / g.s / 2), 0, Q(g.w / g.s / 2), 0, g.S, true};
     }},
    {11, 1, QuarterFromCorner<0, 0>},
    {11, 1, QuarterFromCorner<1, 0>},
    {11, 1, QuarterFromCorner<0, 1>},
    {11, 1, QuarterFromCorner<1, 1>},
    {12, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, 0, g.W2, g.H2}, -g.W2, 0, Q(g.w / g.s / 2), 0, g.S};
     }},
    {12, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{g.W2, 0, g.W, g.H2}, 0, -g.H2, 0, Q(g.h / g.s / 2), g.S};
     }},
    {12, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, g.H2, g.W2, g.H}, 0, g.H2, 0, Q(-g.h / g.s / 2), g.S};
     }},
    {12, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{g.W2, g.H2, g.W, g.H}, g.W2, 0, Q(-g.w / g.s / 2), 0, g.S};
     }},
    {17, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, 0, g.W2, g.H}, 0, -g.H, 0, Q(g.h / g.s), g.S};
     }},
    {17, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{g.W2, 0, g.W, g.H}, 0, g.H, 0, Q(-g.h / g.s), g.S};
     }},
    {18, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, 0, g.W, g.H2}, -g.W, 0, Q(g.w / g.s), 0, g.S};
     }},
    {18, 1,
     [](const Geometry& g, int) -> SlideSetup {
         return {{0, g.H2, g.W, g.H}, g.W, 0, Q(-g.w / g.s), 0, g.S};
     }},

    // Columns, jaws and blinds, i = 1..Count.
    {13, 5,
     [](const Geometry& g, int i) -> SlideSetup {
         return {
             {Column(g, 2 * i - 2), 0, Column(g, 2 * i - 1), g.H}, 0, -g.H, 0, Q(g.h / g.s), g.S};
     }},
    {13, 5,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{Column(g, 2 * i - 1), 0, Column(g, 2 * i), g.H}, 0, g.H, 0, Q(-g.h / g.s), g.S};
     }},
    {14, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{Column(g, i - 1), 0, Column(g, i), g.H},
                 0,
                 Staggered(g.h, i),
                 0,
                 Q(g.h / g.s),
                 StaggeredSteps(g, i)};
     }},
    {15, 5,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{0, Row(g, 2 * i - 2), g.W, Row(g, 2 * i - 1)}, -g.W, 0, Q(g.w / g.s), 0, g.S};
     }},
    {15, 5,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{0, Row(g, 2 * i - 1), g.W, Row(g, 2 * i)}, g.W, 0, Q(-g.w / g.s), 0, g.S};
     }},
    {16, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{0, Row(g, i - 1), g.W, Row(g, i)},
                 Staggered(g.w, i),
                 0,
                 Q(g.w / g.s),
                 0,
                 StaggeredSteps(g, i)};
     }},
    {19, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{0, Row(g, i - 1), Round(g.w - 0.1L * (i - 1) * g.w), Row(g, i)},
                 Staggered(g.w, i),
                 0,
                 Q(g.w / g.s),
                 0,
                 StaggeredSteps(g, i)};
     }},
    {19, 10,
     [](const Geometry& g, int j) -> SlideSetup {
         return {{Round(0.1L * j * g.w), Row(g, 10 - j), g.W, Row(g, 11 - j)},
                 Round(g.w * j - 0.75L * g.w * (j - 1)),
                 0,
                 Q(-g.w / g.s),
                 0,
                 StaggeredSteps(g, j)};
     }},
    {20, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{Column(g, i - 1), 0, Column(g, i), Round(g.h - 0.1L * (i - 1) * g.h)},
                 0,
                 Staggered(g.h, i),
                 0,
                 Q(g.h / g.s),
                 StaggeredSteps(g, i)};
     }},
    {20, 10,
     [](const Geometry& g, int j) -> SlideSetup {
         return {{Column(g, 10 - j), Round(0.1L * j * g.h) - 1, Column(g, 11 - j), g.H},
                 0,
                 Round(g.h * j - 0.75L * g.h * (j - 1)),
                 0,
                 Q(-g.h / g.s),
                 StaggeredSteps(g, j)};
     }},
    {21, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{Column(g, i - 1), 0, Column(g, i), g.H},
                 -Ceil(g.w / 10),
                 0,
                 Q((g.w / 10) / g.s),
                 0,
                 g.S};
     }},
    {22, 10,
     [](const Geometry& g, int i) -> SlideSetup {
         return {{Column(g, i - 1), 0, Column(g, i), g.H},
                 Ceil(g.w / 10),
                 0,
                 Q((-g.w / 10) / g.s),
                 0,
                 g.S};
     }},
};

// The bands of "Door Open" that follow the inner edges of the doors: X0, Y0, BandWidth,
// BandHeight, Steps, DX, DY.
void InitDoorBands(const Geometry& g, std::array<TFold, 2>& bands) {
    bands[0].Init(g.W2 - 1, 0, Ceil(g.w / g.s / 2), g.H, g.S, Q(g.w / g.s / 2), 0, g.W, g.H);
    bands[1].Init(g.W2 + 1, 0, -Ceil(g.w / g.s / 2), g.H, g.S + 1, Q(-g.w / g.s / 2), 0, g.W, g.H);
}

constexpr int DoorOpen = 10;

constexpr std::size_t MaxSlides = 40;
static_assert(MostPiecesOfAKind(KindCount(EffectFamily::Slides), [](int kind) {
                  return PiecesOfKind(SlideRows, kind);
              }) <= static_cast<int>(MaxSlides));

}  // namespace

void RunSlides(TTransThread& thread, int kind) {
    const Geometry g(thread.Width, thread.Height, thread.TransitionSteps);
    std::array<TSlide, MaxSlides> slides;
    int slideCount = 0;
    for (const SlideRow& row : SlideRows) {
        if (row.Kind != kind) {
            continue;
        }
        for (int i = 1; i <= row.Count; ++i) {
            const SlideSetup s = row.Build(g, i);
            slides[static_cast<std::size_t>(slideCount++)].Init(
                s.X0, s.Y0, s.Steps, s.DX, s.DY, s.Area,
                s.FromOld ? &thread.OldScreen : &thread.NewPicture);
        }
    }
    std::array<TFold, 2> bands;
    const int bandCount = kind == DoorOpen ? 2 : 0;
    if (bandCount > 0) {
        InitDoorBands(g, bands);
    }

    // StepSlides: one frame.
    thread.RunFrames([&] {
        bool stepsLeft = false;
        for (int n = 0; n < slideCount; ++n) {
            TSlide& slide = slides[static_cast<std::size_t>(n)];
            stepsLeft |= slide.Step();
            if (slide.SourceRect.IsZero()) {
                continue;
            }
            thread.SourceRect = slide.SourceRect;
            thread.DestRect = slide.DestRect;
            if (slide.Picture == &thread.OldScreen) {
                thread.PaintFromOld();
            } else {
                thread.PaintFromNew();
            }
        }
        for (int n = 0; n < bandCount; ++n) {
            TFold& band = bands[static_cast<std::size_t>(n)];
            stepsLeft |= band.Step();
            if (band.SourceRect.IsZero()) {
                continue;
            }
            thread.SourceRect = band.SourceRect;
            thread.DestRect = band.DestRect;
            thread.PaintFromNew();
        }
        return FrameOutcome{stepsLeft};
    });
}

}  // namespace glimmer
