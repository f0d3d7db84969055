// What the surface shows at chosen frames of a few effects, pixel for pixel.
#include <gtest/gtest.h>

#include <set>
#include <vector>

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

// Which picture a pixel of a frame came from: TracePicture keeps the tag in the blue byte.
int Tag(const QImage& frame, int x, int y) {
    return qBlue(frame.pixel(x, y));
}

// The first frame of these changes nothing: the ellipses start with no region (or, for "Ellipse
// In", a hole whose rounded corners still hold the picture's corners), the triangle wipes with
// triangles of no area, and box in with a box as large as the picture.
TEST(ShapeEffects, FirstFrameChangesNothing) {
    struct Case {
        int Effect;
        int Width;
        int Height;
        int Steps;
    };
    std::vector<Case> cases = {{70, 80, 60, 8}, {71, 80, 60, 8}, {72, 800, 600, 32}};
    for (int effect = 73; effect <= 95; ++effect) {
        cases.push_back({effect, 80, 60, 8});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Effect);
        const QImage oldPicture = TracePicture(c.Width, c.Height, 1);
        const TransitionRun run = RunTransition(
            oldPicture, TracePicture(c.Width, c.Height, 2),
            {.Effect = c.Effect, .Steps = c.Steps, .KeepFrames = {1, 2}, .AbortAfter = 2});
        EXPECT_EQ(run.Frames.at(1), oldPicture);
        EXPECT_NE(run.Frames.at(2), oldPicture);
    }
}

TEST(ShapeEffects, EllipseInUncoversTheCornersInItsSecondFrame) {
    const QImage oldPicture = TracePicture(800, 600, 1);
    const TransitionRun run =
        RunTransition(oldPicture, TracePicture(800, 600, 2),
                      {.Effect = 72, .Steps = 32, .KeepFrames = {1, 2}, .AbortAfter = 2});
    for (const QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599), QPoint(799, 599)}) {
        EXPECT_EQ(Tag(run.Frames.at(1), corner.x(), corner.y()), 1);
        EXPECT_EQ(Tag(run.Frames.at(2), corner.x(), corner.y()), 2);
    }
    // The hole still holds the centre.
    EXPECT_EQ(Tag(run.Frames.at(2), 400, 300), 1);
}

// Fade weights as the fades' table gives them: runs of (first, step, count) per S. A crossfade
// from black to white shows its weight; a fade to black between two white pictures shows the
// weight of the picture drawn over black.
TEST(ShapeEffects, FadeWeights) {
    struct Run {
        int First;
        int Step;
        int Count;
    };
    struct Case {
        int Steps;
        std::vector<Run> Crossfade;
        std::vector<Run> FadeToBlack;
    };
    const Case cases[] = {
        {4, {{191, 0, 1}}, {{128, 0, 1}}},
        {32, {{23, 23, 11}}, {{209, -46, 5}, {22, 46, 6}}},
        {200, {{3, 3, 84}}, {{249, -6, 42}, {4, 6, 42}}},
    };
    QImage black(20, 2, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage white(20, 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    auto expand = [](const std::vector<Run>& runs) {
        std::vector<int> weights;
        for (const Run& r : runs) {
            for (int k = 0; k < r.Count; ++k) {
                weights.push_back(r.First + k * r.Step);
            }
        }
        return weights;
    };
    for (const Case& c : cases) {
        for (const int effect : {115, 116}) {
            SCOPED_TRACE(testing::Message() << effect << ", S " << c.Steps);
            const std::vector<int> weights = expand(effect == 115 ? c.Crossfade : c.FadeToBlack);
            std::vector<int> keep(weights.size());
            for (std::size_t k = 0; k < keep.size(); ++k) {
                keep[k] = static_cast<int>(k) + 1;
            }
            const TransitionRun run =
                RunTransition(effect == 115 ? black : white, white,
                              {.Effect = effect, .Steps = c.Steps, .KeepFrames = keep});
            ASSERT_EQ(run.Report.Frames, static_cast<int>(weights.size()));
            for (std::size_t k = 0; k < weights.size(); ++k) {
                const QImage& frame = run.Frames.at(static_cast<int>(k) + 1);
                for (const int x : {0, 13, 19}) {
                    ASSERT_EQ(frame.pixel(x, 1), qRgb(weights[k], weights[k], weights[k]))
                        << "frame " << k + 1 << ", x " << x;
                }
            }
        }
    }
}

// The quarter clocks add the whole half-picture triangle in the frame in which the hand passes
// the far corner, so that their last frame (i = S) already shows the whole new picture.
TEST(ShapeEffects, QuarterClocksLeaveNoSliver) {
    for (const QSize size : {QSize(80, 60), QSize(81, 61), QSize(60, 90)}) {
        for (const int steps : {7, 8}) {
            for (int effect = 88; effect <= 91; ++effect) {
                SCOPED_TRACE(testing::Message() << effect << ", " << size.width() << "x"
                                                << size.height() << ", S " << steps);
                const QImage newPicture = TracePicture(size.width(), size.height(), 2);
                const TransitionRun run =
                    RunTransition(TracePicture(size.width(), size.height(), 1), newPicture,
                                  {.Effect = effect, .Steps = steps, .KeepFrames = {steps + 1}});
                EXPECT_EQ(run.Frames.at(steps + 1), newPicture);
            }
        }
    }
    // "Quarter Clock To Bottom Right" on 80 x 60 with S = 8: u(4) = 70, u(5) = 88, so frame 6
    // (i = 5) shows the whole triangle above the diagonal from (80, 0) to (0, 60).
    const TransitionRun run = RunTransition(TracePicture(80, 60, 1), TracePicture(80, 60, 2),
                                            {.Effect = 88, .Steps = 8, .KeepFrames = {5, 6}});
    EXPECT_EQ(Tag(run.Frames.at(5), 79, 0), 1);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; 3 * (x + 1) + 4 * (y + 1) <= 240; ++x) {
            ASSERT_EQ(Tag(run.Frames.at(6), x, y), 2) << x << ", " << y;
        }
    }
}

TEST_F(EffectGeometry, LineDropStretchesTheLeadingLineAheadOfTheBand) {
    // "Line Drop From Right", S = 8: bands of 10 columns; after frame k columns 0..10k show the
    // new picture and every column from 10k on repeats its column 10k.
    const TransitionRun run =
        RunTransition(Old, New, {.Effect = 65, .Steps = 8, .KeepFrames = {1, 4, 7}});
    for (const int k : {1, 4, 7}) {
        SCOPED_TRACE(k);
        const QImage& frame = run.Frames.at(k);
        EXPECT_TRUE(ColumnsShow(frame, 0, 10 * k, New));
        for (int x = 10 * k; x < W; ++x) {
            ASSERT_TRUE(SameColumn(frame, x, New, 10 * k)) << x;
        }
    }
    // "Line Drop From Up" on 8 x 60 with S = 6: the band climbs 10 rows per frame from the
    // bottom, and every row above it repeats the row at its top edge.
    const QImage oldPicture = TracePicture(8, 60, 1);
    const QImage newPicture = TracePicture(8, 60, 2);
    const TransitionRun up =
        RunTransition(oldPicture, newPicture, {.Effect = 68, .Steps = 6, .KeepFrames = {2}});
    EXPECT_TRUE(RowsShow(up.Frames.at(2), 40, 60, newPicture));
    for (int y = 0; y < 40; ++y) {
        ASSERT_TRUE(SameRow(up.Frames.at(2), y, newPicture, 40)) << y;
    }
}

TEST(ShapeEffects, ZoomsReachTheirBoxes) {
    // With S = 1 every zoom reaches its final box in its one frame.
    const QImage oldPicture = TracePicture(80, 60, 1);
    const QImage newPicture = TracePicture(80, 60, 2);
    for (int effect = 103; effect <= 114; ++effect) {
        SCOPED_TRACE(effect);
        const TransitionRun run = RunTransition(oldPicture, newPicture,
                                                {.Effect = effect, .Steps = 1, .KeepFrames = {1}});
        EXPECT_EQ(run.Frames.at(1), newPicture);
    }
    // "Zoom From Bottom Right", S = 4: frame 2 shows the whole new picture squeezed into the box
    // (40, 30, 80, 60), and the old picture elsewhere.
    const TransitionRun run =
        RunTransition(oldPicture, newPicture, {.Effect = 107, .Steps = 4, .KeepFrames = {2}});
    const QImage& frame = run.Frames.at(2);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(Tag(frame, x, y), x >= 40 && y >= 30 ? 2 : 1) << x << ", " << y;
        }
    }
    // Squeezed to half its size: the box's right half shows the picture's right half.
    EXPECT_GE(qRed(frame.pixel(79, 59)), 76);
    EXPECT_LT(qRed(frame.pixel(40, 59)), 4);
}

TEST(ShapeEffects, SweepFromInsideOutStartsWithTheBlockLeftOfAndAboveTheCentre) {
    // Blocks of Ceil(80 / 8) x Ceil(60 / 8) = 10 x 8 pixels; the first ends at the centre.
    const TransitionRun run = RunTransition(TracePicture(80, 60, 1), TracePicture(80, 60, 2),
                                            {.Effect = 101, .Steps = 32, .KeepFrames = {1}});
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(Tag(run.Frames.at(1), x, y), x >= 30 && x < 40 && y >= 22 && y < 30 ? 2 : 1)
                << x << ", " << y;
        }
    }
}

TEST(ShapeEffects, SweepFromOutsideInStartsWithAWholeBlockInTheTopLeftCorner) {
    // Blocks of 10 x 8 pixels; the first covers the corner whole, the second lies 8 pixels to
    // its right (a step of Ceil(60 / (32 / 4)) = 8).
    const TransitionRun run = RunTransition(TracePicture(80, 60, 1), TracePicture(80, 60, 2),
                                            {.Effect = 102, .Steps = 32, .KeepFrames = {1, 2}});
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(Tag(run.Frames.at(1), x, y), x < 10 && y < 8 ? 2 : 1) << x << ", " << y;
            ASSERT_EQ(Tag(run.Frames.at(2), x, y), x < 18 && y < 8 ? 2 : 1) << x << ", " << y;
        }
    }
}

TEST(ShapeEffects, RandomHorizontalLinesRevealOneBandPerFrame) {
    // S = 200 on a picture 600 high: 200 bands of 3 rows, one per frame, each once.
    std::vector<int> keep(200);
    for (int k = 0; k < 200; ++k) {
        keep[static_cast<std::size_t>(k)] = k + 1;
    }
    const TransitionRun run = RunTransition(TracePicture(8, 600, 1), TracePicture(8, 600, 2),
                                            {.Effect = 96, .Steps = 200, .KeepFrames = keep});
    ASSERT_EQ(run.Report.Frames, 200);
    std::set<int> bands;
    std::vector<bool> shown(600, false);
    for (int k = 1; k <= 200; ++k) {
        const QImage& frame = run.Frames.at(k);
        std::vector<int> added;
        for (int y = 0; y < 600; ++y) {
            const bool now = Tag(frame, 0, y) == 2 && Tag(frame, 7, y) == 2;
            ASSERT_TRUE(now || !shown[static_cast<std::size_t>(y)]) << "frame " << k;
            if (now && !shown[static_cast<std::size_t>(y)]) {
                added.push_back(y);
                shown[static_cast<std::size_t>(y)] = true;
            }
        }
        ASSERT_EQ(added.size(), 3u) << "frame " << k;
        ASSERT_EQ(added[0] % 3, 0);
        ASSERT_EQ(added[2], added[0] + 2);
        bands.insert(added[0] / 3);
    }
    EXPECT_EQ(bands.size(), 200u);
}

}  // namespace
}  // namespace glimmer::test
