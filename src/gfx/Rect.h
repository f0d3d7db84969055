// Rectangles of the picture code: (Left, Top, Right, Bottom) in pixels, right and bottom
// exclusive. They may reach outside a picture; whoever draws them clips.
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
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace glimmer
