// The order in which the slideshow presents its items: sequential, random (never the same item
// twice in a row) or mixed (every item once per cycle, a cycle never starting with the item shown
// last), with an optional intro item (index 0) that is shown first and skipped afterwards.
#pragma once

#include <string>
#include <vector>

namespace glimmer {

class RandomGenerator;

enum class DisplayOrderKind { Sequential = 0, Random = 1, Mixed = 2 };

class SlideshowOrder {
public:
    explicit SlideshowOrder(RandomGenerator& random) : Random(random) {}

    // Index of the item the next tick presents.
    int ItemCounter = 0;

    // Moves ItemCounter to the next item. Returns true when every later change is to be
    // presented without a transition (one item, or an intro followed by a single item).
    bool ChooseNextCounter(int itemCount, int displayOrder, bool introFirstItem);

private:
    int NextRandom(int itemCount, int previous, bool introFirstItem);
    int NextMixed(int itemCount, int previous);
    void RefillMixedOrder(int itemCount, int previous);

    RandomGenerator& Random;
    std::vector<int> MixedOrder;  // what is left of the current cycle; taken from its end
};

// True for the extensions of Flash items (".SWF", ".FLA" in any case), which keep the clock
// ticking even when they are the only item.
bool IsFlashExtension(const std::string& extension);

}  // namespace glimmer
