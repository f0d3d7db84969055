// The effect families: one row each, with the family, its name for people (glimmer-fx's list and
// the gallery group effects by it) and its routine. The family enum, the routines' declarations
// and the dispatch table (EffectRegistry.cpp) are all expanded from this one list, so a family
// is added or renamed in one place.
//
// A family routine runs on the worker thread: it builds its pieces for kind (the effect's index
// within its family, from 1; 0 for the families of one effect, which ignore it), animates them
// with the thread's frame loop and returns when done or aborted.
#pragma once

#include <string_view>

namespace glimmer {

class TTransThread;

// FAMILY(family, name, routine), in effect number order.
#define GLIMMER_EFFECT_FAMILIES(FAMILY)                                                       \
    FAMILY(Slides, "Slides", RunSlides)                           /* 1-22, kind = number */   \
    FAMILY(Folds, "Folds", RunFolds)                              /* 23-64, number - 22 */    \
    FAMILY(LineDrops, "Line drops", RunLineDrops)                 /* 65-68, number - 64 */    \
    FAMILY(BoxOut, "Box out", RunBoxOut)                          /* 69 */                    \
    FAMILY(BoxIn, "Box in", RunBoxIn)                             /* 70 */                    \
    FAMILY(Ellipses, "Ellipses", RunEllipses)                     /* 71-76, number - 70 */    \
    FAMILY(Diagonals, "Diagonals", RunTriangleWipes)              /* 77-95, number - 76 */    \
    FAMILY(RandomShapes, "Random shapes", RunRandomShapes)        /* 96-100, number - 95 */   \
    FAMILY(InsideOutSweeps, "Inside-out sweeps", RunSpiralSweeps) /* 101-102, - 100 */        \
    FAMILY(Zooms, "Zooms", RunZooms)                              /* 103-114, number - 102 */ \
    FAMILY(Fades, "Fades", RunFades)                              /* 115-116, number - 114 */

enum class EffectFamily {
#define GLIMMER_FAMILY_ENUMERATOR(family, name, routine) family,
    GLIMMER_EFFECT_FAMILIES(GLIMMER_FAMILY_ENUMERATOR)
#undef GLIMMER_FAMILY_ENUMERATOR
};

#define GLIMMER_FAMILY_ROUTINE(family, name, routine) void routine(TTransThread& thread, int kind);
GLIMMER_EFFECT_FAMILIES(GLIMMER_FAMILY_ROUTINE)
#undef GLIMMER_FAMILY_ROUTINE

using FamilyRoutine = void (*)(TTransThread& thread, int kind);

struct FamilyInfo {
    EffectFamily Family;
    std::string_view Name;
    FamilyRoutine Routine;
};

// The row of family.
const FamilyInfo& FamilyOf(EffectFamily family);

}  // namespace glimmer
