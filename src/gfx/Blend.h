// Fitting and drawing a picture into a rectangle of another, with or without a mask.
//
// Pictures of the slideshow are 32-bit (QImage::Format_RGB32, always opaque). BlendPicture
// scales a picture into a rectangle with bilinear filtering; with a mask, the mask is scaled the
// same way to exactly that rectangle and its blue channel becomes the picture's opacity there.
// Only the part of the rectangle inside the target is ever computed, so a picture placed mostly
// off screen costs what its visible part costs.
#pragma once

#include <QImage>

#include "gfx/Rect.h"

namespace glimmer {

// The largest rectangle of the picture's aspect ratio centred in an areaW x areaH area; the whole
// area when any of the four values is 0.
Rect FitRect(int areaW, int areaH, int picW, int picH);

// Draws picture scaled into rect of target (bilinear). Without a mask (null pointer) the picture
// covers rect opaquely. With a mask, each pixel of rect shows picture x a / 255 + target x
// (255 - a) / 255, a being the blue channel of the mask scaled to rect; an empty mask image
// therefore hides the picture. target must be a 32-bit RGB or ARGB picture.
void BlendPicture(const QImage& picture, QImage& target, const Rect& rect, const QImage* mask);

// The two picture effects: 1 mirrors left to right, 2 turns the picture into gray levels
// (Round(0.3 b + 0.6 g + 0.1 r), halves to even); any other value leaves it alone.
void ApplyItemEffect(QImage& picture, int effect);

// Draws picture scaled into rect of the w x h area of canvas (bilinear, opaque); nothing when the
// area or rect is empty. What lies outside rect stays as it was.
void DrawGraphicFitted(const QImage& picture, QImage& canvas, const Rect& rect, int w, int h);

// picture as an opaque 32-bit picture; transparent parts are composed over black.
QImage OpaquePicture(QImage picture);

}  // namespace glimmer
