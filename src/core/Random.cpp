/*
 * Implements the run's one generator: each draw, under the lock, advances the 32-bit state and
 * scales it to the asked range, and RunRandom hands out a single function-local instance.
 */
#include "core/Random.h"

#include <chrono>

namespace glimmer {

int RandomGenerator::Next(int n) {
    if (n <= 0) {
        return 0;
    }
    std::lock_guard guard(Lock);
    State = State * 134775813u + 1u;
    // The product fits in 64 bits, so nothing overflows. For example, n = 6 with State 0x80000000
    // gives 3 × 2^32, and shifting that right by 32 gives 3.
    return static_cast<int>((static_cast<std::uint64_t>(State) * static_cast<std::uint64_t>(n)) >>
                            32);
}

void RandomGenerator::Seed(std::uint32_t seed) {
    std::lock_guard guard(Lock);
    State = seed;
}

void RandomGenerator::SeedFromClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    Seed(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

RandomGenerator& RunRandom() {
    static RandomGenerator generator;
    return generator;
}

}  // namespace glimmer
