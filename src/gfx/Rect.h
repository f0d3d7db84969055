// Rectangles of the picture code and the transition engine: (Left, Top, Right, Bottom) in pixels,
// right and bottom exclusive. They may reach outside a picture; whoever draws them clips. A
// rectangle with no area is empty; (0, 0, 0, 0) is the "nothing to paint" value of the pieces.
#pragma once

#include <QRect>

namespace glimmer {

struct Rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool IsZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace glimmer
