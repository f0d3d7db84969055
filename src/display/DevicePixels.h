// Logical and device pixels. Everything a package gives in pixels (places, sizes, margins) is in
// the screen's logical pixels; pictures are composed and shown in its device pixels, the logical
// ones times the screen's device pixel ratio (2 on a screen at 200 % scale), so that they are as
// sharp as the screen allows. Composed pictures do not carry their ratio in the QImage: the
// picture code works in plain pixels, and whoever composes says which ratio a picture has.
#pragma once

#include <QImage>
#include <QSize>

#include "gfx/Rect.h"

namespace glimmer {

// The device pixels of an area of logical size at ratio (rounded as Qt sizes its windows).
QSize DeviceSize(QSize logical, qreal ratio);

// A logical rectangle in device pixels: each edge times ratio, rounded.
Rect ToDevicePixels(const Rect& logical, qreal ratio);

// A picture composed at ratio `from` for a screen of ratio `to`: the same logical picture with
// the device pixels of the other screen (scaled smoothly), or the picture itself when the ratios
// are equal.
QImage AtDevicePixelRatio(const QImage& picture, qreal from, qreal to);

}  // namespace glimmer
