// The band tables of the fold effects: the arguments of every TFold that each kind builds,
// as rows of plain numbers and small formulas over the picture's geometry, kept apart from the
// loop that runs them (Folds.cpp) so that the tables can be read against the effect
// descriptions line by line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "transitions/Pieces.h"

namespace glimmer {

// The step counts that some line kinds limit by the picture's size.
struct FoldGeometry : Geometry {
    FoldGeometry(int width, int height, int steps)
        : Geometry(width, height, steps),
          NW(std::min(steps, width / 2)),
          NH(std::min(steps, height / 2)),
          M(std::max(4, steps / 3)),
          N4(std::min(steps / 4, height / 4)) {}

    int NW;  // N of kinds 21 and 23
    int NH;  // N of kinds 22, 24 and 35-38
    int M;   // M of kinds 39 and 40
    int N4;  // N4 of kinds 41 and 42
};

// The arguments of one TFold, in the order of TFold::Init.
struct FoldSetup {
    int X0;
    int Y0;
    int BandWidth;
    int BandHeight;
    int Steps;
    double DX;
    double DY;
};

struct FoldRow {
    int Kind;
    int Count;  // bands built from the row, with i = 1..Count
    FoldSetup (*Build)(const FoldGeometry& g, int i);
};

// Striped lines, kinds 25-34: 32 strips, the odd ones and the even ones each swept by a band of
// one step that starts at Start picture-sizes (0, 1, 2 or -1) and runs in Direction.
struct StripeRun {
    int Start;
    int Direction;  // +1 rightward (downward), -1 leftward (upward)
    int Laps;       // the band runs Laps·S steps, plus one when it runs backwards
};

struct StripedRow {
    int Kind;
    bool Vertical;  // strips are columns and bands move vertically
    StripeRun Odd;
    StripeRun Even;
};

inline constexpr int StripeCount = 32;

// The most bands a kind builds; the tables are checked against it when they are compiled.
inline constexpr std::size_t MaxFoldBands = 64;

// The rows of kinds 1-24 and 35-42, in the order their bands are built.
std::span<const FoldRow> FoldRowTable();

// The rows of kinds 25-34, each building StripeCount bands with StripeBand.
std::span<const StripedRow> StripedRowTable();

// Band i (1..StripeCount) of a striped row.
FoldSetup StripeBand(const FoldGeometry& g, const StripedRow& row, int i);

}  // namespace glimmer
