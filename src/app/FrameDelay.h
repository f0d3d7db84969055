// The slideshow's frame delay: a transition on screen starts its frames at least this many
// milliseconds apart (the options panel's preview paces its own, a little slower). The transition
// log measures each transition against it.
#pragma once

namespace glimmer {

inline constexpr int SlideshowFrameDelayMs = 9;

}  // namespace glimmer
