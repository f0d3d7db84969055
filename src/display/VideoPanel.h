// Where a video item's panel goes on the screen, by the item's size and position mode.
//
// The panel is one pixel larger than the clip (or than the clip fitted to the screen) in each
// direction; its black shows around the scaled clip.
//
//   1            the whole screen
//   2, 4         centred at the clip's size when it fits, else as 0
//   0            the clip fitted to the screen, at the fitted place
//   3, 5, other  at a random place, at the clip's size when it fits, else fitted first
#pragma once

#include <QRect>
#include <QSize>

namespace glimmer {

class RandomGenerator;

// The panel for a clip of size video on a screen of size screen in mode. A random place whose
// free space along an axis is 0 or less is 0 on that axis.
QRect PositionVideoPanel(int mode, QSize video, QSize screen, RandomGenerator& random);

}  // namespace glimmer
