/*
 * Tests for RandomGenerator: draws stay in [0, n), two generators with one seed give the same
 * sequence, the first values follow a fixed linear congruential sequence, and two threads may draw
 * from one generator at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/Random.h"

namespace glimmer {
namespace {

TEST(Random, StaysInRangeAndRepeatsForASeed) {
    RandomGenerator a;
    RandomGenerator b;
    a.Seed(42);
    b.Seed(42);
    for (int i = 0; i < 1000; ++i) {
        const int n = 1 + i % 17;
        const int value = a.Next(n);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, n);
        ASSERT_EQ(value, b.Next(n));
    }
    // A bound of zero or below yields 0 rather than failing.
    EXPECT_EQ(a.Next(0), 0);
    EXPECT_EQ(a.Next(-3), 0);
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
    RandomGenerator random;
    random.Seed(0);
    // seed 0 -> 1 -> 134775814: results are the high 32 bits of seed * n.
    EXPECT_EQ(random.Next(1 << 16), 0);
    EXPECT_EQ(random.Next(1 << 16), static_cast<int>((134775814ull << 16) >> 32));
}

// Checks only that concurrent draws stay in range, not which values each thread gets.
TEST(Random, TwoThreadsMayDraw) {
    RandomGenerator random;
    random.Seed(7);
    auto draw = [&] {
        for (int i = 0; i < 20000; ++i) {
            ASSERT_LT(random.Next(10), 10);
        }
    };
    std::thread other(draw);
    draw();
    other.join();
}

}  // namespace
}  // namespace glimmer
