#include "gfx/Gradient.h"

#include <QPainter>
#include <QPoint>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace glimmer {

int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t quotient = product / c;
    const std::int64_t remainder = product % c;
    // Halves round away from zero: a remainder of at least half the divisor moves the quotient
    // one further from zero, in the direction of the exact result's sign.
    const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
    const std::int64_t absDivisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    if (2 * absRemainder >= absDivisor) {
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    }
    return static_cast<int>(quotient);
}

namespace {

// One channel's start value and its signed difference to the second colour.
struct Ramp {
    std::array<int, 3> Start{};
    std::array<int, 3> Delta{};

    Ramp(ColorRef first, ColorRef second) {
        Start = {RedOf(first), GreenOf(first), BlueOf(first)};
        const std::array<int, 3> end = {RedOf(second), GreenOf(second), BlueOf(second)};
        for (std::size_t c = 0; c < 3; ++c) {
            Delta[c] = end[c] - Start[c];
        }
    }

    QColor Step(int i, int n) const {
        std::array<int, 3> value{};
        for (std::size_t c = 0; c < 3; ++c) {
            value[c] = (Start[c] + MulDiv(i, Delta[c], n)) & 0xFF;
        }
        return QColor(value[0], value[1], value[2]);
    }
};

// Truncation toward zero of numerator / denominator: the pixel coordinate of a real value kept as
// an exact fraction.
int Trunc(std::int64_t numerator, std::int64_t denominator) {
    return static_cast<int>(numerator / denominator);
}

// The shapes of one style, each filled in one solid colour.
class ShapePainter {
public:
    explicit ShapePainter(QImage& work) : Painter(&work) {
        Painter.setPen(Qt::NoPen);
        Painter.setRenderHint(QPainter::Antialiasing, false);
    }

    void Use(const QColor& color) { Painter.setBrush(color); }

    // (left, top, right, bottom), right and bottom exclusive.
    void FillRect(int left, int top, int right, int bottom) {
        if (right > left && bottom > top) {
            Painter.fillRect(QRect(left, top, right - left, bottom - top), Painter.brush());
        }
    }

    // The ellipse inscribed in the box spanned by the two corners, whichever way round.
    void FillEllipse(int left, int top, int right, int bottom) {
        const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
        // The box's right and bottom edges are exclusive: the ellipse spans width x height.
        Painter.drawEllipse(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
    }

    void FillPolygon(const std::array<QPoint, 4>& points) {
        Painter.drawPolygon(points.data(), static_cast<int>(points.size()));
    }

private:
    QPainter Painter;
};

// Which way a style's bands run: across the width (columns) or down the height (rows).
enum class Axis { Columns, Rows };

// Fills the band from..to (exclusive) of the axis across the whole w x h picture.
void FillBand(ShapePainter& shapes, Axis axis, int from, int to, int w, int h) {
    if (axis == Axis::Columns) {
        shapes.FillRect(from, 0, to, h);
    } else {
        shapes.FillRect(0, from, w, to);
    }
}

// Styles 0 and 1: 256 bands from one edge to the other.
template <Axis A>
void PaintBands(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const int length = A == Axis::Columns ? w : h;
    for (int i = 0; i <= 255; ++i) {
        shapes.Use(ramp.Step(i, 255));
        FillBand(shapes, A, MulDiv(i, length, 256), MulDiv(i + 1, length, 256), w, h);
    }
}

// Style 2: ellipses shrinking to the centre. The box starts at -W/4 .. W + W/4 + 4 and moves
// inwards by (W/4 + W/2) / 155 before each ellipse; as fractions of 620 the edges after k moves
// are exact.
void PaintEllipses(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const std::int64_t W = w;
    const std::int64_t H = h;
    for (int i = 0; i <= 155; ++i) {
        const std::int64_t k = i + 1;
        const int left = Trunc(W * (3 * k - 155), 620);
        const int right = Trunc(W * (775 - 3 * k) + 4 * 620, 620);
        const int top = Trunc(H * (3 * k - 155), 620);
        const int bottom = Trunc(H * (775 - 3 * k) + 4 * 620, 620);
        shapes.Use(ramp.Step(i, 155));
        shapes.FillEllipse(left, top, right, bottom);
    }
}

// Style 3: boxes shrinking to the centre. Box i is (i W/510, i H/510, W - i W/510, H - i H/510);
// it is empty at i = 255.
void PaintBoxes(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const std::int64_t W = w;
    const std::int64_t H = h;
    for (int i = 0; i <= 255; ++i) {
        shapes.Use(ramp.Step(i, 255));
        shapes.FillRect(Trunc(i * W, 510), Trunc(i * H, 510), Trunc(510 * W - i * W, 510),
                        Trunc(510 * H - i * H, 510));
    }
}

// Styles 4 and 5: one-pixel bands from both edges to the middle.
template <Axis A>
void PaintMirroredBands(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const int length = A == Axis::Columns ? w : h;
    const int r = length / 2;
    if (r == 0) {
        return;
    }
    for (int i = 0; i <= r; ++i) {
        shapes.Use(ramp.Step(i, r));
        FillBand(shapes, A, i, i + 1, w, h);
        FillBand(shapes, A, length - i - 1, length - i, w, h);
    }
}

// Styles 6 to 9 draw diagonal bands between two paths along the border that start at one corner.
// Distances along a path are multiples of (W + H) / 255, kept as numerators over 255; the paths
// run along the last column and row (W - 1, H - 1). The four corners are not exact mirrors of one
// another (each path truncates its fractions toward its own start), so each has its own pair.
struct Border {
    int LastX, LastY;  // the last column and row
    std::int64_t W, H, W1, H1;
    Border(int width, int height)
        : LastX(width - 1),
          LastY(height - 1),
          W(width),
          H(height),
          W1(255 * (W - 1)),
          H1(255 * (H - 1)) {}
};

struct BorderPaths {
    QPoint (*First)(const Border& b, std::int64_t d);
    QPoint (*Second)(const Border& b, std::int64_t d);
};

constexpr BorderPaths CornerPaths[] = {
    // 6: from the top left corner.
    {[](const Border& b, std::int64_t d) {
         return d < 255 * b.W ? QPoint(Trunc(d, 255), 0)
                              : QPoint(b.LastX, Trunc(d - 255 * b.W, 255));
     },
     [](const Border& b, std::int64_t d) {
         return d < 255 * b.H ? QPoint(0, Trunc(d, 255))
                              : QPoint(Trunc(d - 255 * b.H, 255), b.LastY);
     }},
    // 7: from the top right corner.
    {[](const Border& b, std::int64_t d) {
         return d < 255 * b.H ? QPoint(b.LastX, Trunc(d, 255))
                              : QPoint(Trunc(b.W1 - (d - 255 * b.H), 255), b.LastY);
     },
     [](const Border& b, std::int64_t d) {
         return b.W1 - d > 0 ? QPoint(Trunc(b.W1 - d, 255), 0) : QPoint(0, Trunc(d - b.W1, 255));
     }},
    // 8: from the bottom right corner.
    {[](const Border& b, std::int64_t d) {
         return b.H1 - d > 0 ? QPoint(b.LastX, Trunc(b.H1 - d, 255))
                             : QPoint(Trunc(b.W1 - (d - b.H1), 255), 0);
     },
     [](const Border& b, std::int64_t d) {
         return b.W1 - d > 0 ? QPoint(Trunc(b.W1 - d, 255), b.LastY)
                             : QPoint(0, Trunc(b.H1 - (d - b.W1), 255));
     }},
    // 9: from the bottom left corner.
    {[](const Border& b, std::int64_t d) {
         return b.H1 - d > 0 ? QPoint(0, Trunc(b.H1 - d, 255)) : QPoint(Trunc(d - b.H1, 255), 0);
     },
     [](const Border& b, std::int64_t d) {
         return d < 255 * b.W ? QPoint(Trunc(d, 255), b.LastY)
                              : QPoint(b.LastX, Trunc(b.H1 - (d - 255 * b.W), 255));
     }},
};

template <int Corner>
void PaintCornerBands(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const Border border(w, h);
    const BorderPaths& paths = CornerPaths[Corner];
    // A filled polygon leaves out its right and bottom edges, so points on those two borders
    // move out by one pixel: the bands then cover the whole bitmap, as the other styles do.
    auto onBorder = [&](QPoint p) {
        return QPoint(p.x() == w - 1 ? w : p.x(), p.y() == h - 1 ? h : p.y());
    };
    for (int i = 0; i <= 254; ++i) {
        const std::int64_t a = i * (border.W + border.H);
        const std::int64_t b = (i + 1) * (border.W + border.H);
        shapes.Use(ramp.Step(i, 255));
        shapes.FillPolygon({onBorder(paths.First(border, a)), onBorder(paths.First(border, b)),
                            onBorder(paths.Second(border, b)), onBorder(paths.Second(border, a))});
    }
}

// Style 10: four fans of thin triangles from the centre to the edges.
void PaintCentreFans(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    const QPoint c(w / 2, h / 2);
    for (int i = 0; i <= 255; ++i) {
        const int xa = MulDiv(i, w, 255);
        const int xb = MulDiv(i + 1, w, 255);
        const int ya = MulDiv(i, h, 255);
        const int yb = MulDiv(i + 1, h, 255);
        shapes.Use(ramp.Step(i, 255));
        shapes.FillPolygon({c, QPoint(0, ya), QPoint(0, yb), QPoint(0, yb)});
        shapes.FillPolygon({c, QPoint(w, h - ya), QPoint(w, h - yb), QPoint(w, h - yb)});
        shapes.FillPolygon({c, QPoint(xa, 0), QPoint(xb, 0), QPoint(xb, 0)});
        shapes.FillPolygon({c, QPoint(w - xa, h), QPoint(w - xb, h), QPoint(w - xb, h)});
    }
}

// Style 11: quadrilaterals closing from the top left towards the bottom right.
void PaintDiagonalFold(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    for (int i = 0; i <= 255; ++i) {
        const int x = MulDiv(i, w, 255);
        const int y = MulDiv(i, h, 255);
        shapes.Use(ramp.Step(i, 255));
        shapes.FillPolygon({QPoint(x, y), QPoint(0, h - y), QPoint(w, h), QPoint(w, 0)});
    }
}

// Style 12: quadrilaterals closing on the diagonal from both of its sides.
void PaintDiagonalPinch(ShapePainter& shapes, const Ramp& ramp, int w, int h) {
    for (int i = 0; i <= 255; ++i) {
        const int x = MulDiv(i, w / 2, 255);
        const int y = MulDiv(i, h / 2, 255);
        shapes.Use(ramp.Step(i, 255));
        shapes.FillPolygon({QPoint(x, y), QPoint(0, h), QPoint(w - x, h - y), QPoint(w, 0)});
    }
}

using StylePainter = void (*)(ShapePainter& shapes, const Ramp& ramp, int w, int h);

// The painters of styles 0 to 12, in style order.
constexpr StylePainter StylePainters[] = {
    PaintBands<Axis::Columns>,
    PaintBands<Axis::Rows>,
    PaintEllipses,
    PaintBoxes,
    PaintMirroredBands<Axis::Rows>,
    PaintMirroredBands<Axis::Columns>,
    PaintCornerBands<0>,
    PaintCornerBands<1>,
    PaintCornerBands<2>,
    PaintCornerBands<3>,
    PaintCentreFans,
    PaintDiagonalFold,
    PaintDiagonalPinch,
};
static_assert(std::size(StylePainters) == GradientStyleCount);

// Copies work onto canvas at (0, 0), clipped to the canvas.
void BlockCopy(QImage& canvas, const QImage& work) {
    const int width = std::min(canvas.width(), work.width());
    const int height = std::min(canvas.height(), work.height());
    if (width <= 0 || height <= 0) {
        return;
    }
    if (canvas.format() == work.format()) {
        const auto rowBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::memcpy(canvas.scanLine(y), work.constScanLine(y), rowBytes);
        }
        return;
    }
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), work, QRect(0, 0, width, height));
}

}  // namespace

void DrawGradient(QImage& canvas, int style, ColorRef color1, ColorRef color2, const Rect& rect) {
    const int w = rect.Right;
    const int h = rect.Bottom;
    if (w <= 0 || h <= 0) {
        return;
    }
    QImage work(w, h, QImage::Format_RGB32);
    if (work.isNull()) {
        return;
    }
    work.fill(Qt::black);
    if (style >= 0 && style < GradientStyleCount) {
        ShapePainter shapes(work);
        StylePainters[style](shapes, Ramp(color1, color2), w, h);
    }
    BlockCopy(canvas, work);
}

}  // namespace glimmer
