// The gradient painter, checked at the pixels that define each style: the first and the last
// band's colour, the centre and the corners.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>

#include "gfx/Gradient.h"
#include "gfx/TestPictures.h"

namespace glimmer {
namespace {

using test::Rgb;

constexpr ColorRef First = 0x1EC80A;   // red 10, green 200, blue 30
constexpr ColorRef Second = 0x8200FA;  // red 250, green 0, blue 130

// Step i of n between the two colours, computed apart from the painter: each channel moves by
// i * difference / n rounded half away from zero.
QRgb StepColor(int i, int n) {
    auto channel = [&](int start, int end) {
        return start + static_cast<int>(std::round(static_cast<double>(i) * (end - start) / n));
    };
    return qRgb(channel(RedOf(First), RedOf(Second)), channel(GreenOf(First), GreenOf(Second)),
                channel(BlueOf(First), BlueOf(Second))) &
           0x00FFFFFFu;
}

constexpr QRgb C1 = ToRgb(First) & 0x00FFFFFFu;
constexpr QRgb C2 = ToRgb(Second) & 0x00FFFFFFu;

QImage Paint(int style, int w, int h, ColorRef first = First, ColorRef second = Second) {
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    DrawGradient(canvas, style, first, second, Rect{0, 0, w, h});
    return canvas;
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(1, -1, 2), -1);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 3), 0);
    EXPECT_EQ(MulDiv(2, 1, 3), 1);
    EXPECT_EQ(MulDiv(256, 1920, 256), 1920);
    EXPECT_EQ(MulDiv(1 << 30, 4, 8), 1 << 29);  // the product needs 64 bits
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
}

struct PixelCase {
    int Style;
    int X;
    int Y;
    QRgb Expected;
};

// 300 x 200 bitmaps.
class GradientPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(GradientPixels, HasTheStyleColourAtItsDefiningPixel) {
    const PixelCase c = GetParam();
    const QImage canvas = Paint(c.Style, 300, 200);
    EXPECT_EQ(Rgb(canvas, c.X, c.Y), c.Expected)
        << "style " << c.Style << " at (" << c.X << ", " << c.Y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    DefiningPixels, GradientPixels,
    testing::Values(
        // Left to right and top to bottom: 256 bands ending exactly at the edge.
        PixelCase{0, 0, 100, C1}, PixelCase{0, 299, 100, C2},
        PixelCase{0, 150, 0, StepColor(128, 255)}, PixelCase{1, 150, 0, C1},
        PixelCase{1, 150, 199, C2}, PixelCase{1, 0, 100, StepColor(128, 255)},
        // Rectangles: steps move the box by less than a pixel here, so the edge pixels keep step
        // 1's colour; the innermost painted one is step 254's.
        PixelCase{3, 0, 0, StepColor(1, 255)}, PixelCase{3, 299, 199, C1},
        PixelCase{3, 149, 99, StepColor(254, 255)},
        // Mirrored ramps: R = 100 steps, the middle rows (columns) have the second colour.
        PixelCase{4, 10, 0, C1}, PixelCase{4, 10, 199, C1}, PixelCase{4, 10, 100, C2},
        PixelCase{4, 10, 99, C2}, PixelCase{4, 10, 50, StepColor(50, 100)}, PixelCase{5, 0, 10, C1},
        PixelCase{5, 299, 10, C1}, PixelCase{5, 150, 10, C2}, PixelCase{5, 149, 10, C2},
        PixelCase{5, 75, 10, StepColor(75, 150)},
        // Diagonal bands start in their corner.
        PixelCase{6, 0, 0, C1}, PixelCase{7, 299, 0, C1}, PixelCase{8, 299, 199, C1},
        PixelCase{9, 0, 199, C1},
        // Four fans: first colour at top left and bottom right, second at the other corners.
        PixelCase{10, 0, 0, C1}, PixelCase{10, 299, 199, C1}, PixelCase{10, 299, 0, C2},
        PixelCase{10, 0, 199, C2},
        // Quadrilaterals on the right edge: only the first reaches the bottom-left corner.
        PixelCase{11, 0, 199, C1},
        // Corners to the rising diagonal.
        PixelCase{12, 0, 0, C1}, PixelCase{12, 299, 199, C1}));

TEST(Gradient, EqualColoursGiveOneSolidColourInEveryStyle) {
    for (int style = 0; style < GradientStyleCount; ++style) {
        const QImage canvas = Paint(style, 61, 47, 0x336699, 0x336699);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                ASSERT_EQ(Rgb(canvas, x, y), 0x996633u)
                    << "style " << style << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Gradient, DescendingRampMirrorsTheAscendingOne) {
    const QImage up = Paint(0, 255, 3, 0x000000, 0xFFFFFF);
    const QImage down = Paint(0, 255, 3, 0xFFFFFF, 0x000000);
    for (int x = 0; x < 255; ++x) {
        ASSERT_EQ(qRed(up.pixel(x, 1)), 255 - qRed(down.pixel(x, 1))) << "at x " << x;
    }
}

// Whether colour is the colour of one of the steps first .. last of n.
bool IsStepBetween(QRgb colour, int first, int last, int n) {
    for (int i = first; i <= last; ++i) {
        if (colour == StepColor(i, n)) {
            return true;
        }
    }
    return false;
}

TEST(Gradient, EllipsesRunFromEarlyStepsInTheCornersToTheLastOnesInTheCentre) {
    const QImage ellipses = Paint(2, 300, 200);
    for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199)}) {
        EXPECT_TRUE(IsStepBetween(Rgb(ellipses, corner.x(), corner.y()), 0, 20, 155))
            << corner.x() << ", " << corner.y();
    }
    // The box grows by 4 pixels to the right and bottom, so the centre is at (W + 4) / 2.
    EXPECT_TRUE(IsStepBetween(Rgb(ellipses, 151, 101), 150, 155, 155))
        << std::hex << Rgb(ellipses, 151, 101);
}

TEST(Gradient, DiagonalBandsEndWithTheLastBandsInTheOppositeCorner) {
    // 255 bands: the far corner gets the colour of step 253 or 254, never quite the second.
    const std::array<QPoint, 4> opposite = {QPoint(299, 199), QPoint(0, 199), QPoint(0, 0),
                                            QPoint(299, 0)};
    for (int style = 6; style <= 9; ++style) {
        const QPoint corner = opposite[static_cast<std::size_t>(style - 6)];
        EXPECT_TRUE(
            IsStepBetween(Rgb(Paint(style, 300, 200), corner.x(), corner.y()), 253, 254, 255))
            << "style " << style;
    }
}

TEST(Gradient, RectanglesNeverReachTheSecondColour) {
    // Step 255's rectangle is empty on any size, so no pixel gets the second colour.
    for (const auto& [w, h] : {std::pair{100, 100}, {101, 77}, {510, 255}, {1920, 1080}, {7, 3}}) {
        const QImage canvas = Paint(3, w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_NE(Rgb(canvas, x, y), C2) << w << " x " << h << " at " << x << ", " << y;
            }
        }
    }
}

TEST(Gradient, CoversOnlyTheAreaFromTheOriginToTheRectanglesFarCorner) {
    QImage canvas(400, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // The left and top edges are not read: the gradient starts at (0, 0) all the same.
    DrawGradient(canvas, 0, First, Second, Rect{100, 10, 300, 15});
    EXPECT_EQ(Rgb(canvas, 0, 0), C1);
    EXPECT_EQ(Rgb(canvas, 299, 14), C2);
    EXPECT_EQ(Rgb(canvas, 300, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(canvas, 0, 15), 0xFFFFFFu);
}

TEST(Gradient, ThinBitmapsAndUnknownStylesPaintTheFreshWorkBitmap) {
    // No shape is painted, so the target receives the work bitmap as created: black.
    EXPECT_EQ(Rgb(Paint(4, 20, 1), 5, 0), 0u);
    EXPECT_EQ(Rgb(Paint(5, 1, 20), 0, 5), 0u);
    EXPECT_EQ(Rgb(Paint(13, 20, 20), 5, 5), 0u);
    EXPECT_EQ(Rgb(Paint(255, 20, 20), 5, 5), 0u);
}

}  // namespace
}  // namespace glimmer
