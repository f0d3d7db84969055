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

// The axis along which a piece travels.
enum class Axis { X, Y };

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

// "Iris Close": quarter (X, Y) comes in along axis A from its own outer side, half a picture away.
template <int X, int Y, Axis A>
SlideSetup QuarterFromSide(const Geometry& g, int) {
    const Rect quarter{X * g.W2, Y * g.H2, X ? g.W : g.W2, Y ? g.H : g.H2};
    if constexpr (A == Axis::X) {
        const int from = X ? 1 : -1;
        return {quarter, from * g.W2, 0, Speed(g, -from, g.w, 2), 0, g.S};
    } else {
        const int from = Y ? 1 : -1;
        return {quarter, 0, from * g.H2, 0, Speed(g, -from, g.h, 2), g.S};
    }
}

// The left (side -1) or right (side +1) half of the picture.
Rect HalfOnSide(const Geometry& g, int side) {
    return side < 0 ? Rect{0, 0, g.W2, g.H} : Rect{g.W2, 0, g.W, g.H};
}

// "Door Close": half Side of the new picture comes in from its own side, half a picture away.
template <int Side>
SlideSetup DoorClosing(const Geometry& g, int) {
    return {HalfOnSide(g, Side), Side * g.W2, 0, Speed(g, -Side, g.w, 2), 0, g.S};
}

// "Door Open": half Side of the old screen moves out to its own side, from one step inwards.
template <int Side>
SlideSetup DoorOpening(const Geometry& g, int) {
    return {
        HalfOnSide(g, Side), Round(-Side * g.w / g.s / 2), 0, Speed(g, Side, g.w, 2), 0, g.S, true};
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

// The builders below are written for pieces that travel across, along X, in bands of rows. The
// same effect along Y, in bands of columns, runs the builder on the picture turned about its
// diagonal (width and height exchanged) and turns the result back, so each such pair of effects
// is written once.
Geometry Transposed(const Geometry& g) {
    return Geometry(g.H, g.W, g.S);
}

SlideSetup Transposed(const SlideSetup& s) {
    return {{s.Area.Top, s.Area.Left, s.Area.Bottom, s.Area.Right},
            s.Y0,
            s.X0,
            s.DY,
            s.DX,
            s.Steps,
            s.FromOld};
}

template <Axis A, SlideSetup (*AcrossBuild)(const Geometry&, int)>
SlideSetup Along(const Geometry& g, int i) {
    if constexpr (A == Axis::X) {
        return AcrossBuild(g, i);
    } else {
        return Transposed(AcrossBuild(Transposed(g), i));
    }
}

// The rows from top to bottom, full width.
Rect RowBand(const Geometry& g, int top, int bottom) {
    return {0, top, g.W, bottom};
}

// area comes home from a whole width beyond side From (-1 left, +1 right) in S steps.
SlideSetup FromBeyondSide(const Geometry& g, Rect area, int from) {
    return {area, from * g.W, 0, Speed(g, -from, g.w), 0, g.S};
}

// The two-part slides (17, 18): the top half comes from the left (From -1), the bottom half from
// the right.
template <int From>
SlideSetup HalfFromBeyond(const Geometry& g, int) {
    return FromBeyondSide(g, From < 0 ? RowBand(g, 0, g.H2) : RowBand(g, g.H2, g.H), From);
}

// The jaws (13, 15): of the i-th pair of tenths, the first comes from the left (From -1), the
// second from the right.
template <int From>
SlideSetup TenthFromBeyond(const Geometry& g, int i) {
    const int first = From < 0 ? 2 * i - 2 : 2 * i - 1;
    return FromBeyondSide(g, RowBand(g, Row(g, first), Row(g, first + 1)), From);
}

// Falling and sliding columns (14, 16): the i-th tenth from the left, staggered.
SlideSetup StaggeredTenth(const Geometry& g, int i) {
    return {RowBand(g, Row(g, i - 1), Row(g, i)),
            Staggered(g.w, i),
            0,
            Q(g.w / g.s),
            0,
            StaggeredSteps(g, i)};
}

// Sliding columns from two sides (19, 20), a staircase: the i-th tenth comes from the left,
// staggered, a tenth of the width shorter than the one before it...
SlideSetup StairFromLeft(const Geometry& g, int i) {
    return {{0, Row(g, i - 1), Round(g.w - 0.1L * (i - 1) * g.w), Row(g, i)},
            Staggered(g.w, i),
            0,
            Q(g.w / g.s),
            0,
            StaggeredSteps(g, i)};
}

// ...and the steps' other parts, from the bottom up, come from the right. Along Y (effect 20) the
// parts reach one pixel further towards the stairs than along X; kept, since it shows.
template <Axis A>
SlideSetup StairFromRight(const Geometry& g, int j) {
    const int overlap = A == Axis::Y ? 1 : 0;
    return {{Round(0.1L * j * g.w) - overlap, Row(g, 10 - j), g.W, Row(g, 11 - j)},
            Round(g.w * j - 0.75L * g.w * (j - 1)),
            0,
            Q(-g.w / g.s),
            0,
            StaggeredSteps(g, j)};
}

// The blinds (21, 22): every tenth of the columns comes a tenth of the width from side From (-1
// left, +1 right).
template <int From>
SlideSetup ColumnsShifted(const Geometry& g, int i) {
    return {{Column(g, i - 1), 0, Column(g, i), g.H},
            From * Ceil(g.w / 10),
            0,
            Q((-From * g.w / 10) / g.s),
            0,
            g.S};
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

    // Doors, corners and two-part slides.
    {9, 1, DoorClosing<-1>},
    {9, 1, DoorClosing<1>},
    {10, 1, DoorOpening<-1>},
    {10, 1, DoorOpening<1>},
    {11, 1, QuarterFromCorner<0, 0>},
    {11, 1, QuarterFromCorner<1, 0>},
    {11, 1, QuarterFromCorner<0, 1>},
    {11, 1, QuarterFromCorner<1, 1>},
    {12, 1, QuarterFromSide<0, 0, Axis::X>},
    {12, 1, QuarterFromSide<1, 0, Axis::Y>},
    {12, 1, QuarterFromSide<0, 1, Axis::Y>},
    {12, 1, QuarterFromSide<1, 1, Axis::X>},
    {17, 1, Along<Axis::Y, HalfFromBeyond<-1>>},
    {17, 1, Along<Axis::Y, HalfFromBeyond<1>>},
    {18, 1, Along<Axis::X, HalfFromBeyond<-1>>},
    {18, 1, Along<Axis::X, HalfFromBeyond<1>>},

    // Columns, jaws and blinds, i = 1..Count.
    {13, 5, Along<Axis::Y, TenthFromBeyond<-1>>},
    {13, 5, Along<Axis::Y, TenthFromBeyond<1>>},
    {14, 10, Along<Axis::Y, StaggeredTenth>},
    {15, 5, Along<Axis::X, TenthFromBeyond<-1>>},
    {15, 5, Along<Axis::X, TenthFromBeyond<1>>},
    {16, 10, Along<Axis::X, StaggeredTenth>},
    {19, 10, Along<Axis::X, StairFromLeft>},
    {19, 10, Along<Axis::X, StairFromRight<Axis::X>>},
    {20, 10, Along<Axis::Y, StairFromLeft>},
    {20, 10, Along<Axis::Y, StairFromRight<Axis::Y>>},
    {21, 10, ColumnsShifted<-1>},
    {22, 10, ColumnsShifted<1>},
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
