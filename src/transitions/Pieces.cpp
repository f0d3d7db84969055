/*
 * Steps the three moving pieces: each Init stores a start, a speed and a step count, and each Step
 * spends one step, moves the piece and sets DestRect and SourceRect for the caller to paint.
 * TSlide and TZoom set their rectangles after the move, TFold before it.
 */
#include "transitions/Pieces.h"

#include <algorithm>

namespace glimmer {

void TSlide::Init(int x0, int y0, int steps, double dx, double dy, Rect area,
                  const QImage* picture) {
    X = x0;
    Y = y0;
    StepsLeft = steps;
    DX = dx;
    DY = dy;
    AreaLeft = area.Left;
    AreaTop = area.Top;
    AreaRight = area.Right;
    AreaBottom = area.Bottom;
    Picture = picture;
    Width = picture->width();
    Height = picture->height();
}

bool TSlide::Step() {
    if (StepsLeft <= 0) {
        return false;
    }
    --StepsLeft;
    X += DX;
    Y += DY;

    // One axis: the destination span at the current offset, and the part of the area it shows.
    struct Span {
        int DestFrom, DestTo, SourceFrom, SourceTo;
    };
    // A positive offset pushes the destination's start right while the source keeps the area's
    // start; a negative one pulls the end left and trims the source's start. Example: area 0..100
    // with offset 30 gives dest 30..100 and source 0..70.
    auto span = [](double offset, int from, int to) {
        if (offset >= 0) {
            const int destFrom = Round(static_cast<long double>(from) + offset);
            return Span{destFrom, to, from, from + to - destFrom};
        }
        const int destTo = Round(static_cast<long double>(to) + offset);
        return Span{from, destTo, from + to - destTo, to};
    };
    const Span h = span(X, AreaLeft, AreaRight);
    const Span v = span(Y, AreaTop, AreaBottom);
    // An offset larger than the area flips the span, so nothing is shown.
    if (h.DestTo < h.DestFrom || v.DestTo < v.DestFrom) {
        DestRect = SourceRect = Rect{};
    } else {
        DestRect = {std::min(h.DestFrom, h.DestTo), std::min(v.DestFrom, v.DestTo),
                    std::max(h.DestFrom, h.DestTo), std::max(v.DestFrom, v.DestTo)};
        SourceRect = {std::min(h.SourceFrom, h.SourceTo), std::min(v.SourceFrom, v.SourceTo),
                      std::max(h.SourceFrom, h.SourceTo), std::max(v.SourceFrom, v.SourceTo)};
    }
    return StepsLeft > 0;
}

void TFold::Init(int x0, int y0, int bandWidth, int bandHeight, int steps, double dx, double dy,
                 int width, int height) {
    X = x0;
    Y = y0;
    BandWidth = bandWidth;
    BandHeight = bandHeight;
    StepsLeft = steps;
    DX = dx;
    DY = dy;
    Width = width;
    Height = height;
}

bool TFold::Step() {
    if (StepsLeft <= 0) {
        return false;
    }
    --StepsLeft;
    const bool result = StepsLeft > 0;

    const long double x = X;
    const long double y = Y;
    // With a negative size, x2 or y2 lies left of or above the anchor; min and max put the edges
    // in order.
    const long double x2 = x + BandWidth;
    const long double y2 = y + BandHeight;
    Rect band{Round(std::min(x, x2)), Round(std::min(y, y2)), Round(std::max(x, x2)),
              Round(std::max(y, y2))};
    band.Left = std::max(band.Left, 0);
    band.Top = std::max(band.Top, 0);
    band.Right = std::min(band.Right, Width);
    band.Bottom = std::min(band.Bottom, Height);

    // The band counts as visible when at least one of its edges on each axis lies within the
    // picture, the picture's edges included; a band with no edge inside on some axis gets the
    // empty rectangle, even if it spans the picture.
    auto within = [](long double value, int limit) { return value >= 0 && value <= limit; };
    const bool visible =
        (within(x, Width) || within(x2, Width)) && (within(y, Height) || within(y2, Height));
    SourceRect = DestRect = visible ? band : Rect{};

    X += DX;
    Y += DY;
    return result;
}

void TZoom::Init(int x0, int y0, int boxWidth, int boxHeight, int steps, double dx, double dy,
                 double dRight, double dBottom, Rect area, const QImage* picture) {
    X = x0;
    Y = y0;
    BoxWidth = boxWidth;
    BoxHeight = boxHeight;
    StepsLeft = steps;
    DX = dx;
    DY = dy;
    DRight = dRight;
    DBottom = dBottom;
    AreaLeft = area.Left;
    AreaTop = area.Top;
    AreaRight = area.Right;
    AreaBottom = area.Bottom;
    Picture = picture;
    Width = picture->width();
    Height = picture->height();
}

bool TZoom::Step() {
    if (StepsLeft <= 0) {
        return false;
    }
    --StepsLeft;
    // The sums run in long double and are stored back as double through Q.
    X = Q(static_cast<long double>(X) + DX);
    Y = Q(static_cast<long double>(Y) + DY);
    // The width grows by the right edge's speed minus the left's, so the right edge moves by
    // dRight. Example: dx 2 and dRight 5 widen the box by 3 per step.
    BoxWidth = Q(static_cast<long double>(BoxWidth) + DRight - DX);
    BoxHeight = Q(static_cast<long double>(BoxHeight) + DBottom - DY);
    const long double x = X;
    const long double y = Y;
    DestRect = {Round(x), Round(y), Round(x + BoxWidth), Round(y + BoxHeight)};
    // The whole area is shown at every step; only the destination changes size.
    SourceRect = {AreaLeft, AreaTop, AreaRight, AreaBottom};
    return StepsLeft > 0;
}

}  // namespace glimmer
