// A real picture that keeps a decoder busy for seconds: a large PNG, for tests of what a run does
// while its GUI thread decodes.
#pragma once

#include "support/TestFiles.h"

namespace glimmer::test {

// An 11000x11000 RGBA PNG, interlaced, every row Paeth-filtered: about 500 KB that take the
// PNG decoder several seconds (over 3 s here) and about 500 MB while it runs.
Bytes SlowToDecodePng();

}  // namespace glimmer::test
