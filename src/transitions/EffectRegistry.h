// The one list of the 116 effects. The options list, the dispatcher, glimmer-fx and the tests
// are all built from it: an effect is declared here once, with its number, its name as the
// options list shows it, its family and its kind (its index within the family, from 1).
#pragma once

#include <span>
#include <string_view>

namespace glimmer {

class TTransThread;

// Highest effect number; 0 is the direct copy.
constexpr int LastEffect = 116;

enum class EffectFamily {
    Slides,
    Folds,
    LineDrops,
    BoxOut,
    BoxIn,
    Ellipses,
    Diagonals,
    RandomShapes,
    InsideOutSweeps,
    Zooms,
    Fades,
};

struct EffectInfo {
    int Number;
    std::string_view Name;
    EffectFamily Family;
    int Kind;  // 0 for families of one effect
};

// Effects 1..116 in number order.
std::span<const EffectInfo> Effects();

// The effect with number, or null outside 1..116.
const EffectInfo* FindEffect(int number);

// A family routine: runs on the worker thread, builds its pieces for kind, animates them with
// the thread's frame loop and returns when done or aborted.
using FamilyRoutine = void (*)(TTransThread& thread, int kind);

// The routine of family, or null while the family is not built yet.
FamilyRoutine RoutineFor(EffectFamily family);

}  // namespace glimmer
