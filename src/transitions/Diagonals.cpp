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

// The quarter clocks: the hand runs along the first edge while u <= first; in the frame in which
// it passes the far corner the whole half-picture triangle up to that corner is added, so no
// sliver at the corner stays uncovered; then it runs along the second edge.
bool AlongFirst(const Frame& f, int first) {
    return f.U <= first;
}
bool PassingCorner(const Frame& f, int first) {
    return f.U > first && f.UBefore <= first;
}
bool AlongSecond(const Frame& f, int first) {
    return f.U > first && f.UBefore > first;
}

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

constexpr TriangleRow TriangleRows[] = {
    // Diagonal unfolds from one corner.
    {1, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.B2}, {f.A2, 0}};
     }},
    {2, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W, f.B2}, {f.W - f.A2, 0}};
     }},
    {3, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, f.H - f.B2}, {f.W - f.A2, f.H}};
     }},
    {4, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {0, f.H - f.B2}, {f.A2, f.H}};
     }},

    // Propellers: a corner, the centre and a point running along an edge from that corner.
    {5, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {f.W2, f.H2}, {f.A, 0}};
     }},
    {5, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W2, f.H2}, {0, f.H - f.B}};
     }},
    {5, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W2, f.H2}, {f.W - f.A, f.H}};
     }},
    {5, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W2, f.H2}, {f.W, f.B}};
     }},
    {6, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W2, f.H2}, {f.W - f.A, 0}};
     }},
    {6, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {f.W2, f.H2}, {0, f.B}};
     }},
    {6, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W2, f.H2}, {f.A, f.H}};
     }},
    {6, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W2, f.H2}, {f.W, f.H - f.B}};
     }},

    // "Clock": the hand turns about the centre from the top-left corner, clockwise.
    {7, 1, [](const Frame& f) { return f.ClockQuarter() == 0; },
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {f.W2, f.H2}, {f.Hand(0, f.W), 0}};
     }},
    {7, 1, [](const Frame& f) { return f.ClockQuarter() == 1; },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W2, f.H2}, {f.W, f.Hand(1, f.H)}};
     }},
    {7, 1, [](const Frame& f) { return f.ClockQuarter() == 2; },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W2, f.H2}, {f.W - f.Hand(2, f.W), f.H}};
     }},
    {7, 1, [](const Frame& f) { return f.ClockQuarter() == 3; },
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W2, f.H2}, {0, f.H - f.Hand(3, f.H)}};
     }},
    // "Clock Counter-Clockwise": down the left edge first.
    {8, 1, [](const Frame& f) { return f.ClockQuarter() == 0; },
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {f.W2, f.H2}, {0, f.Hand(0, f.H)}};
     }},
    {8, 1, [](const Frame& f) { return f.ClockQuarter() == 1; },
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W2, f.H2}, {f.Hand(1, f.W), f.H}};
     }},
    {8, 1, [](const Frame& f) { return f.ClockQuarter() == 2; },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W2, f.H2}, {f.W, f.H - f.Hand(2, f.H)}};
     }},
    {8, 1, [](const Frame& f) { return f.ClockQuarter() == 3; },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W2, f.H2}, {f.W - f.Hand(3, f.W), 0}};
     }},

    // "Chaos Star".
    {9, 1, nullptr, StarTriangle},

    // "Window Washer".
    {10, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.H}, {f.A, f.H - f.B}};
     }},
    {10, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, 0}, {f.W - f.A, f.B}};
     }},

    // "Triangles": the grid, see GridTriangle.
    {11, 49, nullptr, GridTriangle},

    // Quarter clocks about the bottom-left corner (12, 13) and the top-right corner (14, 15).
    {12, 1, [](const Frame& f) { return AlongFirst(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.H}, {f.U, 0}};
     }},
    {12, 1, [](const Frame& f) { return PassingCorner(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.H}, {f.W, 0}};
     }},
    {12, 1, [](const Frame& f) { return AlongSecond(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {0, f.H}, {f.W, f.Beyond(f.W)}};
     }},
    {13, 1, [](const Frame& f) { return AlongFirst(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {0, f.H}, {f.W, f.H - f.U}};
     }},
    {13, 1, [](const Frame& f) { return PassingCorner(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W, f.H}, {f.W, 0}};
     }},
    {13, 1, [](const Frame& f) { return AlongSecond(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {0, f.H}, {f.W - f.Beyond(f.H), 0}};
     }},
    {14, 1, [](const Frame& f) { return AlongFirst(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, 0}, {f.W - f.U, f.H}};
     }},
    {14, 1, [](const Frame& f) { return PassingCorner(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, 0}, {0, f.H}};
     }},
    {14, 1, [](const Frame& f) { return AlongSecond(f, f.W); },
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W, 0}, {0, f.H - f.Beyond(f.W)}};
     }},
    {15, 1, [](const Frame& f) { return AlongFirst(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {f.W, 0}, {0, f.U}};
     }},
    {15, 1, [](const Frame& f) { return PassingCorner(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {0, 0}, {0, f.H}};
     }},
    {15, 1, [](const Frame& f) { return AlongSecond(f, f.H); },
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {f.W, 0}, {f.Beyond(f.H), f.H}};
     }},

    // "Diamond In": four corner triangles closing in on the centre.
    {16, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.B}, {f.A, 0}};
     }},
    {16, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W, f.B}, {f.W - f.A, 0}};
     }},
    {16, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, f.H - f.B}, {f.W - f.A, f.H}};
     }},
    {16, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {0, f.H - f.B}, {f.A, f.H}};
     }},
    // "Diamond Out": four quarters of a diamond about the centre.
    {17, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W2, f.H2}, {f.W2, f.H2 - f.B}, {f.W2 - f.A, f.H2}};
     }},
    {17, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W2, f.H2}, {f.W2, f.H2 - f.B}, {f.W2 + f.A, f.H2}};
     }},
    {17, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W2, f.H2}, {f.W2, f.H2 + f.B}, {f.W2 + f.A, f.H2}};
     }},
    {17, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W2, f.H2}, {f.W2, f.H2 + f.B}, {f.W2 - f.A, f.H2}};
     }},
    // Diagonal unfolds from two opposite corners.
    {18, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, 0}, {0, f.B}, {f.A, 0}};
     }},
    {18, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, f.H}, {f.W, f.H - f.B}, {f.W - f.A, f.H}};
     }},
    {19, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{f.W, 0}, {f.W, f.B}, {f.W - f.A, 0}};
     }},
    {19, 1, nullptr,
     [](const Frame& f, int) -> Triangle {
         return {{0, f.H}, {0, f.H - f.B}, {f.A, f.H}};
     }},
};

}  // namespace

void RunTriangleWipes(TTransThread& thread, int kind) {
    const int steps = thread.TransitionSteps;
    const Rect whole{0, 0, thread.Width, thread.Height};
    CopyPixels(thread.WorkBuffer, whole, thread.OldScreen, whole);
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
        CopyThroughRegion(thread.WorkBuffer, thread.NewPicture, shapes.Take());
        thread.SourceRect = thread.DestRect = whole;
        thread.PaintFromWork();
        ++i;
        return FrameOutcome{i <= steps};
    });
}

}  // namespace glimmer
