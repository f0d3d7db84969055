/*
 * Builds the family dispatch table by expanding GLIMMER_EFFECT_FAMILIES, then answers lookups of
 * families, effects and routines by plain array indexing. The compile-time order checks on both
 * tables are what make that indexing land on the right row.
 */
#include "transitions/EffectRegistry.h"

namespace glimmer {

namespace {

constexpr FamilyInfo FamilyTable[] = {
#define GLIMMER_FAMILY_ROW(family, name, routine) {EffectFamily::family, name, routine},
    GLIMMER_EFFECT_FAMILIES(GLIMMER_FAMILY_ROW)
#undef GLIMMER_FAMILY_ROW
};

// The rows are in enum order, so that a family's row is found by its value.
constexpr bool FamiliesInEnumOrder() {
    for (std::size_t i = 0; i < std::size(FamilyTable); ++i) {
        if (static_cast<std::size_t>(FamilyTable[i].Family) != i) {
            return false;
        }
    }
    return true;
}
// A family listed out of enum order stops the build here rather than sending FamilyOf to the wrong
// row.
static_assert(FamiliesInEnumOrder());

}  // namespace

const FamilyInfo& FamilyOf(EffectFamily family) {
    return FamilyTable[static_cast<std::size_t>(family)];
}

std::span<const EffectInfo> Effects() {
    return EffectTable;
}

const EffectInfo* FindEffect(int number) {
    if (number < 1 || number > LastEffect) {
        return nullptr;
    }
    // Number 71 gives EffectTable[70]; 0, the direct copy, has no row and got null above.
    return &EffectTable[static_cast<std::size_t>(number - 1)];
}

FamilyRoutine RoutineFor(EffectFamily family) {
    return FamilyOf(family).Routine;
}

}  // namespace glimmer
