// The registry, and every built effect run through it: frame and paint counts as the effect
// descriptions state them, and the end on the new picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "TransitionRun.h"
#include "transitions/EffectRegistry.h"

namespace glimmer::test {
namespace {

TEST(EffectRegistry, ListsEveryEffectOnceInOrder) {
    const auto effects = Effects();
    ASSERT_EQ(effects.size(), 116u);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const EffectInfo& e = effects[i];
        SCOPED_TRACE(e.Number);
        EXPECT_EQ(e.Number, static_cast<int>(i) + 1);
        EXPECT_EQ(FindEffect(e.Number), &e);
        EXPECT_FALSE(e.Name.empty());
        names.insert(e.Name);
        // Kinds count from 1 within a family and rise with the number; box in and out are
        // families of one effect without a kind.
        const bool single = e.Family == EffectFamily::BoxIn || e.Family == EffectFamily::BoxOut;
        if (single) {
            EXPECT_EQ(e.Kind, 0);
        } else if (i > 0 && effects[i - 1].Family == e.Family) {
            EXPECT_EQ(e.Kind, effects[i - 1].Kind + 1);
        } else {
            EXPECT_EQ(e.Kind, 1);
        }
    }
    // Only 89 and 90 share their text.
    EXPECT_EQ(names.size(), 115u);
    EXPECT_EQ(effects[88].Name, effects[89].Name);
    EXPECT_EQ(FindEffect(0), nullptr);
    EXPECT_EQ(FindEffect(117), nullptr);

    EXPECT_EQ(FindEffect(1)->Name, "Slide From Up Left");
    EXPECT_EQ(FindEffect(20)->Name, "Sliding Columns From Up & Bottom");
    EXPECT_EQ(FindEffect(43)->Family, EffectFamily::Folds);
    EXPECT_EQ(FindEffect(43)->Kind, 21);
    EXPECT_EQ(FindEffect(64)->Name, "Download From Up");
    EXPECT_EQ(FindEffect(116)->Name, "Fade To Black");
    for (int number = 1; number <= LastEffect; ++number) {
        EXPECT_NE(RoutineFor(FindEffect(number)->Family), nullptr) << number;
    }
}

// Frames of a slide effect, as its description states them.
int SlideFrames(int kind, int s) {
    switch (kind) {
        case 10:
            return s + 1;
        case 14:
        case 16:
        case 19:
        case 20:
            return s + 9 * (s / 4);
        default:
            return s;
    }
}

// Slides painted every frame; the staggered kinds paint a slide only once it enters its area.
std::optional<int> SlidePieces(int kind) {
    switch (kind) {
        case 9:
        case 17:
        case 18:
            return 2;
        case 10:
        case 11:
        case 12:
            return 4;  // "Door Open": two doors and two bands
        case 13:
        case 15:
        case 21:
        case 22:
            return 10;
        case 14:
        case 16:
        case 19:
        case 20:
            return std::nullopt;
        default:
            return 1;
    }
}

// Frames of a fold effect: as many as its longest band runs.
int FoldFrames(int kind, int w, int h, int s) {
    const int nw = std::min(s, w / 2);
    const int nh = std::min(s, h / 2);
    const int m = std::max(4, s / 3);
    const int n4 = std::min(s / 4, h / 4);
    switch (kind) {
        case 1:
        case 3:
        case 5:
            return s;
        case 11:
            return s + 2;
        case 14:
        case 16:
            return s + 9 * (s / 2);
        case 19:
        case 20:
            // In long double, S 32 gives 43.2 + 32 = 75.2, which rounds to 75, and S 8 gives 10.8
            // + 8 = 18.8, which rounds to 19. nearbyint rounds in the current rounding mode,
            // nearest by default.
            return static_cast<int>(std::nearbyint(9 * s * 0.15L + s));
        case 21:
            return nw;
        case 22:
            return nh;
        case 23:
            return 2 * nw;
        case 24:
        case 35:
        case 36:
        case 37:
        case 38:
            return 2 * nh;
        case 25:
        case 28:
        case 30:
        case 33:
            return 2 * s;
        case 26:
        case 27:
        case 31:
        case 32:
            return 2 * s + 1;
        case 29:
        case 34:
            return s + 1;
        case 39:
        case 40:
            return 10 * m + 1;
        case 41:
        case 42:
            return 4 * n4;
        default:
            return s + 1;
    }
}

// Bands of a fold effect; each is painted every frame.
int FoldBands(int kind) {
    // The tests run in this order, so every kind that reaches the end gets 2 bands, among them 5
    // to 10, 17, 18 and 21 to 24.
    if (kind <= 4) {
        return 1;
    }
    if (kind == 11 || kind == 12 || (kind >= 35 && kind <= 38) || kind == 41 || kind == 42) {
        return 4;
    }
    if ((kind >= 13 && kind <= 16) || kind == 39 || kind == 40) {
        return 10;
    }
    if (kind == 19 || kind == 20) {
        return 20;
    }
    if (kind >= 25 && kind <= 34) {
        return 32;
    }
    return 2;
}

// Frames of a spiral sweep: its block walked along the spiral as the description states it, one
// frame per position, until the spiral ends or the frame bound 4·S is passed.
int SpiralFrames(int kind, int w, int h, int s) {
    // Each block is an eighth of the picture, rounded up: 40×30 gives 5×4 blocks.
    const int bw = (w + 7) / 8;
    const int bh = (h + 7) / 8;
    // The sign decides which way the bounds move after each turn. Kind 2 pulls right and bottom in
    // and pushes left and top in, so the spiral shrinks. Kind 1 moves every bound outward.
    const int inward = kind == 2 ? 1 : -1;
    // Bounds in the order the block meets them: right, bottom, left, top.
    int bound[4];
    int x = 0;
    int y = 0;
    // Kind 1 starts one block up and left of the centre, inside a one-block box around it. The
    // other kind starts at the top-left corner, with bounds one past the last position a block
    // fits and -1 on the left and top.
    if (kind == 1) {
        bound[0] = w / 2;
        bound[1] = h / 2;
        bound[2] = w / 2 - bw;
        bound[3] = h / 2 - bh;
        x = bound[2];
        y = bound[3];
    } else {
        bound[0] = w - bw + 1;
        bound[1] = h - bh + 1;
        bound[2] = -1;
        bound[3] = -1;
    }
    // The step is ceil(4·H / S), worked in long double so the division is not truncated first: H
    // 30 with S 32 gives ceil(3.75) = 4.
    const int speed = static_cast<int>(std::ceil(static_cast<long double>(h) * 4 / s));
    int direction = 0;  // right, down, left, up
    int frames = 0;
    for (;;) {
        ++frames;  // the block is copied where it stands
        // Even directions move x and odd ones move y, and the reference lets one update serve
        // both.
        int& along = direction % 2 == 0 ? x : y;
        along += direction < 2 ? speed : -speed;
        const bool past = direction < 2 ? along >= bound[direction] : along <= bound[direction];
        if (past) {
            // The block stops on the bound it reached and then turns, so no position lies beyond
            // the bounds.
            along = bound[direction];
            // The side just travelled lies along the bound before this one; it moves by a block.
            const int side = (direction + 3) % 4;
            const int block = side % 2 == 0 ? bw : bh;
            bound[side] += (side < 2 ? -inward : inward) * block;
            direction = (direction + 1) % 4;
        }
        // The outward spiral ends once the block is back in the top-left corner, and the inward
        // one ends once opposite bounds have crossed.
        const bool done = kind == 1 ? x <= 0 && y <= 0 : bound[0] < bound[2] || bound[1] < bound[3];
        // The cap ends the loop even if the spiral never finishes, so at most 4·S + 1 frames are
        // counted; the table test accepts that same bound.
        if (done || frames > 4 * s) {
            return frames;
        }
    }
}

// Frames of effects 65 to 116, as their descriptions state them.
std::optional<int> ShapeFrames(const EffectInfo& e, int w, int h, int s) {
    // S³ is taken in long long so that large step counts cannot overflow int; it caps the cell
    // counts.
    const long long cube = 1LL * s * s * s;
    // The divisor is d rounded down to a multiple of 4, and at least 1, and the count is (d+1)²
    // divided by it rounded up. For d 32: (1089 + 31) / 32 = 35.
    auto cells = [&](int d) {
        const int m = std::max(1, (d / 4) * 4);
        return static_cast<int>(std::min<long long>(((d + 1) * (d + 1) + m - 1) / m, cube));
    };
    switch (e.Family) {
        case EffectFamily::LineDrops:
            return s - 1;
        case EffectFamily::BoxOut: {
            // This counts f from d up in steps of d while f < W/2 + d. W 80 with S 8 gives d 10
            // and f = 10, 20, 30, 40, so 4 frames; the box-in formula gives (40 + 9) / 10 = 4 as
            // well.
            const int d = std::max(w / s, 1);
            int frames = 0;
            for (int f = d; f < w / 2 + d; f += d) {
                ++frames;
            }
            return frames;
        }
        case EffectFamily::BoxIn: {
            const int d = std::max(w / s, 1);
            return (w / 2 + d - 1) / d;
        }
        case EffectFamily::Ellipses:
            // Up to the frame in which i > S / 1.5 (or 1.5·S), counting from i = 0.
            return e.Kind <= 2 ? (2 * s) / 3 + 2 : (3 * s) / 2 + 2;
        case EffectFamily::Diagonals:
            // For S 32, kind 11 runs 16 + 2 = 18 frames. An S of 1 falls through to s + 1 = 2.
            return e.Kind == 11 && s >= 2 ? (s + 1) / 2 + 2 : s + 1;
        case EffectFamily::RandomShapes:
            switch (e.Kind) {
                case 1:
                    return std::min(s, h);
                case 2:
                    return std::min(s, w);
                case 3:
                    return cells(std::min(s, h / 4));
                case 4:
                    return cells(std::min(s, h / 8));
                default:
                    // With S 4 the cap S³ = 64 is below 121.
                    return static_cast<int>(std::min<long long>(121, cube));
            }
        case EffectFamily::InsideOutSweeps:
            return SpiralFrames(e.Kind, w, h, s);
        case EffectFamily::Zooms:
            return s;
        case EffectFamily::Fades: {
            // For S 32, d = 23 and 254 / 23 = 11 frames. For S 4, d = 191 gives 1 frame. For S
            // 800, d is 0, is raised to 1, and gives 254 frames.
            const int d = std::max(765 / s, 1);
            return 254 / d;
        }
        default:
            return std::nullopt;
    }
}

// Paints per frame of effects 65 to 116.
int ShapePaints(const EffectInfo& e) {
    if (e.Family == EffectFamily::LineDrops) {
        return 2;  // the band and the stretched line
    }
    if (e.Family == EffectFamily::Zooms) {
        // Kind 12 paints four pieces per frame, kinds 10 and 11 paint two, and the rest paint one.
        return e.Kind == 12 ? 4 : e.Kind >= 10 ? 2 : 1;
    }
    return 1;
}

TEST(EffectTable, EveryBuiltEffectRunsItsFramesAndEndsOnTheNewPicture) {
    const int width = 80;
    const int height = 60;
    // The two third arguments give the old and new pictures their different content.
    const QImage from = TracePicture(width, height, 1);
    const QImage to = TracePicture(width, height, 2);
    for (const EffectInfo& effect : Effects()) {
        if (!RoutineFor(effect.Family)) {
            continue;
        }
        // Two step counts make integer divisions in the formulas come out differently.
        for (const int steps : {8, 32}) {
            SCOPED_TRACE(testing::Message()
                         << effect.Number << " " << effect.Name << ", S " << steps);
            const TransitionRun run =
                RunTransition(from, to, {.Effect = effect.Number, .Steps = steps});
            // ASSERT returns from the whole test function, so the first effect that does not
            // complete exactly once stops the remaining effects.
            ASSERT_EQ(run.Completions, 1);
            EXPECT_EQ(run.Report.EffectNumber, effect.Number);
            EXPECT_TRUE(run.Report.FinalPaint);
            EXPECT_EQ(run.Final, to);
            if (effect.Family == EffectFamily::Slides) {
                const int frames = SlideFrames(effect.Kind, steps);
                EXPECT_EQ(run.Report.Frames, frames);
                if (const auto pieces = SlidePieces(effect.Kind)) {
                    EXPECT_EQ(run.Report.Paints, *pieces * frames);
                }
            } else if (effect.Family == EffectFamily::Folds) {
                const int frames = FoldFrames(effect.Kind, width, height, steps);
                EXPECT_EQ(run.Report.Frames, frames);
                EXPECT_EQ(run.Report.Paints, FoldBands(effect.Kind) * frames);
            } else {
                const auto frames = ShapeFrames(effect, width, height, steps);
                if (frames) {
                    EXPECT_EQ(run.Report.Frames, *frames);
                } else {
                    EXPECT_GT(run.Report.Frames, 0);
                    EXPECT_LE(run.Report.Frames, 4 * steps + 1);
                }
                // Paints are compared against the measured frame count, so this also holds for
                // families that have no frame formula.
                EXPECT_EQ(run.Report.Paints, ShapePaints(effect) * run.Report.Frames);
            }
        }
    }
}

TEST(EffectTable, FrameCountsOfTheNamedCases) {
    struct Case {
        int Effect;
        int Width;
        int Height;
        int Steps;
        int Frames;
    };
    // Every entry's expected frame count is written out by hand. The list includes small step
    // counts (4) and a large one (800) that reach the clamps in the formulas.
    const Case cases[] = {
        {71, 800, 600, 32, 23},
        {72, 800, 600, 32, 23},
        {73, 800, 600, 32, 50},
        {76, 800, 600, 32, 50},
        {87, 800, 600, 32, 18},
        {98, 800, 600, 32, 35},
        {100, 800, 600, 32, 121},
        {101, 800, 600, 32, 77},
        {102, 800, 600, 32, 87},
        {115, 800, 600, 32, 11},
        {116, 800, 600, 32, 11},
        {115, 800, 600, 4, 1},
        {116, 800, 600, 4, 1},
        {102, 800, 600, 4, 17},
        {100, 800, 600, 4, 64},
        {115, 80, 60, 800, 254},
        {65, 80, 60, 200, 199},
        {69, 80, 60, 200, 40},
        // The outward spiral's first block stands in the corner, inside its bounds.
        {102, 40, 30, 32, 78},
        {102, 1280, 800, 55, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Effect << ", " << c.Width << "x" << c.Height << ", S " << c.Steps);
        const TransitionRun run =
            RunTransition(TracePicture(c.Width, c.Height, 1), TracePicture(c.Width, c.Height, 2),
                          {.Effect = c.Effect, .Steps = c.Steps});
        EXPECT_EQ(run.Report.Frames, c.Frames);
        // Every run, however many frames it took, must end on the new picture.
        EXPECT_EQ(run.Final, TracePicture(c.Width, c.Height, 2));
    }
}

// Subtracting 100 from the effect number gives kind 1 for 101 and kind 2 for 102.
TEST(EffectTable, SpiralSweepsRunTheFramesOfTheirPath) {
    struct Size {
        int Width;
        int Height;
    };
    for (const int effect : {101, 102}) {
        // The sizes cover a picture whose sides are not multiples of eight (37×23), a square one
        // and one taller than it is wide.
        for (const Size size : {Size{40, 30}, Size{37, 23}, Size{64, 64}, Size{30, 40}}) {
            // With one step the speed is 4·H, so each move jumps straight to a bound.
            for (const int steps : {1, 3, 4, 7, 10, 14, 20, 30, 45}) {
                SCOPED_TRACE(testing::Message() << effect << ", " << size.Width << "x"
                                                << size.Height << ", S " << steps);
                const TransitionRun run = RunTransition(TracePicture(size.Width, size.Height, 1),
                                                        TracePicture(size.Width, size.Height, 2),
                                                        {.Effect = effect, .Steps = steps});
                EXPECT_EQ(run.Report.Frames,
                          SpiralFrames(effect - 100, size.Width, size.Height, steps));
                EXPECT_EQ(run.Final, TracePicture(size.Width, size.Height, 2));
            }
        }
    }
}

TEST(EffectTable, AbortAfterTheFirstFrameStillEndsOnTheNewPicture) {
    const QImage from = TracePicture(40, 30, 1);
    const QImage to = TracePicture(40, 30, 2);
    for (const EffectInfo& effect : Effects()) {
        if (!RoutineFor(effect.Family)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << effect.Number << " " << effect.Name);
        const TransitionRun run =
            RunTransition(from, to, {.Effect = effect.Number, .Steps = 16, .AbortAfter = 1});
        ASSERT_EQ(run.Completions, 1);
        EXPECT_EQ(run.Report.Frames, 1);
        EXPECT_TRUE(run.Report.FinalPaint);
        EXPECT_EQ(run.Final, to);
    }
}

}  // namespace
}  // namespace glimmer::test
