// Effects 77 to 95: diagonals, propellers, clocks and diamonds.
//
// Every frame i = 0..S builds a region of triangles, copies the new picture into WorkBuffer
// through it (only the region's own rectangles are touched) and shows the whole buffer.
// WorkBuffer starts as the old screen and is never reset, so a triangle only has to cover what
// changes in its frame. Frame 0 has triangles of no area and changes nothing.
//
// A kind is a list of rows, each one triangle (or Count triangles, n = 0..Count-1) of frame i,
// joined into one region (row by row, see RegionBuilder); a row with a condition takes part only
// in the frames where it holds.
// The lengths of frame i: a = Ceil(i·W / S), b = Ceil(i·H / S), a2 and b2 the same for 2·i, and
// u = Ceil(i·(W + H) / S), the path of the quarter clocks' hand along the two far edges.
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/Regions.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct Frame : Geometry {
    Frame(int width, int height, int steps, int frame)
        : Geometry(width, height, steps),
          i(frame),
          A(Ceil(i * w / s)),
          B(Ceil(i * h / s)),
          A2(Ceil(2 * i * w / s)),
          B2(Ceil(2 * i * h / s)),
          U(Ceil(i * (w + h) / s)),
          UBefore(Ceil((i - 1) * (w + h) / s)) {}

    int i;
    int A;
    int B;
    int A2;
    int B2;
    int U;
    int UBefore;  // u(i - 1)

    // Ceil((i - quarter·S / 4)·4·length / S): how far a clock hand has run along its edge.
    int Hand(int quarter, int length) const { return Ceil((i - quarter * s / 4) * 4 * length / s); }
    // Ceil(i·(W + H) / S - length): how far the quarter clock's hand has run along the second
    // edge, after the first edge of length.
    int Beyond(int length) const { return Ceil(i * (w + h) / s - length); }
    // Which quarter of the clock frame i is in, 0..3, by real comparisons with S/4, S/2, 3·S/4.
    int ClockQuarter() const {
        if (i <= s / 4) {
            return 0;
        }
        if (i <= s / 2) {
            return 1;
        }
        return i <= 3 * s / 4 ? 2 : 3;
    }
};

struct Point {
    int X;
    int Y;
};

struct Triangle {
    Point P1;
    Point P2;
    Point P3;
};

struct TriangleRow {
    int Kind;
    int Count;
    bool (*When)(const Frame& f);  // null: every frame
    Triangle (*Build)(const Frame& f, int n);
};

// Point (u, v) measured from corner (X, Y) into the picture: X and Y are 0 for the left or top
// edge, 1 for the right or bottom one. A shape written from one corner is drawn from any other
// by naming that corner, so the mirrored shapes of a kind are written once.
template <int X, int Y>
Point FromCorner(const Frame& f, int u, int v) {
    return {X ? f.W - u : u, Y ? f.H - v : v};
}

// The right triangle in corner (X, Y) with legs of across along the horizontal edge and down
// along the vertical one.
template <int X, int Y>
Triangle CornerTriangle(const Frame& f, int across, int down) {
    return {FromCorner<X, Y>(f, 0, 0), FromCorner<X, Y>(f, 0, down),
            FromCorner<X, Y>(f, across, 0)};
}

// The diagonal unfolds (kinds 1-4): legs grow to twice the picture's size.
template <int X, int Y>
Triangle UnfoldFromCorner(const Frame& f, int) {
    return CornerTriangle<X, Y>(f, f.A2, f.B2);
}

// "Diamond In" and the unfolds from two corners (kinds 16, 18, 19): legs grow to the picture's
// size.
template <int X, int Y>
Triangle CornerCut(const Frame& f, int) {
    return CornerTriangle<X, Y>(f, f.A, f.B);
}

// "Diamond Out": the quarter of a diamond about the centre that points to corner (X, Y).
template <int X, int Y>
Triangle DiamondQuarter(const Frame& f, int) {
    const int towardsX = X ? 1 : -1;
    const int towardsY = Y ? 1 : -1;
    return {{f.W2, f.H2}, {f.W2, f.H2 + towardsY * f.B}, {f.W2 + towardsX * f.A, f.H2}};
}

// "Window Washer": a wiper from the left edge, and the same from the right edge.
template <int X, int Y>
Triangle Wiper(const Frame& f, int) {
    return {FromCorner<X, Y>(f, 0, 0), FromCorner<X, Y>(f, 0, f.H),
            FromCorner<X, Y>(f, f.A, f.H - f.B)};
}

// The propellers and clocks: a hand from the centre whose end runs along the picture's edges,
// leaving each corner along the edge that the turn gives.
enum class Turn { Clockwise, CounterClockwise };

struct EdgeStart {
    int X;  // the corner, as in FromCorner
    int Y;
    bool Horizontal;  // along the top or bottom edge, else along a side
};

// The corners in the order a hand turning that way passes them, from the top-left one.
constexpr EdgeStart Walks[2][4] = {
    {{0, 0, true}, {1, 0, false}, {1, 1, true}, {0, 1, false}},  // clockwise
    {{0, 0, false}, {0, 1, true}, {1, 1, false}, {1, 0, true}},  // counter-clockwise
};

// The triangle of the Q-th corner of turn T's walk, the centre, and the point run along the edge
// that leaves that corner.
template <Turn T, int Q>
Triangle Blade(const Frame& f, int run) {
    constexpr EdgeStart start = Walks[static_cast<int>(T)][Q];
    const Point end = start.Horizontal ? FromCorner<start.X, start.Y>(f, run, 0)
                                       : FromCorner<start.X, start.Y>(f, 0, run);
    return {FromCorner<start.X, start.Y>(f, 0, 0), {f.W2, f.H2}, end};
}

// The propellers: four blades, their ends a / b along the edges.
template <Turn T, int Q>
Triangle PropellerBlade(const Frame& f, int) {
    constexpr bool horizontal = Walks[static_cast<int>(T)][Q].Horizontal;
    return Blade<T, Q>(f, horizontal ? f.A : f.B);
}

// The clocks: one hand, along the edge of quarter Q while the frame is in that quarter.
template <int Q>
bool InQuarter(const Frame& f) {
    return f.ClockQuarter() == Q;
}

template <Turn T, int Q>
Triangle ClockHand(const Frame& f, int) {
    constexpr bool horizontal = Walks[static_cast<int>(T)][Q].Horizontal;
    return Blade<T, Q>(f, f.Hand(Q, horizontal ? f.W : f.H));
}

// The quarter clocks (kinds 12-15): a hand about corner (X, Y) whose end runs along the far edge
// of length First, then along the other far edge. Written for the hand that runs first along the
// far horizontal edge, with p measured along the horizontal edges and q along the sides, both
// from the corner into the picture; Swapped runs it first along the far side, with p and q and
// the two edges exchanged. While the end passes the far corner the whole half-picture
// triangle up to that corner is added, so no sliver at the corner stays uncovered.
template <int X, int Y, bool Swapped>
struct QuarterClock {
    static Point At(const Frame& f, int p, int q) {
        return Swapped ? FromCorner<X, Y>(f, q, p) : FromCorner<X, Y>(f, p, q);
    }
    static int First(const Frame& f) { return Swapped ? f.H : f.W; }
    static int Second(const Frame& f) { return Swapped ? f.W : f.H; }

    static bool AlongFirst(const Frame& f) { return f.U <= First(f); }
    static bool PassingCorner(const Frame& f) { return f.U > First(f) && f.UBefore <= First(f); }
    static bool AlongSecond(const Frame& f) { return f.U > First(f) && f.UBefore > First(f); }

    static Triangle RunFirst(const Frame& f, int) {
        return {At(f, 0, Second(f)), At(f, 0, 0), At(f, f.U, Second(f))};
    }
    static Triangle HalfPicture(const Frame& f, int) {
        return {At(f, 0, Second(f)), At(f, 0, 0), At(f, First(f), Second(f))};
    }
    static Triangle RunSecond(const Frame& f, int) {
        return {At(f, First(f), Second(f)), At(f, 0, 0),
                At(f, First(f), Second(f) - f.Beyond(First(f)))};
    }
};

// The 7 x 7 grid of kind 11: triangles with legs of i·W / n / 3 and i·H / n / 3 at the grid
// points (j·W div 6, k·H div 6); the one at (0, 0) is the corner triangle.
int GridCells(const Frame& f) {
    return Ceil(f.s / 2);
}
Triangle GridTriangle(const Frame& f, int n) {
    const int cells = GridCells(f);
    const int lv = Ceil(f.i * f.h / cells / 3);
    const int lh = Ceil(f.i * f.w / cells / 3);
    const int x0 = ((n / 7) * f.W) / 6;
    const int y0 = ((n % 7) * f.H) / 6;
    return {{x0, y0}, {x0, y0 + lv}, {x0 + lh, y0}};
}

// Chaos star: the offsets scale with the other axis, and both vertical coordinates are measured
// from the horizontal centre; the triangles jump one radian per frame.
Triangle StarTriangle(const Frame& f, int) {
    const long double t = f.i;
    auto point = [&](long double angle) {
        return Point{f.W2 + Round(std::cos(angle) * f.i * f.h / f.s),
                     f.W2 + Round(std::sin(angle) * f.i * f.w / f.s)};
    };
    return {{f.W2, f.H2}, point(t), point(t + std::numbers::pi_v<long double> / 2)};
}

// The quarter clocks about the bottom-left corner (kinds 12, 13) and the top-right one (14, 15).
using ToBottomRight = QuarterClock<0, 1, false>;
using ToTopLeftFromBottomLeft = QuarterClock<0, 1, true>;
using ToTopLeftFromTopRight = QuarterClock<1, 0, false>;
using ToBottomLeft = QuarterClock<1, 0, true>;

constexpr TriangleRow TriangleRows[] = {
    // Diagonal unfolds from one corner.
    {1, 1, nullptr, UnfoldFromCorner<0, 0>},
    {2, 1, nullptr, UnfoldFromCorner<1, 0>},
    {3, 1, nullptr, UnfoldFromCorner<1, 1>},
    {4, 1, nullptr, UnfoldFromCorner<0, 1>},

    // Propellers: a corner, the centre and a point running along an edge from that corner.
    {5, 1, nullptr, PropellerBlade<Turn::Clockwise, 0>},
    {5, 1, nullptr, PropellerBlade<Turn::Clockwise, 1>},
    {5, 1, nullptr, PropellerBlade<Turn::Clockwise, 2>},
    {5, 1, nullptr, PropellerBlade<Turn::Clockwise, 3>},
    {6, 1, nullptr, PropellerBlade<Turn::CounterClockwise, 0>},
    {6, 1, nullptr, PropellerBlade<Turn::CounterClockwise, 1>},
    {6, 1, nullptr, PropellerBlade<Turn::CounterClockwise, 2>},
    {6, 1, nullptr, PropellerBlade<Turn::CounterClockwise, 3>},

    // "Clock": the hand turns about the centre from the top-left corner, clockwise.
    {7, 1, InQuarter<0>, ClockHand<Turn::Clockwise, 0>},
    {7, 1, InQuarter<1>, ClockHand<Turn::Clockwise, 1>},
    {7, 1, InQuarter<2>, ClockHand<Turn::Clockwise, 2>},
    {7, 1, InQuarter<3>, ClockHand<Turn::Clockwise, 3>},
    // "Clock Counter-Clockwise": down the left edge first.
    {8, 1, InQuarter<0>, ClockHand<Turn::CounterClockwise, 0>},
    {8, 1, InQuarter<1>, ClockHand<Turn::CounterClockwise, 1>},
    {8, 1, InQuarter<2>, ClockHand<Turn::CounterClockwise, 2>},
    {8, 1, InQuarter<3>, ClockHand<Turn::CounterClockwise, 3>},

    // "Chaos Star".
    {9, 1, nullptr, StarTriangle},

    // "Window Washer".
    {10, 1, nullptr, Wiper<0, 0>},
    {10, 1, nullptr, Wiper<1, 1>},

    // "Triangles": the grid, see GridTriangle.
    {11, 49, nullptr, GridTriangle},

    // Quarter clocks.
    {12, 1, ToBottomRight::AlongFirst, ToBottomRight::RunFirst},
    {12, 1, ToBottomRight::PassingCorner, ToBottomRight::HalfPicture},
    {12, 1, ToBottomRight::AlongSecond, ToBottomRight::RunSecond},
    {13, 1, ToTopLeftFromBottomLeft::AlongFirst, ToTopLeftFromBottomLeft::RunFirst},
    {13, 1, ToTopLeftFromBottomLeft::PassingCorner, ToTopLeftFromBottomLeft::HalfPicture},
    {13, 1, ToTopLeftFromBottomLeft::AlongSecond, ToTopLeftFromBottomLeft::RunSecond},
    {14, 1, ToTopLeftFromTopRight::AlongFirst, ToTopLeftFromTopRight::RunFirst},
    {14, 1, ToTopLeftFromTopRight::PassingCorner, ToTopLeftFromTopRight::HalfPicture},
    {14, 1, ToTopLeftFromTopRight::AlongSecond, ToTopLeftFromTopRight::RunSecond},
    {15, 1, ToBottomLeft::AlongFirst, ToBottomLeft::RunFirst},
    {15, 1, ToBottomLeft::PassingCorner, ToBottomLeft::HalfPicture},
    {15, 1, ToBottomLeft::AlongSecond, ToBottomLeft::RunSecond},

    // "Diamond In": four corner triangles closing in on the centre.
    {16, 1, nullptr, CornerCut<0, 0>},
    {16, 1, nullptr, CornerCut<1, 0>},
    {16, 1, nullptr, CornerCut<1, 1>},
    {16, 1, nullptr, CornerCut<0, 1>},
    // "Diamond Out": four quarters of a diamond about the centre.
    {17, 1, nullptr, DiamondQuarter<0, 0>},
    {17, 1, nullptr, DiamondQuarter<1, 0>},
    {17, 1, nullptr, DiamondQuarter<1, 1>},
    {17, 1, nullptr, DiamondQuarter<0, 1>},
    // Diagonal unfolds from two opposite corners.
    {18, 1, nullptr, CornerCut<0, 0>},
    {18, 1, nullptr, CornerCut<1, 1>},
    {19, 1, nullptr, CornerCut<1, 0>},
    {19, 1, nullptr, CornerCut<0, 1>},
};

}  // namespace

void RunTriangleWipes(TTransThread& thread, int kind) {
    const int steps = thread.TransitionSteps;
    const Rect whole{0, 0, thread.Width, thread.Height};
    CopyPixels(thread.WorkBuffer, whole, thread.OldScreen, whole, &thread.Bands);
    RegionBuilder shapes(whole.ToQRect());
    int i = 0;
    thread.RunFrames([&] {
        // "Triangles" has grown its grid at i = n; one more frame with the counter S + 1 adds
        // larger triangles and is the last.
        if (kind == 11 && i > Ceil(static_cast<long double>(steps) / 2)) {
            i = steps + 1;
        }
        const Frame f(thread.Width, thread.Height, steps, i);
        for (const TriangleRow& row : TriangleRows) {
            if (row.Kind != kind || (row.When && !row.When(f))) {
                continue;
            }
            for (int n = 0; n < row.Count; ++n) {
                const Triangle t = row.Build(f, n);
                shapes.AddTriangle(t.P1.X, t.P1.Y, t.P2.X, t.P2.Y, t.P3.X, t.P3.Y);
            }
        }
        CopyThroughRegion(thread.WorkBuffer, thread.NewPicture, shapes.Take(), &thread.Bands);
        thread.SourceRect = thread.DestRect = whole;
        thread.PaintFromWork();
        ++i;
        return FrameOutcome{i <= steps};
    });
}

}  // namespace glimmer
