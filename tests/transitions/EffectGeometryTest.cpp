// What the surface shows at chosen frames of a few effects, pixel for pixel.
#include <gtest/gtest.h>

#include "TransitionRun.h"

namespace glimmer::test {
namespace {

// Columns [from, to) of frame equal the same columns of picture.
bool ColumnsShow(const QImage& frame, int from, int to, const QImage& picture) {
    for (int x = from; x < to; ++x) {
        if (!SameColumn(frame, x, picture, x)) {
            return false;
        }
    }
    return true;
}

bool RowsShow(const QImage& frame, int from, int to, const QImage& picture) {
    for (int y = from; y < to; ++y) {
        if (!SameRow(frame, y, picture, y)) {
            return false;
        }
    }
    return true;
}

class EffectGeometry : public testing::Test {
protected:
    static constexpr int W = 80;
    static constexpr int H = 6;
    const QImage Old = TracePicture(W, H, 1);
    const QImage New = TracePicture(W, H, 2);
};

TEST_F(EffectGeometry, SlideFromLeftShowsTheRightEdgeOfThePictureFirst) {
    // 20 steps of 4 pixels: after step k target columns 0..4k show picture columns 80-4k..80.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 5, .Steps = 20, .KeepFrames = {1, 7, 20}});
    for (const int k : {1, 7, 20}) {
        SCOPED_TRACE(k);
        const QImage& frame = run.Frames.at(k);
        for (int x = 0; x < 4 * k; ++x) {
            ASSERT_TRUE(SameColumn(frame, x, New, W - 4 * k + x)) << x;
        }
        EXPECT_TRUE(ColumnsShow(frame, 4 * k, W, Old));
    }
    EXPECT_EQ(run.Frames.at(20), New);
}

TEST_F(EffectGeometry, UnfoldFromLeftPaintsOneStepWideBands) {
    // Frame k paints x from 4(k-1) to 4k.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 23, .Steps = 20, .KeepFrames = {1, 9, 20}});
    for (const int k : {1, 9, 20}) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(ColumnsShow(run.Frames.at(k), 0, 4 * k, New));
        EXPECT_TRUE(ColumnsShow(run.Frames.at(k), 4 * k, W, Old));
    }
}

TEST_F(EffectGeometry, UnfoldFromRightEndsOnABandOfNoWidth) {
    // Frame 1 paints x from 76 to 80; frame 21, the last, a rectangle of no width.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 24, .Steps = 20, .KeepFrames = {1, 20, 21}});
    EXPECT_EQ(run.Report.Frames, 21);
    EXPECT_TRUE(ColumnsShow(run.Frames.at(1), 76, W, New));
    EXPECT_TRUE(ColumnsShow(run.Frames.at(1), 0, 76, Old));
    EXPECT_EQ(run.Frames.at(20), New);
    EXPECT_EQ(run.Frames.at(21), New);
}

TEST_F(EffectGeometry, VerticalLinesFromSidesCrossTheirCombs) {
    // N = 20, lines 2 wide every 4: frame k adds x 4(k-1)..4(k-1)+2 from the left and
    // 80-4(k-1)-2..80-4(k-1) from the right.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 43, .Steps = 20, .KeepFrames = {5, 20}});
    const QImage& frame = run.Frames.at(5);
    for (int x = 0; x < W; ++x) {
        const bool fromLeft = x < 20 && x % 4 < 2;
        const bool fromRight = x >= 60 && x % 4 >= 2;
        EXPECT_TRUE(SameColumn(frame, x, fromLeft || fromRight ? New : Old, x)) << x;
    }
    EXPECT_EQ(run.Frames.at(20), New);
}

TEST_F(EffectGeometry, HorizontalLinesFromLeftFillTheEvenStripsSecond) {
    // H = 60: strips of Ceil(60/32) = 2 rows, the 32 strips reaching row 64 and clipped at 60.
    // Odd strips (rows 0-1, 4-5, ...) are swept during frames 1..S, even ones during S+1..2S.
    const int height = 60;
    const QImage oldPicture = TracePicture(40, height, 1);
    const QImage newPicture = TracePicture(40, height, 2);
    const TransitionRun run =
        RunTransition(oldPicture, newPicture, {.Effect = 47, .Steps = 8, .KeepFrames = {4, 8, 12}});
    auto odd = [](int y) { return (y / 2) % 2 == 0; };
    for (int y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        // Frame 4: the odd strips are uncovered up to x = 20 (4 steps of 5).
        const QImage& frame4 = run.Frames.at(4);
        EXPECT_EQ(frame4.pixel(19, y), (odd(y) ? newPicture : oldPicture).pixel(19, y));
        EXPECT_EQ(frame4.pixel(20, y), oldPicture.pixel(20, y));
        // Frame 8: odd strips done, even strips untouched.
        EXPECT_TRUE(SameRow(run.Frames.at(8), y, odd(y) ? newPicture : oldPicture, y));
        // Frame 12: even strips uncovered up to x = 20 as well.
        EXPECT_EQ(run.Frames.at(12).pixel(19, y), newPicture.pixel(19, y));
        EXPECT_EQ(run.Frames.at(12).pixel(20, y), (odd(y) ? newPicture : oldPicture).pixel(20, y));
    }
    EXPECT_EQ(run.Final, newPicture);
}

TEST_F(EffectGeometry, DoorCloseOnAnOddWidthStopsOnePixelOffAndTheFinalPaintFixesIt) {
    // W = 801: left door 400 wide, right door 401; each travels 400.5 in 8 steps of 50.0625.
    const QImage oldPicture = TracePicture(801, 4, 1);
    const QImage newPicture = TracePicture(801, 4, 2);
    const TransitionRun run =
        RunTransition(oldPicture, newPicture, {.Effect = 9, .Steps = 8, .KeepFrames = {8}});
    const QImage& last = run.Frames.at(8);
    // The left door ends at offset +0.5, which rounds to its home.
    EXPECT_TRUE(ColumnsShow(last, 0, 400, newPicture));
    // The right door ends at offset -0.5, one pixel left of home. Its last column still shows
    // what frame 7 (offset 49.5625, drawn from column 450) put there: nothing is erased.
    for (int x = 400; x < 800; ++x) {
        ASSERT_TRUE(SameColumn(last, x, newPicture, x + 1)) << x;
    }
    EXPECT_TRUE(SameColumn(last, 800, newPicture, 750));
    EXPECT_EQ(run.Final, newPicture);
}

TEST_F(EffectGeometry, UnfoldFromUpUncoversRowsInOrder) {
    // Kind 3 of the folds: a band Ceil(6/3) = 2 rows high moving 2 rows per step.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 25, .Steps = 3, .KeepFrames = {1, 2}});
    EXPECT_TRUE(RowsShow(run.Frames.at(1), 0, 2, New));
    EXPECT_TRUE(RowsShow(run.Frames.at(1), 2, H, Old));
    EXPECT_TRUE(RowsShow(run.Frames.at(2), 0, 4, New));
    EXPECT_TRUE(RowsShow(run.Frames.at(2), 4, H, Old));
}

}  // namespace
}  // namespace glimmer::test
