// The one random generator of a run. Both the GUI thread and the transition worker draw from it,
// so every draw takes a lock. The sequence is a 32-bit linear congruential generator whose
// results are the high 32 bits of seed * n, which keeps small ranges evenly spread.
#pragma once

#include <cstdint>
#include <mutex>

namespace glimmer {

class RandomGenerator {
public:
    // Returns a uniform integer in 0 .. n - 1; 0 when n is 0 or negative.
    int Next(int n);
    void Seed(std::uint32_t seed);
    void SeedFromClock();

private:
    std::mutex Lock;
    std::uint32_t State = 0;
};

// The run's generator.
RandomGenerator& RunRandom();

// Random(n) of the run's generator.
inline int Random(int n) {
    return RunRandom().Next(n);
}

}  // namespace glimmer
