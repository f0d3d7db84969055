// HEIC and AVIF test pictures, written by libheif's heif-enc, and a sideways HEIC made from one.
#pragma once

#include <QImage>

#include "support/TestFiles.h"

namespace glimmer::test {

// picture as a HEIC photo (HEVC) or, when avif, an AVIF picture (AV1), written by libheif's
// heif-enc at its best quality.
Bytes EncodeHeif(const QImage& picture, bool avif = false);

// heif (as EncodeHeif writes it) with its primary picture turned by an irot transform of
// quarterTurns (1 to 3) anticlockwise, as phones store a photo taken sideways.
Bytes WithHeifRotation(const Bytes& heif, int quarterTurns);

}  // namespace glimmer::test
