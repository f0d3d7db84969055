// The one list of the effects. The options list, the dispatcher, glimmer-fx and the tests are
// all built from it: an effect is declared here once, with its number, its name as the options
// list shows it, its family and its kind (its index within the family, from 1; 0 for the
// families of one effect).
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "transitions/Families.h"

namespace glimmer {

// One row of EffectTable, built entirely at compile time. The dispatcher turns Family into a
// routine through RoutineFor and passes Kind to it.
struct EffectInfo {
    // Always the row's index plus one, which NumberedInOrder checks, so FindEffect needs no
    // search.
    int Number;
    // A view of a string literal, so it stays valid for the whole program.
    std::string_view Name;
    // In the table the rows of one family sit together, and the families follow the enum order of
    // GLIMMER_EFFECT_FAMILIES; nothing asserts this, the rows simply keep to it.
    EffectFamily Family;
    // In this table each family's kinds run 1, 2, 3 ... in row order, so the kind is the number
    // minus the number just before the family's first row: 73 "Ellipse From Left" is 73 - 70 = 3.
    int Kind;
};

// An inline constexpr array defined in the header, so every translation unit sees the same object
// and can read its size and rows at compile time, as LastEffect, NumberedInOrder, KindCount and
// the fold tables' static_assert do. Inserting an effect anywhere but the end means renumbering
// every later row, or the build fails.
inline constexpr EffectInfo EffectTable[] = {
    {1, "Slide From Up Left", EffectFamily::Slides, 1},
    {2, "Slide From Up Right", EffectFamily::Slides, 2},
    {3, "Slide From Bottom Right", EffectFamily::Slides, 3},
    {4, "Slide From Bottom Left", EffectFamily::Slides, 4},
    {5, "Slide From Left", EffectFamily::Slides, 5},
    {6, "Slide From Right", EffectFamily::Slides, 6},
    {7, "Slide From Bottom", EffectFamily::Slides, 7},
    {8, "Slide From Up", EffectFamily::Slides, 8},
    {9, "Door Close", EffectFamily::Slides, 9},
    {10, "Door Open", EffectFamily::Slides, 10},
    {11, "Close From Corners", EffectFamily::Slides, 11},
    {12, "Iris Close", EffectFamily::Slides, 12},
    {13, "Sliding Jaws Vertical", EffectFamily::Slides, 13},
    {14, "Falling Columns", EffectFamily::Slides, 14},
    {15, "Sliding Jaws Horizontal", EffectFamily::Slides, 15},
    {16, "Sliding Columns", EffectFamily::Slides, 16},
    {17, "Vertical Two Part Slide", EffectFamily::Slides, 17},
    {18, "Horizontal Two Part Slide", EffectFamily::Slides, 18},
    {19, "Sliding Columns From Sides", EffectFamily::Slides, 19},
    {20, "Sliding Columns From Up & Bottom", EffectFamily::Slides, 20},
    {21, "Blinds Slide Right", EffectFamily::Slides, 21},
    {22, "Blinds Slide Left", EffectFamily::Slides, 22},
    {23, "Unfold From Left", EffectFamily::Folds, 1},
    {24, "Unfold From Right", EffectFamily::Folds, 2},
    {25, "Unfold From Up", EffectFamily::Folds, 3},
    {26, "Unfold From Bottom", EffectFamily::Folds, 4},
    {27, "Unfold From Up Left", EffectFamily::Folds, 5},
    {28, "Unfold From Up Right", EffectFamily::Folds, 6},
    {29, "Unfold From Bottom Right", EffectFamily::Folds, 7},
    {30, "Unfold From Bottom Left", EffectFamily::Folds, 8},
    {31, "Unfold From Both Sides", EffectFamily::Folds, 9},
    {32, "Unfold From Middle To Sides", EffectFamily::Folds, 10},
    {33, "Unfold From All Corners", EffectFamily::Folds, 11},
    {34, "Unfolding Iris", EffectFamily::Folds, 12},
    {35, "Unfolding Vertical Jaws", EffectFamily::Folds, 13},
    {36, "Unfolding Falling Columns", EffectFamily::Folds, 14},
    {37, "Unfolding Horizontal Jaws", EffectFamily::Folds, 15},
    {38, "Unfolding Horizontal Columns", EffectFamily::Folds, 16},
    {39, "Vertical Two Part Unfold", EffectFamily::Folds, 17},
    {40, "Horizontal Two Part Unfold", EffectFamily::Folds, 18},
    {41, "Unfolding Columns Horizontally", EffectFamily::Folds, 19},
    {42, "Unfolding Columns Vertically", EffectFamily::Folds, 20},
    {43, "Vertical Lines From Sides", EffectFamily::Folds, 21},
    {44, "Horizontal Lines From Up & Bottom", EffectFamily::Folds, 22},
    {45, "Vertical Lines From Left & Back", EffectFamily::Folds, 23},
    {46, "Horizontal Lines From Up & Back", EffectFamily::Folds, 24},
    {47, "Horizontal Lines From Left", EffectFamily::Folds, 25},
    {48, "Horizontal Lines From Right", EffectFamily::Folds, 26},
    {49, "Horizontal Lines From Left & Back", EffectFamily::Folds, 27},
    {50, "Horizontal Lines From Right & Back", EffectFamily::Folds, 28},
    {51, "Horizontal Lines From Both Sides", EffectFamily::Folds, 29},
    {52, "Vertical Lines From Up", EffectFamily::Folds, 30},
    {53, "Vertical Lines From Bottom", EffectFamily::Folds, 31},
    {54, "Vertical Lines From Up & Back", EffectFamily::Folds, 32},
    {55, "Vertical Lines From Bottom & Back", EffectFamily::Folds, 33},
    {56, "Vertical Lines From Up & Bottom", EffectFamily::Folds, 34},
    {57, "Cross Lines From Bottom Left", EffectFamily::Folds, 35},
    {58, "Cross Lines From Up Left", EffectFamily::Folds, 36},
    {59, "Cross Lines From Bottom Right", EffectFamily::Folds, 37},
    {60, "Cross Lines From Up Right", EffectFamily::Folds, 38},
    {61, "Sweep From Left", EffectFamily::Folds, 39},
    {62, "Sweep From Up", EffectFamily::Folds, 40},
    {63, "Download From Left", EffectFamily::Folds, 41},
    {64, "Download From Up", EffectFamily::Folds, 42},
    {65, "Line Drop From Right", EffectFamily::LineDrops, 1},
    {66, "Line Drop From Left", EffectFamily::LineDrops, 2},
    {67, "Line Drop From Bottom", EffectFamily::LineDrops, 3},
    {68, "Line Drop From Up", EffectFamily::LineDrops, 4},
    {69, "Box Out", EffectFamily::BoxOut, 0},
    {70, "Box In", EffectFamily::BoxIn, 0},
    {71, "Ellipse Out", EffectFamily::Ellipses, 1},
    {72, "Ellipse In", EffectFamily::Ellipses, 2},
    {73, "Ellipse From Left", EffectFamily::Ellipses, 3},
    {74, "Ellipse From Right", EffectFamily::Ellipses, 4},
    {75, "Ellipse From Up", EffectFamily::Ellipses, 5},
    {76, "Ellipse From Bottom", EffectFamily::Ellipses, 6},
    {77, "Diagonal Unfold From Up Left", EffectFamily::Diagonals, 1},
    {78, "Diagonal Unfold From Up Right", EffectFamily::Diagonals, 2},
    {79, "Diagonal Unfold From Bottom Right", EffectFamily::Diagonals, 3},
    {80, "Diagonal Unfold From Bottom Left", EffectFamily::Diagonals, 4},
    {81, "Propeller Clockwise", EffectFamily::Diagonals, 5},
    {82, "Propeller Counter-Clockwise", EffectFamily::Diagonals, 6},
    {83, "Clock", EffectFamily::Diagonals, 7},
    {84, "Clock Counter-Clockwise", EffectFamily::Diagonals, 8},
    {85, "Chaos Star", EffectFamily::Diagonals, 9},
    {86, "Window Washer", EffectFamily::Diagonals, 10},
    {87, "Triangles", EffectFamily::Diagonals, 11},
    {88, "Quarter Clock To Bottom Right", EffectFamily::Diagonals, 12},
    {89, "Quarter Clock To Up Left", EffectFamily::Diagonals, 13},
    {90, "Quarter Clock To Up Left", EffectFamily::Diagonals, 14},
    {91, "Quarter Clock To Bottom Left", EffectFamily::Diagonals, 15},
    {92, "Diamond In", EffectFamily::Diagonals, 16},
    {93, "Diamond Out", EffectFamily::Diagonals, 17},
    {94, "Diagonal Unfold From Corners 1", EffectFamily::Diagonals, 18},
    {95, "Diagonal Unfold From Corners 2", EffectFamily::Diagonals, 19},
    {96, "Random Horizontal Lines", EffectFamily::RandomShapes, 1},
    {97, "Random Vertical Lines", EffectFamily::RandomShapes, 2},
    {98, "Random Rectangles", EffectFamily::RandomShapes, 3},
    {99, "Random Ellipses", EffectFamily::RandomShapes, 4},
    {100, "Random Large Ellipses", EffectFamily::RandomShapes, 5},
    {101, "Sweep From Inside Out", EffectFamily::InsideOutSweeps, 1},
    {102, "Sweep From Outside In", EffectFamily::InsideOutSweeps, 2},
    {103, "Zoom In", EffectFamily::Zooms, 1},
    {104, "Zoom From Up Left", EffectFamily::Zooms, 2},
    {105, "Zoom From Up Right", EffectFamily::Zooms, 3},
    {106, "Zoom From Bottom Left", EffectFamily::Zooms, 4},
    {107, "Zoom From Bottom Right", EffectFamily::Zooms, 5},
    {108, "Zoom From Left", EffectFamily::Zooms, 6},
    {109, "Zoom From Up", EffectFamily::Zooms, 7},
    {110, "Zoom From Right", EffectFamily::Zooms, 8},
    {111, "Zoom From Bottom", EffectFamily::Zooms, 9},
    {112, "Zoom Door Close Horizontal", EffectFamily::Zooms, 10},
    {113, "Zoom Door Close Vertical", EffectFamily::Zooms, 11},
    {114, "Quattro Zoom In", EffectFamily::Zooms, 12},
    {115, "Crossfade", EffectFamily::Fades, 1},
    {116, "Fade To Black", EffectFamily::Fades, 2},
};

// Highest effect number; 0 is the direct copy.
inline constexpr int LastEffect = static_cast<int>(std::size(EffectTable));

// The numbers run 1..LastEffect in table order, which FindEffect relies on.
constexpr bool NumberedInOrder() {
    // Runs at compile time, through the static_assert below.
    for (std::size_t i = 0; i < std::size(EffectTable); ++i) {
        // Row index 70 must hold number 71; any gap or repeat returns false.
        if (EffectTable[i].Number != static_cast<int>(i) + 1) {
            return false;
        }
    }
    return true;
}
// A row out of place or a skipped number stops the build, since FindEffect reads the row at number
// - 1 without checking it.
static_assert(NumberedInOrder());

// The number of kinds of family: its effects in the table.
constexpr int KindCount(EffectFamily family) {
    // Counts rows, not the highest kind, so a one-effect family with kind 0 still counts 1: Folds
    // gives 42, Ellipses 6, BoxIn 1.
    int kinds = 0;
    for (const EffectInfo& effect : EffectTable) {
        // Being constexpr, this count can size or bound the family tables in static_asserts, as
        // FoldRows.cpp does.
        kinds += effect.Family == family ? 1 : 0;
    }
    return kinds;
}

// Effects 1..LastEffect in number order.
std::span<const EffectInfo> Effects();

// The effect with number, or null outside 1..LastEffect.
const EffectInfo* FindEffect(int number);

// The routine of family.
FamilyRoutine RoutineFor(EffectFamily family);

}  // namespace glimmer
