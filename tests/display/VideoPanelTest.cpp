// Where a video item's panel goes, for every size and position mode.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "display/VideoPanel.h"

namespace glimmer {
namespace {

// QRect below is (left, top, width, height), unlike the placement Rect's two corners.
const QSize Screen(1024, 768);

// Panels are one pixel wider and taller than the video: 320 x 240 gives 321 x 241, centred at
// (1024 - 320) / 2 = 352 and (768 - 240) / 2 = 264. Mode 1 covers the screen whatever the video
// size.
TEST(PositionVideoPanel, FixedPlaces) {
    struct Case {
        int Mode;
        QSize Video;
        QRect Panel;
    };
    for (const Case& c : {
             Case{1, {320, 240}, {0, 0, 1024, 768}},
             Case{1, {4000, 100}, {0, 0, 1024, 768}},
             Case{2, {320, 240}, {352, 264, 321, 241}},
             Case{4, {320, 240}, {352, 264, 321, 241}},
             Case{2, {1024, 768}, {0, 0, 1025, 769}},  // fits exactly: one pixel over
             // Fitted: FitRect(1024, 768, 321, 241) is (0, 0, 1023, 768).
             Case{0, {320, 240}, {0, 0, 1024, 769}},
             // Too large for 2 and 4: fitted as 0. FitRect(1024, 768, 1921, 1081) is
             // (0, 96, 1024, 672).
             Case{2, {1920, 1080}, {0, 96, 1025, 577}},
             Case{4, {1920, 1080}, {0, 96, 1025, 577}},
             Case{0, {1920, 1080}, {0, 96, 1025, 577}},
         }) {
        RandomGenerator random;
        EXPECT_EQ(PositionVideoPanel(c.Mode, c.Video, Screen, random), c.Panel)
            << "mode " << c.Mode << " video " << c.Video.width() << "x" << c.Video.height();
    }
}

TEST(PositionVideoPanel, RandomPlacesStayOnTheScreen) {
    // -7 is no listed mode and is expected to place at random like 3, 5 and 6.
    for (const int mode : {3, 5, 6, -7}) {
        RandomGenerator random;
        // A separate seed per mode gives each its own repeatable sequence; 20000 draws are enough
        // to reach both ends of each range.
        random.Seed(static_cast<std::uint32_t>(mode + 100));
        int lowest = 1 << 30;
        int highestLeft = -1;
        int highestTop = -1;
        for (int i = 0; i < 20000; ++i) {
            const QRect panel = PositionVideoPanel(mode, {320, 240}, Screen, random);
            EXPECT_EQ(panel.size(), QSize(321, 241));
            lowest = std::min({lowest, panel.left(), panel.top()});
            highestLeft = std::max(highestLeft, panel.left());
            highestTop = std::max(highestTop, panel.top());
        }
        EXPECT_EQ(lowest, 0) << mode;
        EXPECT_EQ(highestLeft, 702) << mode;  // Random(1024 - 321)
        EXPECT_EQ(highestTop, 526) << mode;   // Random(768 - 241)
    }
}

// 1920 x 1080 fitted across 1024 fills the whole width, so only the top can vary, from 0 up to 768
// - 577 - 1 = 190.
TEST(PositionVideoPanel, ReducedClipAtRandomKeepsTheFilledSideAtZero) {
    RandomGenerator random;
    random.Seed(5);
    int highestTop = -1;
    for (int i = 0; i < 2000; ++i) {
        const QRect panel = PositionVideoPanel(3, {1920, 1080}, Screen, random);
        EXPECT_EQ(panel.size(), QSize(1025, 577));
        EXPECT_EQ(panel.left(), 0) << "no free space across";
        highestTop = std::max(highestTop, panel.top());
    }
    EXPECT_EQ(highestTop, 190);  // Random(768 - 577)
}

}  // namespace
}  // namespace glimmer
