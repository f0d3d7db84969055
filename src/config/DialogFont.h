// The dialogs' font: Tahoma 8 point, as they were designed, at 96 dots per inch.
//
// The face is resolved by fontconfig to the closest installed one. Tahoma itself is seldom
// installed on Linux; the Tahoma look-alike that Wine ships (fonts-wine) is not known to
// fontconfig, so it is added to the application's fonts when no real Tahoma is there.
#pragma once

#include <QFont>

namespace glimmer {

// Pixels of 8 points at 96 dots per inch, rounded as the dialogs were laid out.
inline constexpr int DialogFontPixels = 11;

// Tahoma at pixels, bold or not; call on the GUI thread once the application exists.
QFont DialogFont(int pixels = DialogFontPixels, bool bold = false);

}  // namespace glimmer
