/*
 * Advances the item counter by the package's display order; any order value other than random or
 * mixed counts sequentially and wraps around. Random draws until the pick differs from the
 * previous item, and mixed hands out a shuffled deck of every index from its end, reshuffling when
 * it runs empty. The return value tells the clock whether later changes still need transitions.
 */
#include "app/SlideshowOrder.h"

#include <algorithm>
#include <utility>

#include "core/Random.h"

namespace glimmer {

bool SlideshowOrder::ChooseNextCounter(int itemCount, int displayOrder, bool introFirstItem) {
    const int n = itemCount;
    const int previous = ItemCounter;
    if (n > 0) {
        do {
            switch (static_cast<DisplayOrderKind>(displayOrder)) {
                case DisplayOrderKind::Random:
                    ItemCounter = NextRandom(n, previous, introFirstItem);
                    break;
                case DisplayOrderKind::Mixed:
                    ItemCounter = NextMixed(n, previous);
                    break;
                default:
                    ItemCounter = (ItemCounter + 1) % n;
                    break;
            }
        } while (n > 1 && introFirstItem && ItemCounter <= 0);
    }
    // E.g. an intro and one further item: right after the intro (previous 0) a transition is still
    // wanted, later ones are not; no items, or one, never need one.
    return n <= 1 || (introFirstItem && n == 2 && previous != 0);
}

int SlideshowOrder::NextRandom(int itemCount, int previous, bool introFirstItem) {
    // With an intro and two items, item 1 is the only one eligible, even when it was the last.
    if (introFirstItem && itemCount == 2) {
        return 1;
    }
    int next = Random.Next(itemCount);
    // A single item can only repeat itself, so the redraw is skipped.
    while (itemCount >= 2 && next == previous) {
        next = Random.Next(itemCount);
    }
    return next;
}

int SlideshowOrder::NextMixed(int itemCount, int previous) {
    if (MixedOrder.empty()) {
        RefillMixedOrder(itemCount, previous);
    }
    const int next = MixedOrder.back();
    MixedOrder.pop_back();
    return next;
}

void SlideshowOrder::RefillMixedOrder(int itemCount, int previous) {
    MixedOrder.resize(static_cast<std::size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i) {
        MixedOrder[static_cast<std::size_t>(i)] = i;
    }
    // Shuffle by random swaps; a new cycle must not start with the item shown last.
    int swaps = 0;
    while (true) {
        const int first = Random.Next(itemCount);
        const int second = Random.Next(itemCount);
        std::swap(MixedOrder[static_cast<std::size_t>(first)],
                  MixedOrder[static_cast<std::size_t>(second)]);
        ++swaps;
        // At least 3n+1 swaps are made, e.g. 13 with 4 items, then more until the cycle's first
        // item (the vector's end) differs from the one shown last.
        if (itemCount < 2 || (swaps > 3 * itemCount && MixedOrder.back() != previous)) {
            break;
        }
    }
}

bool IsFlashExtension(const std::string& extension) {
    // Uppercasing a copy makes the comparison case-insensitive.
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper == ".SWF" || upper == ".FLA";
}

}  // namespace glimmer
