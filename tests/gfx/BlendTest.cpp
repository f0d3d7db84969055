// Fitting, masked drawing, the picture effects and fitted drawing, on tiny pictures.
#include <gtest/gtest.h>

#include "gfx/Blend.h"
#include "gfx/TestPictures.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using test::Rgb;
using test::Solid;
using test::TwoHalves;

using namespace test::opaque;

// One table row: the area's size, the picture's size and the expected rectangle as left, top,
// right, bottom.
struct FitCase {
    int AreaW, AreaH, PicW, PicH;
    Rect Expected;
};

class FitRectCases : public testing::TestWithParam<FitCase> {};

// For an 800 x 600 area and a 1000 x 500 picture, the width limits the fit to 800 x 400, centred
// with 100 rows above and below: {0, 100, 800, 500}.
TEST_P(FitRectCases, GivesTheLargestCentredRectangleOfThePicturesShape) {
    const FitCase c = GetParam();
    EXPECT_EQ(FitRect(c.AreaW, c.AreaH, c.PicW, c.PicH), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitRectCases,
    testing::Values(FitCase{800, 600, 1000, 500, {0, 100, 800, 500}},
                    FitCase{1024, 768, 1200, 400, {0, 213, 1024, 554}},
                    FitCase{800, 600, 400, 300, {0, 0, 800, 600}},  // same shape: enlarged
                    FitCase{800, 600, 300, 600, {250, 0, 550, 600}},
                    // 5 x 3 / 6 = 2.5 rounds half to even: 2, not 3.
                    FitCase{3, 100, 6, 5, {0, 49, 3, 51}},
                    // Any zero size gives the whole area.
                    FitCase{800, 600, 0, 300, {0, 0, 800, 600}},
                    FitCase{800, 600, 400, 0, {0, 0, 800, 600}},
                    FitCase{0, 600, 400, 300, {0, 0, 0, 600}},
                    FitCase{800, 0, 400, 300, {0, 0, 800, 0}}));

// The right and bottom edges are exclusive: {2, 3, 6, 8} covers x 2 to 5 and y 3 to 7. The 4 x 4
// picture is stretched to fill 4 x 5 pixels.
TEST(BlendPicture, WithoutMaskCoversTheRectangleOpaquelyAndNothingElse) {
    QImage target = Solid(10, 10, White);
    BlendPicture(Solid(4, 4, Red), target, Rect{2, 3, 6, 8}, nullptr);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            ASSERT_EQ(target.pixel(x, y), inside ? Red : White) << x << ", " << y;
        }
    }
    // A rectangle reaching outside is clipped.
    BlendPicture(Solid(4, 4, Blue), target, Rect{-5, -5, 3, 3}, nullptr);
    // Only x and y 0 to 2 of the {-5, -5, 3, 3} rectangle fall inside the target, so (3, 3) keeps
    // the red from the first draw.
    EXPECT_EQ(target.pixel(0, 0), Blue);
    EXPECT_EQ(target.pixel(2, 2), Blue);
    EXPECT_EQ(target.pixel(3, 3), Red);
}

// The mask's blue channel is the picture's opacity, the mask scaled to exactly the rectangle
// whatever its own size.
class HalfMask : public testing::TestWithParam<QSize> {};

// The mask is stretched over all 40 columns, so columns below 20 keep the background and those
// from 20 on show the picture. The columns checked stay clear of 15 to 24, so rounding at the
// mask's middle edge does not matter.
TEST_P(HalfMask, ShowsTheRightHalfOfThePictureOverTheBackground) {
    const QSize maskSize = GetParam();
    QImage target = Solid(40, 20, Green);
    const QImage mask = TwoHalves(maskSize.width(), maskSize.height(), Black, White);
    BlendPicture(Solid(16, 12, Red), target, Rect{0, 0, 40, 20}, &mask);
    for (int y = 0; y < 20; ++y) {
        for (int x : {0, 5, 14}) {
            ASSERT_EQ(target.pixel(x, y), Green) << x << ", " << y;
        }
        for (int x : {25, 34, 39}) {
            ASSERT_EQ(target.pixel(x, y), Red) << x << ", " << y;
        }
    }
}

// Mask sizes that are smaller, of another shape, and larger than the rectangle.
INSTANTIATE_TEST_SUITE_P(MaskSizes, HalfMask,
                         testing::Values(QSize(8, 8), QSize(4, 2), QSize(200, 50)));

TEST(BlendPicture, MaskValuesBlendAndOnlyBlueCounts) {
    const QImage picture = Solid(8, 8, Red);
    // The same draw with no mask, kept for comparison with the white-mask case.
    const QImage unmasked = [&] {
        QImage target = Solid(12, 12, Green);
        BlendPicture(picture, target, Rect{2, 2, 10, 10}, nullptr);
        return target;
    }();
    struct Case {
        QImage Mask;
        QRgb Centre;
    };
    // Blue 0x80 is an opacity of 128 of 255: red 255 × 128 / 255 = 128 and green 255 × 127 / 255 =
    // 127.
    const Case cases[] = {
        {Solid(3, 3, White), Red},
        {Solid(3, 3, Black), Green},
        {Solid(3, 3, 0xFFFFFF00u), Green},  // yellow: no blue, so no picture
        {Solid(3, 3, 0xFF000080u), qRgb(128, 127, 0)},
        {QImage(), Green},  // an empty mask hides the picture
    };
    for (const Case& c : cases) {
        QImage target = Solid(12, 12, Green);
        BlendPicture(picture, target, Rect{2, 2, 10, 10}, &c.Mask);
        EXPECT_EQ(target.pixel(6, 6), c.Centre) << std::hex << c.Centre;
        EXPECT_EQ(target.pixel(0, 0), Green) << "outside the rectangle";
        EXPECT_EQ(target.pixel(11, 11), Green) << "outside the rectangle";
        if (c.Centre == Red) {
            EXPECT_EQ(target, unmasked) << "a white mask looks like no mask";
        }
    }
}

// Effect 2 turns pixels gray, effect 1 mirrors left and right, and other numbers leave the picture
// as it is.
TEST(ApplyItemEffect, GrayLevelsMirrorAndNothingElse) {
    QImage gray = Solid(2, 1, qRgb(0, 100, 200));
    gray.setPixel(1, 0, qRgb(255, 255, 255));
    ApplyItemEffect(gray, 2);
    EXPECT_EQ(Rgb(gray, 0, 0), 0x787878u);  // 0.3 x 200 + 0.6 x 100 + 0.1 x 0 = 120
    EXPECT_EQ(Rgb(gray, 1, 0), 0xFFFFFFu);
    // 0.3 x 5 + 0.6 x 0 + 0.1 x 0 = 1.5 rounds to even (2); 0.3 x 15 = 4.5 to 4.
    QImage halves = Solid(2, 1, qRgb(0, 0, 5));
    halves.setPixel(1, 0, qRgb(0, 0, 15));
    ApplyItemEffect(halves, 2);
    EXPECT_EQ(Rgb(halves, 0, 0), 0x020202u);
    EXPECT_EQ(Rgb(halves, 1, 0), 0x040404u);

    // Mirroring swaps the red left half and the blue right half.
    QImage mirrored = TwoHalves(6, 3, Red, Blue);
    ApplyItemEffect(mirrored, 1);
    EXPECT_EQ(mirrored.pixel(0, 1), Blue);
    EXPECT_EQ(mirrored.pixel(5, 1), Red);

    for (int effect : {0, 3, -1}) {
        QImage same = TwoHalves(6, 3, Red, Blue);
        ApplyItemEffect(same, effect);
        EXPECT_EQ(same, TwoHalves(6, 3, Red, Blue)) << "effect " << effect;
    }
}

// The last two arguments are the area's width and height from the origin. The rectangle is cut to
// that area, so only x 4 to 9 and y 2 to 9 turn red.
TEST(DrawGraphicFitted, DrawsIntoTheRectangleOfTheAreaOnly) {
    QImage canvas = Solid(20, 10, White);
    DrawGraphicFitted(Solid(5, 5, Red), canvas, Rect{4, 2, 14, 12}, 10, 10);
    EXPECT_EQ(canvas.pixel(4, 2), Red);
    EXPECT_EQ(canvas.pixel(9, 9), Red);
    EXPECT_EQ(canvas.pixel(10, 5), White) << "outside the 10 x 10 area";
    EXPECT_EQ(canvas.pixel(3, 2), White);

    // A zero-width area and a zero-width rectangle each leave the canvas unchanged.
    QImage untouched = Solid(20, 10, White);
    DrawGraphicFitted(Solid(5, 5, Red), untouched, Rect{0, 0, 10, 10}, 0, 10);
    DrawGraphicFitted(Solid(5, 5, Red), untouched, Rect{5, 5, 5, 9}, 20, 10);
    EXPECT_EQ(untouched, Solid(20, 10, White));
}

// Each pixel is laid over black by its alpha: opaque red stays red, transparent white becomes
// black, and blue at alpha 128 becomes blue 128.
TEST(OpaquePicture, ComposesTransparencyOverBlack) {
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(255, 255, 255, 0));
    picture.setPixel(2, 0, qRgba(0, 0, 255, 128));
    const QImage opaque = OpaquePicture(picture);
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_EQ(opaque.pixel(0, 0), Red);
    EXPECT_EQ(opaque.pixel(1, 0), Black);
    EXPECT_EQ(opaque.pixel(2, 0), qRgb(0, 0, 128));
}

}  // namespace
}  // namespace glimmer
