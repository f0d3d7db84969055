// Where an item's picture goes on the screen: its size and position mode.
//
//   0      scale to fit, aspect kept, centred (small pictures are enlarged)
//   1      stretch to fill the screen
//   2      natural size, centred (a larger picture is cut evenly on both sides)
//   3      natural size at a random place (a larger picture is cut at a random offset)
//   4      natural size centred if it fits, else reduced to fit
//   5      as 3 if it fits, else reduced to fit at a random place
//   other  reduced (or enlarged) to fit, at a random place
#pragma once

#include "gfx/Rect.h"

namespace glimmer {

class RandomGenerator;

// The destination rectangle of a picW x picH picture on a screenW x screenH composed picture in
// mode. Random places are drawn from random, x before y.
Rect PlaceItem(int mode, int screenW, int screenH, int picW, int picH, RandomGenerator& random);

}  // namespace glimmer
