// The moving pieces of the rectangle effects.
//
// A TSlide carries an area of a picture and is drawn, every step, at its current offset from
// home, clipped to the area itself, so that the picture slides in behind the area's edge. A TFold
// is a band that moves a fixed distance per step and copies the new picture onto the target
// inside itself; since nothing is erased, what a band has passed over shows the new picture. A
// TZoom is a box whose four edges move at their own speeds and which shows a fixed area of the
// new picture scaled into itself.
//
// Set-up arithmetic runs in long double and is stored in doubles, and positions are rounded to
// nearest with ties to even, so the pieces land on the same pixels at every size.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gfx/Bitmap.h"

namespace glimmer {

// The pieces that the rows of a piece table build for kind: Count each for rows that have a
// Count, one each for the others. Families size their fixed piece arrays against the most of
// any kind, checked when they are compiled.
template <typename Row, std::size_t N>
constexpr int PiecesOfKind(const Row (&rows)[N], int kind) {
    int pieces = 0;
    for (const Row& row : rows) {
        if (row.Kind == kind) {
            if constexpr (requires { row.Count; }) {
                pieces += row.Count;
            } else {
                ++pieces;
            }
        }
    }
    return pieces;
}

// The most of piecesOfKind(kind) over the kinds 1..kinds.
template <typename Count>
constexpr int MostPiecesOfAKind(int kinds, Count piecesOfKind) {
    int most = 0;
    for (int kind = 1; kind <= kinds; ++kind) {
        most = std::max(most, piecesOfKind(kind));
    }
    return most;
}

// Round to nearest, ties to even (the default rounding mode).
inline int Round(long double value) {
    return static_cast<int>(std::llrint(value));
}

inline int Ceil(long double value) {
    return static_cast<int>(std::ceil(value));
}

// The picture's size and S in the forms the piece tables use: w, h, s for quotients in
// extended precision, W, H, S, W2, H2 for integer arithmetic (div truncates toward zero).
struct Geometry {
    Geometry(int width, int height, int steps)
        : W(width),
          H(height),
          S(steps),
          W2(width / 2),
          H2(height / 2),
          w(width),
          h(height),
          s(steps) {}

    int W;
    int H;
    int S;
    int W2;
    int H2;
    long double w;
    long double h;
    long double s;
};

// A quotient computed in extended precision, stored as a double.
inline double Q(long double value) {
    return static_cast<double>(value);
}

class TSlide {
public:
    // picture is NewPicture or OldScreen of the worker; not owned.
    void Init(int x0, int y0, int steps, double dx, double dy, Rect area, const QImage* picture);
    // One step; whether steps remain after it. A finished slide keeps its last rectangles.
    bool Step();

    int Width = 0;
    int Height = 0;
    int StepsLeft = 0;
    double X = 0;
    double Y = 0;
    double DX = 0;
    double DY = 0;
    int AreaLeft = 0;
    int AreaRight = 0;
    int AreaTop = 0;
    int AreaBottom = 0;
    const QImage* Picture = nullptr;
    Rect DestRect;    // where the visible part goes on the target
    Rect SourceRect;  // which part of Picture that is; (0, 0, 0, 0) when nothing shows
};

class TFold {
public:
    // A band anchored at (x0, y0) of signed size bandWidth x bandHeight (a negative size extends
    // it left of or above the anchor), clipped to a width x height picture.
    void Init(int x0, int y0, int bandWidth, int bandHeight, int steps, double dx, double dy,
              int width, int height);
    // One step: the rectangles take the position before the move, so the first step draws the
    // band where it starts. Whether steps remain after it.
    bool Step();

    int Width = 0;
    int Height = 0;
    int StepsLeft = 0;
    double X = 0;
    double Y = 0;
    double BandWidth = 0;
    double BandHeight = 0;
    double DX = 0;
    double DY = 0;
    Rect SourceRect;  // equal to DestRect: a band copies the new picture in place
    Rect DestRect;
};

class TZoom {
public:
    // A box at (x0, y0) of boxWidth x boxHeight whose left, top, right and bottom edges move by
    // dx, dy, dRight and dBottom per step, showing area of picture (NewPicture; not owned).
    void Init(int x0, int y0, int boxWidth, int boxHeight, int steps, double dx, double dy,
              double dRight, double dBottom, Rect area, const QImage* picture);
    // One step: the rectangles take the position after the move. Whether steps remain after it;
    // a finished zoom changes nothing.
    bool Step();

    int Width = 0;
    int Height = 0;
    int StepsLeft = 0;
    double X = 0;
    double Y = 0;
    double BoxWidth = 0;
    double BoxHeight = 0;
    double DX = 0;
    double DRight = 0;
    double DY = 0;
    double DBottom = 0;
    int AreaLeft = 0;
    int AreaTop = 0;
    int AreaRight = 0;
    int AreaBottom = 0;
    const QImage* Picture = nullptr;
    Rect DestRect;    // the box rounded to pixels
    Rect SourceRect;  // the area of Picture it shows
};

}  // namespace glimmer
