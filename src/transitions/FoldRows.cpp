// The band tables of the fold effects; see FoldRows.h.
#include "transitions/FoldRows.h"

#include "transitions/EffectRegistry.h"

namespace glimmer {

namespace {

// True for 1, 3, 5 ...; bands count from 1, so band 1 of an alternating kind and the Odd run of a
// striped row go together.
bool Odd(int i) {
    return i % 2 == 1;
}

// Round((i-1)·size / 10): the start of the i-th of ten columns or rows.
int Tenth(int size, int i) {
    // The product (i - 1)·size is taken as int, then divided as long double before rounding: size
    // 800 gives 0, 80, 160 ... 720 for i = 1..10.
    return Round(static_cast<long double>((i - 1) * size) / 10);
}

// Steps of band i of kinds 19 and 20: 15 % of S more per band.
int SpreadSteps(const FoldGeometry& g, int i) {
    // With S = 100, band 1 gets 100 steps and band 10 gets Round(9·15 + 100) = 235, so each later
    // band runs longer.
    return Round((i - 1) * (g.s * 0.15L) + g.s);
}

// Kinds 1-24 and 35-42.
constexpr FoldRow FoldRows[] = {
    // Single bands.
    {1, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Each entry returns one band as x, y, width, height, steps, dx, dy, the order StripeBand
         // fills in. Kind 1 is a full-height band at the left edge, Ceil(w / s) wide (8 with W =
         // 800 and S = 100), moving right for S steps.
         return {0, 0, Ceil(g.w / g.s), g.H, g.S, Q(g.w / g.s), 0};
     }},
    {2, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // The mirror starts at x = W with a negative width and a negative dx, and takes S + 1
         // steps. Throughout this table a band moving left or up takes one step more than its twin
         // moving right or down, as StripeBand does for Direction < 0.
         return {g.W, 0, -Ceil(g.w / g.s), g.H, g.S + 1, Q(-g.w / g.s), 0};
     }},
    {3, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, g.W, Ceil(g.h / g.s), g.S, 0, Q(g.h / g.s)};
     }},
    {4, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, g.H, g.W, -Ceil(g.h / g.s), g.S + 1, 0, Q(-g.h / g.s)};
     }},

    // Corners, sides and iris.
    {5, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Every row of a kind is a piece of that kind. Kind 5 pairs a column starting one height
         // above the picture with a row starting one width to its left, both moving right and down
         // at once.
         return {0, -g.H, Ceil(g.w / g.s), g.H, g.S, Q(g.w / g.s), Q(g.h / g.s)};
     }},
    {5, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {-g.W, 0, g.W + Ceil(g.w / g.s), Ceil(g.h / g.s), g.S, Q(g.w / g.s), Q(g.h / g.s)};
     }},
    {6, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, -g.H, -Ceil(g.w / g.s), g.H, g.S + 1, Q(-g.w / g.s), Q(g.h / g.s)};
     }},
    {6, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 6 mirrors kind 5 across the vertical axis: the row starts at 2·W and stretches
         // back by W plus one step.
         return {2 * g.W,       0,           -g.W - Ceil(g.w / g.s), Ceil(g.h / g.s), g.S + 1,
                 Q(-g.w / g.s), Q(g.h / g.s)};
     }},
    {7, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, 2 * g.H, -Ceil(g.w / g.s), -g.H, g.S + 1, Q(-g.w / g.s), Q(-g.h / g.s)};
     }},
    {7, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {2 * g.W, g.H,           -g.W - Ceil(g.w / g.s), -Ceil(g.h / g.s),
                 g.S + 1, Q(-g.w / g.s), Q(-g.h / g.s)};
     }},
    {8, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 2 * g.H, Ceil(g.w / g.s), -g.H, g.S + 1, Q(g.w / g.s), Q(-g.h / g.s)};
     }},
    {8, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {-g.W,    g.H,          g.W + Ceil(g.w / g.s), -Ceil(g.h / g.s),
                 g.S + 1, Q(g.w / g.s), Q(-g.h / g.s)};
     }},
    {9, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 9 moves by w / (2·S), half the speed of kind 1, so the bands from the two edges
         // each cover half the picture in their steps: 4 pixels a step with W = 800 and S = 100.
         return {0, 0, Ceil(g.w / (g.S + g.S)), g.H, g.S, Q(g.w / (g.S + g.S)), 0};
     }},
    {9, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, 0, -Ceil(g.w / (g.S + g.S)), g.H, g.S + 1, Q(-g.w / (g.S + g.S)), 0};
     }},
    {10, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 10 starts both bands at the centre column W2, one growing right and one left, at
         // the same half speed.
         return {g.W2, 0, Ceil(g.w / g.s / 2), g.H, g.S, Q(g.w / g.s / 2), 0};
     }},
    {10, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W2, 0, -Ceil(g.w / g.s / 2), g.H, g.S + 1, Q(-g.w / g.s / 2), 0};
     }},
    {11, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 11 sends four W2 × H2 boxes diagonally inward from half a picture outside each
         // corner. The top-left and bottom-right boxes take S + 1 steps, the top-right and
         // bottom-left S + 2.
         return {-g.W2, -g.H2, g.W2, g.H2, g.S + 1, Q(g.w / 2 / g.s), Q(g.h / 2 / g.s)};
     }},
    {11, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W + g.W2,        g.H + g.H2,       -g.W2, -g.H2, g.S + 1,
                 Q(-g.w / 2 / g.s), Q(-g.h / 2 / g.s)};
     }},
    {11, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W + g.W2, -g.H2, -g.W2, g.H2, g.S + 2, Q(-g.w / 2 / g.s), Q(g.h / 2 / g.s)};
     }},
    {11, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {-g.W2, g.H + g.H2, g.W2, -g.H2, g.S + 2, Q(g.w / 2 / g.s), Q(-g.h / 2 / g.s)};
     }},
    {12, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 12 is a pinwheel of four bands, each spanning half an edge: the upper half of the
         // left edge moves right, the right half of the top moves down, the lower half of the
         // right edge moves left and the left half of the bottom moves up.
         return {0, 0, Ceil(g.w / g.s / 2), Ceil(g.h / 2), g.S + 1, Q(g.w / 2 / g.s), 0};
     }},
    {12, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W2, 0, Ceil(g.w / 2), Ceil(g.h / g.s / 2), g.S + 1, 0, Q(g.h / 2 / g.s)};
     }},
    {12, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, g.H2, Ceil(g.w / g.s / 2), Ceil(g.h / 2), g.S + 1, Q(-g.w / 2 / g.s), 0};
     }},
    {12, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, g.H, Ceil(g.w / 2), Ceil(g.h / g.s / 2), g.S + 1, 0, Q(-g.h / 2 / g.s)};
     }},
    {17, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 17 splits the picture at W2: the left half is covered from the top and the right
         // from the bottom.
         return {0, 0, g.W2, Ceil(g.h / g.s), g.S, 0, Q(g.h / g.s)};
     }},
    {17, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W2, g.H, g.W, -Ceil(g.h / g.s), g.S + 1, 0, Q(-g.h / g.s)};
     }},
    {18, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 18 splits at H2: the top half is covered from the left and the bottom half from
         // the right.
         return {0, 0, Ceil(g.w / g.s), g.H2, g.S, Q(g.w / g.s), 0};
     }},
    {18, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, g.H2, -Ceil(g.w / g.s), g.H, g.S + 1, Q(-g.w / g.s), 0};
     }},

    // Columns and rows, i = 1..Count.
    {13, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // A count of 10 runs the lambda for i = 1..10. Odd columns fall from the top in S steps,
         // even ones rise from the bottom in S + 1, each a tenth wide at x = Tenth(W, i).
         if (Odd(i)) {
             return {Tenth(g.W, i), 0, Ceil(g.w / 10), Ceil(g.h / g.s), g.S, 0, Q(g.h / g.s)};
         }
         return {Tenth(g.W, i), g.H, Ceil(g.w / 10), -Ceil(g.h / g.s), g.S + 1, 0, Q(-g.h / g.s)};
     }},
    {14, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // Column i starts Round(-0.5·h·(i - 1)) above the top and gets S / 2 more steps per
         // column. With H = 600 and S = 100, column 3 starts at y = -600 with 200 steps, so it
         // enters after column 1.
         return {Tenth(g.W, i),
                 Round(0.5L * g.h * (i - 1) - g.h * (i - 1)),
                 Ceil(g.w / 10),
                 Ceil(g.h / g.s),
                 g.S + (i - 1) * (g.S / 2),
                 0,
                 Q(g.h / g.s)};
     }},
    {15, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // The horizontal twin of kind 13: odd rows come from the left and even rows from the
         // right.
         if (Odd(i)) {
             return {0, Tenth(g.H, i), Ceil(g.w / g.s), Ceil(g.h / 10), g.S, Q(g.w / g.s), 0};
         }
         return {g.W, Tenth(g.H, i), -Ceil(g.w / g.s), Ceil(g.h / 10), g.S + 1, Q(-g.w / g.s), 0};
     }},
    {16, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // Kind 14 turned sideways: row i starts half a width further left for each row before it.
         return {Round(0.5L * g.w * (i - 1) - g.w * (i - 1)),
                 Tenth(g.H, i),
                 Ceil(g.w / g.s),
                 Ceil(g.h / 10),
                 g.S + (i - 1) * (g.S / 2),
                 Q(g.w / g.s),
                 0};
     }},
    {19, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // Row i starts Round(-0.25·w·(i - 1)) to the left, so with W = 800 row 5 starts at x =
         // -800. Its steps grow through SpreadSteps, and the band is one pixel wider than a step.
         return {Round(0.75L * g.w * (i - 1) - g.w * (i - 1)),
                 ((i - 1) * g.H) / 10,
                 Ceil(g.w / g.s + 1),
                 Ceil(g.h / 10),
                 SpreadSteps(g, i),
                 Q(g.w / g.s),
                 0};
     }},
    {19, 10,
     [](const FoldGeometry& g, int j) -> FoldSetup {
         // The second set starts at Round(w·j - 0.75·w·(j - 1)) and moves left. With W = 800, j =
         // 1 sits at the right edge x = 800 and j = 5 at 1600.
         return {Round(g.w * j - 0.75L * g.w * (j - 1)),
                 ((11 - j) * g.H) / 10,
                 -Ceil(g.w / g.s + 1),
                 Ceil(g.h / 10),
                 SpreadSteps(g, j),
                 Q(-g.w / g.s),
                 0};
     }},
    {20, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         // Kind 19 turned on its side. The first set of columns enters from above, and the second
         // set starts at y ≥ H with a negative dy, entering from below.
         return {((i - 1) * g.W) / 10, Round(0.75L * g.h * (i - 1) - g.h * (i - 1)),
                 Ceil(g.w / 10),       Ceil(g.h / g.s + 1),
                 SpreadSteps(g, i),    0,
                 Q(g.h / g.s)};
     }},
    {20, 10,
     [](const FoldGeometry& g, int j) -> FoldSetup {
         return {((11 - j) * g.W) / 10, Round(g.h * j - 0.75L * g.h * (j - 1)),
                 Ceil(g.w / 10),        -Ceil(g.h / g.s),
                 SpreadSteps(g, j),     0,
                 Q(-g.h / g.s)};
     }},

    // Lines: half-step bands, the second filling the gaps from the other side or on its way back.
    {21, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kinds 21 and 22 send one band from each edge, both timed by NW (or NH for rows).
         return {0, 0, Ceil(g.w / g.NW / 2), g.H, g.NW, Q(g.w / g.NW), 0};
     }},
    {21, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W, 0, -Ceil(g.w / g.NW / 2), g.H, g.NW, Q(-g.w / g.NW), 0};
     }},
    {22, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, g.W, Ceil(g.h / g.NH / 2), g.NH, 0, Q(g.h / g.NH)};
     }},
    {22, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, g.H, g.W, -Ceil(g.h / g.NH / 2), g.NH, 0, Q(-g.h / g.NH)};
     }},
    {23, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, Ceil(g.w / g.NW / 2), g.H, g.NW, Q(g.w / g.NW), 0};
     }},
    {23, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kind 23's second band starts a full width past the right edge at 2·W, is one pixel
         // thicker and takes 2·NW steps. It therefore needs NW steps just to reach the picture and
         // crosses it during the second half.
         return {2 * g.W, 0, -Ceil(g.w / g.NW / 2 + 1), g.H, 2 * g.NW, Q(-g.w / g.NW), 0};
     }},
    {24, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, g.W, Ceil(g.h / g.NH / 2), g.NH, 0, Q(g.h / g.NH)};
     }},
    {24, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 2 * g.H, g.W, -Ceil(g.h / g.NH / 2 + 1), 2 * g.NH, 0, Q(-g.h / g.NH)};
     }},

    // Cross lines: two combs during frames 1..N, the complementary combs during N+1..2N.
    {35, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kinds 35 to 38 have four bands each, all timed by NH, the column bands included. The
         // first two start at an edge with NH steps; the other two start a whole picture away, one
         // pixel thicker, with 2·NH steps.
         return {0, 0, Ceil(g.w / g.NH / 2), g.H, g.NH, Q(g.w / g.NH), 0};
     }},
    {35, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Starts at y = H - 1, one row inside the bottom edge, growing upward.
         return {0, g.H - 1, g.W, -Ceil(g.h / g.NH / 2), g.NH, 0, Q(-g.h / g.NH)};
     }},
    {35, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, -g.H - 1, g.W, Ceil(g.h / g.NH / 2 + 1), 2 * g.NH, 0, Q(g.h / g.NH)};
     }},
    {35, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {2 * g.W, 0, -Ceil(g.w / g.NH / 2 + 1), g.H, 2 * g.NH, Q(-g.w / g.NH), 0};
     }},
    {36, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, Ceil(g.w / g.NH / 2), g.H, g.NH, Q(g.w / g.NH), 0};
     }},
    {36, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, g.W, Ceil(g.h / g.NH / 2), g.NH, 0, Q(g.h / g.NH)};
     }},
    {36, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 2 * g.H, g.W, -Ceil(g.h / g.NH / 2 + 1), 2 * g.NH, 0, Q(-g.h / g.NH)};
     }},
    {36, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {2 * g.W, 0, -Ceil(g.w / g.NH / 2 + 1), g.H, 2 * g.NH, Q(-g.w / g.NH), 0};
     }},
    {37, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         // Kinds 37 and 38 start their first column band at x = W - 1 and move it left.
         return {g.W - 1, 0, -Ceil(g.w / g.NH / 2), g.H, g.NH, Q(-g.w / g.NH), 0};
     }},
    {37, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, g.H - 1, g.W, -Ceil(g.h / g.NH / 2), g.NH, 0, Q(-g.h / g.NH)};
     }},
    {37, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, -g.H - 1, g.W, Ceil(g.h / g.NH / 2 + 1), 2 * g.NH, 0, Q(g.h / g.NH)};
     }},
    {37, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {-g.W - 1, 0, Ceil(g.w / g.NH / 2 + 1), g.H, 2 * g.NH, Q(g.w / g.NH), 0};
     }},
    {38, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {g.W - 1, 0, -Ceil(g.w / g.NH / 2), g.H, g.NH, Q(-g.w / g.NH), 0};
     }},
    {38, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 0, g.W, Ceil(g.h / g.NH / 2), g.NH, 0, Q(g.h / g.NH)};
     }},
    {38, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {0, 2 * g.H, g.W, -Ceil(g.h / g.NH / 2 + 1), 2 * g.NH, 0, Q(-g.h / g.NH)};
     }},
    {38, 1,
     [](const FoldGeometry& g, int) -> FoldSetup {
         return {-g.W - 1, 0, Ceil(g.w / g.NH / 2 + 1), g.H, 2 * g.NH, Q(g.w / g.NH), 0};
     }},

    // Sweeps: band i waits (i-1) picture sizes outside, so the ten run one after another.
    {39, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         if (Odd(i)) {
             // Odd band i starts (i - 1)·H above the top and takes M·i steps: band 3 starts at
             // -2·H with 3·M steps. Even band 2 starts at 2·H, moves up and takes 2·M + 1 steps.
             return {Tenth(g.W, i), -(i - 1) * g.H, Ceil(g.w / 10), Ceil(g.h / g.M), g.M * i, 0,
                     Q(g.h / g.M)};
         }
         return {Tenth(g.W, i), g.H * i, Ceil(g.w / 10), -Ceil(g.h / g.M),
                 g.M * i + 1,   0,       Q(-g.h / g.M)};
     }},
    {40, 10,
     [](const FoldGeometry& g, int i) -> FoldSetup {
         if (Odd(i)) {
             // Kind 40 does the same along x: odd rows start at -(i - 1)·W and even rows at W·i.
             return {-(i - 1) * g.W,
                     Tenth(g.H, i),
                     Ceil(g.w / g.M),
                     Ceil(g.h / 10),
                     g.M * i,
                     Q(g.w / g.M),
                     0};
         }
         return {
             g.W * i, Tenth(g.H, i), -Ceil(g.w / g.M), Ceil(g.h / 10), g.M * i + 1, Q(-g.w / g.M),
             0};
     }},

    // Downloads: four passes of quarter-step bands, each pass one band width further on.
    {41, 4,
     [](const FoldGeometry& g, int k) -> FoldSetup {
         // b is a quarter of a step. Pass k starts (k - 1)·(W - b) left of the picture and gets
         // k·N4 steps. With W = 800 and N4 = 50, b = 4, so pass 2 starts at x = -796 with 100
         // steps.
         const int b = Ceil(g.w / g.N4 / 4);
         return {(k - 1) * (b - g.W), 0, b, g.H, k * g.N4, Q(g.w / g.N4), 0};
     }},
    {42, 4,
     [](const FoldGeometry& g, int k) -> FoldSetup {
         const int b = Ceil(g.h / g.N4 / 4);
         // Kind 42 does the same downward, from above the picture.
         return {0, (k - 1) * (b - g.H), g.W, b, k * g.N4, 0, Q(g.h / g.N4)};
     }},
};

// Each row holds the kind, whether the stripes are columns (true) or rows, and the runs for odd
// and even stripes as start in picture sizes, direction and laps. Kind 25's odd rows start at x =
// 0 and move right for S steps; its even rows start at -W with 2·S steps, so they cross the
// picture only after the odd ones.
constexpr StripedRow StripedRows[] = {
    {25, false, {0, +1, 1}, {-1, +1, 2}},  // "Horizontal Lines From Left"
    {26, false, {1, -1, 1}, {2, -1, 2}},   // "Horizontal Lines From Right"
    {27, false, {0, +1, 1}, {2, -1, 2}},   // "Horizontal Lines From Left & Back"
    {28, false, {1, -1, 1}, {-1, +1, 2}},  // "Horizontal Lines From Right & Back"
    {29, false, {0, +1, 1}, {1, -1, 1}},   // "Horizontal Lines From Both Sides"
    {30, true, {0, +1, 1}, {-1, +1, 2}},   // "Vertical Lines From Up"
    {31, true, {1, -1, 1}, {2, -1, 2}},    // "Vertical Lines From Bottom"
    {32, true, {0, +1, 1}, {2, -1, 2}},    // "Vertical Lines From Up & Back"
    {33, true, {1, -1, 1}, {-1, +1, 2}},   // "Vertical Lines From Bottom & Back"
    {34, true, {0, +1, 1}, {1, -1, 1}},    // "Vertical Lines From Up & Bottom"
};

// Checked at compile time with KindCount(Folds), which is 42. For every kind, the table rows plus
// StripeCount bands for each striped row must fit in MaxFoldBands, or the build fails.
static_assert(MostPiecesOfAKind(KindCount(EffectFamily::Folds), [](int kind) {
                  return PiecesOfKind(FoldRows, kind) +
                         StripeCount * PiecesOfKind(StripedRows, kind);
              }) <= static_cast<int>(MaxFoldBands));

}  // namespace

// Views of the namespace-local constexpr arrays, valid for the whole run.
std::span<const FoldRow> FoldRowTable() {
    return FoldRows;
}

std::span<const StripedRow> StripedRowTable() {
    return StripedRows;
}

// Builds stripe i (counted from 1) of a striped kind. Laps times S gives the run's steps, plus one
// when it moves toward lower coordinates.
FoldSetup StripeBand(const FoldGeometry& g, const StripedRow& row, int i) {
    const StripeRun& run = Odd(i) ? row.Odd : row.Even;
    // With S = 100, kind 26's even run (start 2, direction -1, laps 2) gets 201 steps.
    const int steps = run.Laps * g.S + (run.Direction < 0 ? 1 : 0);
    if (row.Vertical) {
        // Column stripes are Ceil(w / 32) wide, and stripe i sits at x = w32·(i - 1): 25 pixels
        // each with W = 800.
        const int w32 = Ceil(g.w / 32);
        // Direction gives the band height its sign, so an upward run grows up from its start like
        // the upward bands of the fold table.
        const int band = run.Direction * Ceil(g.h / g.s);
        const double dy = run.Direction > 0 ? Q(g.h / g.s) : Q(-g.h / g.s);
        // y = Start·H: a start of -1 waits one height above, 1 begins at the bottom edge and 2 one
        // height below it.
        return {w32 * (i - 1), run.Start * g.H, w32, band, steps, 0, dy};
    }
    // Row stripes mirror this: Ceil(h / 32) tall, with x = Start·W, and dx in place of dy.
    const int h32 = Ceil(g.h / 32);
    const int band = run.Direction * Ceil(g.w / g.s);
    const double dx = run.Direction > 0 ? Q(g.w / g.s) : Q(-g.w / g.s);
    return {run.Start * g.W, h32 * (i - 1), band, h32, steps, dx, 0};
}

}  // namespace glimmer
