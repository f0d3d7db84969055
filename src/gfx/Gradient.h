// The two-colour gradient painter behind every background.
//
// DrawGradient paints one of thirteen styles into a private work bitmap of the rectangle's size
// and copies that bitmap onto the canvas in one block at the end, so a half-painted gradient is
// never seen. Each style is a fixed sequence of solid shapes (rectangles, ellipses, polygons),
// later shapes over earlier ones, filled without outline and without antialiasing. Step i of n
// has the colour start + MulDiv(i, difference, n) per channel, so step 0 is exactly the first
// colour and step n exactly the second. Real-valued geometry is computed with exact integer
// fractions and truncated toward zero, so no rounding error of a running sum moves a band.
#pragma once

#include <QImage>
#include <cstdint>

#include "gfx/Color.h"
#include "gfx/Rect.h"

namespace glimmer {

// a * b / c rounded to the nearest integer, halves away from zero, with a 64-bit intermediate;
// -1 when c is 0, as the desktop's multiply-divide does.
int MulDiv(int a, int b, int c);

// Number of defined styles; style numbers are 0 .. GradientStyleCount - 1.
inline constexpr int GradientStyleCount = 13;

// Paints the gradient over (0, 0, rect.Right, rect.Bottom) of canvas: only the rectangle's right
// and bottom edges are read. A style outside 0..12 copies the fresh work bitmap (black) instead.
// Colours are colour references (red in the low byte). Any thread; no shared state.
void DrawGradient(QImage& canvas, int style, ColorRef color1, ColorRef color2, const Rect& rect);

}  // namespace glimmer
