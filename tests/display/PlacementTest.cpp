// The size and position modes on an 800 x 600 screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Random.h"
#include "display/Placement.h"

namespace glimmer {
namespace {

struct FixedCase {
    int Mode;
    int PicW, PicH;
    Rect Expected;
};

class FixedPlacement : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedPlacement, OnAn800By600Screen) {
    const FixedCase c = GetParam();
    RandomGenerator random;
    EXPECT_EQ(PlaceItem(c.Mode, 800, 600, c.PicW, c.PicH, random), c.Expected)
        << "mode " << c.Mode << ", " << c.PicW << " x " << c.PicH;
}

INSTANTIATE_TEST_SUITE_P(Table, FixedPlacement,
                         testing::Values(FixedCase{0, 400, 300, {0, 0, 800, 600}},
                                         FixedCase{1, 400, 300, {0, 0, 800, 600}},
                                         FixedCase{2, 400, 300, {200, 150, 600, 450}},
                                         FixedCase{4, 400, 300, {200, 150, 600, 450}},
                                         // 0.8 against 1.2: the width limits.
                                         FixedCase{0, 1000, 500, {0, 100, 800, 500}},
                                         FixedCase{4, 1000, 500, {0, 100, 800, 500}},
                                         FixedCase{2, 1000, 500, {-100, 50, 900, 550}},
                                         FixedCase{1, 1000, 500, {0, 0, 800, 600}},
                                         // An odd fitted width loses a pixel.
                                         FixedCase{0, 333, 600, {234, 0, 566, 600}},
                                         // Other modes fit at a random place; a picture of the
                                         // screen's shape has no room to move.
                                         FixedCase{9, 400, 300, {0, 0, 800, 600}},
                                         FixedCase{-1, 400, 300, {0, 0, 800, 600}}));

struct RandomCase {
    int Mode;
    int PicW, PicH;
    int MinLeft, MaxLeft, MinTop, MaxTop;
    int Width, Height;
};

class RandomPlacement : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomPlacement, StaysInItsRangeAndReachesItsEnds) {
    const RandomCase c = GetParam();
    RandomGenerator random;
    random.Seed(12345);
    int minLeft = 1 << 30, maxLeft = -(1 << 30), minTop = 1 << 30, maxTop = -(1 << 30);
    for (int i = 0; i < 4000; ++i) {
        const Rect r = PlaceItem(c.Mode, 800, 600, c.PicW, c.PicH, random);
        ASSERT_EQ(r.Width(), c.Width);
        ASSERT_EQ(r.Height(), c.Height);
        minLeft = std::min(minLeft, r.Left);
        maxLeft = std::max(maxLeft, r.Left);
        minTop = std::min(minTop, r.Top);
        maxTop = std::max(maxTop, r.Top);
    }
    EXPECT_EQ(minLeft, c.MinLeft);
    EXPECT_EQ(maxLeft, c.MaxLeft);
    EXPECT_EQ(minTop, c.MinTop);
    EXPECT_EQ(maxTop, c.MaxTop);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RandomPlacement,
    testing::Values(
        // Natural size at a random place; a larger picture at a zero or negative offset.
        RandomCase{3, 400, 300, 0, 399, 0, 299, 400, 300},
        RandomCase{3, 1000, 500, -199, 0, 0, 99, 1000, 500},
        RandomCase{5, 400, 300, 0, 399, 0, 299, 400, 300},
        // Too large for mode 5: fitted (0, 100, 800, 500), its top moved to 0 .. 199.
        RandomCase{5, 1000, 500, 0, 0, 0, 199, 800, 400},
        // Fitted 300 x 600 sits at left 250; moved to 0 .. 499.
        RandomCase{6, 300, 600, 0, 499, 0, 0, 300, 600}));

TEST(Placement, DrawsTheRandomPlaceXFirst) {
    RandomGenerator random;
    random.Seed(77);
    RandomGenerator same;
    same.Seed(77);
    const int x = same.Next(400);
    const int y = same.Next(300);
    EXPECT_EQ(PlaceItem(3, 800, 600, 400, 300, random), (Rect{x, y, x + 400, y + 300}));
    // Fixed modes draw nothing.
    PlaceItem(0, 800, 600, 400, 300, random);
    PlaceItem(4, 800, 600, 1000, 500, random);
    EXPECT_EQ(random.Next(1000), same.Next(1000));
}

TEST(Placement, APictureWithoutPixelsCoversTheScreen) {
    RandomGenerator random;
    for (int mode = -1; mode <= 6; ++mode) {
        EXPECT_EQ(PlaceItem(mode, 800, 600, 0, 300, random), (Rect{0, 0, 800, 600}));
    }
}

}  // namespace
}  // namespace glimmer
