/*
 * Checks SlideshowOrder's choice of the next item. Presented seeds a RandomGenerator, lets
 * ChooseNextCounter pick a start and then one item per tick, and records each ItemCounter, so one
 * seed always gives one sequence. The tests compare fixed orders with a table and check that
 * random order (1) never repeats and that mixed order (2) shows each item once per cycle, with
 * item 0 as an intro that never returns. IsFlashExtension is checked apart, for case and exact
 * suffix.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/SlideshowOrder.h"
#include "core/Random.h"

namespace glimmer {
namespace {

// The items a slideshow presents: the start (intro or first choice), then one choice per tick.
std::vector<int> Presented(int items, int order, bool intro, int ticks, std::uint32_t seed = 1,
                           bool* emptied = nullptr) {
    RandomGenerator random;
    random.Seed(seed);
    SlideshowOrder sequence(random);
    // -1 means nothing has been presented yet, so the first ChooseNextCounter call picks the
    // start.
    sequence.ItemCounter = -1;
    bool empty = false;
    // An intro is shown first without a choice; with no items there is nothing to show, so a
    // choice is made as usual.
    if (intro && items > 0) {
        sequence.ItemCounter = 0;
    } else {
        // The returned flags are ORed, so emptied is true if any call returned true.
        empty |= sequence.ChooseNextCounter(items, order, intro);
    }
    std::vector<int> shown = {sequence.ItemCounter};
    for (int tick = 0; tick < ticks; ++tick) {
        empty |= sequence.ChooseNextCounter(items, order, intro);
        shown.push_back(sequence.ItemCounter);
    }
    if (emptied != nullptr) {
        *emptied = empty;
    }
    return shown;
}

TEST(SlideshowOrder, FixedOrdersFollowTheTable) {
    struct Case {
        int Items;
        int Order;
        bool Intro;
        std::vector<int> Shown;
        bool Emptied;
    };
    for (const Case& c : {
             // With intro and sequential order, 3 items go 0, 1, 2, 1, 2: item 0 is left out of
             // later cycles. With 2 items only item 1 stays, so it repeats and emptied is true, as
             // it is for a single item.
             Case{3, 0, false, {0, 1, 2, 0, 1, 2}, false},
             Case{3, 0, true, {0, 1, 2, 1, 2, 1}, false},
             Case{3, 7, false, {0, 1, 2, 0, 1, 2}, false},  // unknown orders count as sequential
             Case{2, 0, false, {0, 1, 0, 1, 0, 1}, false},
             Case{2, 1, false, {0, 1, 0, 1, 0, 1}, false},
             Case{2, 0, true, {0, 1, 1, 1, 1, 1}, true},
             Case{2, 1, true, {0, 1, 1, 1, 1, 1}, true},
             Case{2, 2, true, {0, 1, 1, 1, 1, 1}, true},
             Case{1, 0, false, {0, 0, 0, 0, 0, 0}, true},
         }) {
        bool emptied = false;
        auto shown = Presented(c.Items, c.Order, c.Intro, 5, 1, &emptied);
        // Which item comes first here depends on the seed, so only alternation is checked, and
        // these rows' Shown and Emptied are never compared.
        if (c.Items == 2 && c.Order != 0 && !c.Intro) {
            // Random and mixed with two items alternate, from whichever item comes first.
            for (std::size_t i = 1; i < shown.size(); ++i) {
                EXPECT_NE(shown[i], shown[i - 1]);
            }
            continue;
        }
        EXPECT_EQ(shown, c.Shown) << c.Items << " items, order " << c.Order << ", intro "
                                  << c.Intro;
        EXPECT_EQ(emptied, c.Emptied) << c.Items << " items, order " << c.Order;
    }
}

TEST(SlideshowOrder, RandomNeverRepeatsAndReachesEveryItem) {
    for (std::uint32_t seed : {1u, 2u, 99u}) {
        const auto shown = Presented(5, 1, false, 500, seed);
        std::set<int> seen(shown.begin(), shown.end());
        EXPECT_EQ(seen.size(), 5u);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            ASSERT_NE(shown[i], shown[i - 1]) << "seed " << seed << " at " << i;
        }
        const auto intro = Presented(3, 1, true, 50, seed);
        EXPECT_EQ(intro[0], 0);
        for (std::size_t i = 1; i < intro.size(); ++i) {
            ASSERT_NE(intro[i], 0);
            ASSERT_NE(intro[i], intro[i - 1]);
        }
    }
}

TEST(SlideshowOrder, MixedShowsEachItemOncePerCycle) {
    for (std::uint32_t seed : {3u, 4u, 5u, 6u}) {
        // 199 ticks plus the start make 200 items, exactly 40 cycles of 5.
        const auto shown = Presented(5, 2, false, 5 * 40 - 1, seed);
        for (std::size_t cycle = 0; cycle < 40; ++cycle) {
            const std::set<int> items(shown.begin() + 5 * cycle, shown.begin() + 5 * cycle + 5);
            ASSERT_EQ(items.size(), 5u) << "seed " << seed << " cycle " << cycle;
            if (cycle > 0) {
                // A new cycle must not start with the item that ended the previous one.
                ASSERT_NE(shown[5 * cycle], shown[5 * cycle - 1]) << "cycle starts with the last";
            }
        }
        // With an intro, 0 comes first and never again; the rest once per cycle.
        const auto intro = Presented(4, 2, true, 3 * 20, seed);
        EXPECT_EQ(intro[0], 0);
        for (std::size_t cycle = 0; cycle < 20; ++cycle) {
            // The 60 ticks after the intro form 20 cycles over items 1 to 3.
            const std::set<int> items(intro.begin() + 1 + 3 * cycle, intro.begin() + 4 + 3 * cycle);
            ASSERT_EQ(items, (std::set<int>{1, 2, 3}));
        }
    }
}

TEST(SlideshowOrder, FlashExtensionsInAnyCase) {
    EXPECT_TRUE(IsFlashExtension(".swf"));
    EXPECT_TRUE(IsFlashExtension(".Fla"));
    EXPECT_FALSE(IsFlashExtension(".jpg"));
    EXPECT_FALSE(IsFlashExtension(".swf2"));
}

}  // namespace
}  // namespace glimmer
