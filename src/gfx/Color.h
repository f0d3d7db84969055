// Colour references as the package stores them: red in bits 0-7, green 8-15, blue 16-23; the
// top byte is ignored.
#pragma once

#include <QColor>
#include <cstdint>

namespace glimmer {

// The same type as the package's ColorRef; declared here too so that the picture code does not
// depend on the package layer.
using ColorRef = std::uint32_t;

inline constexpr int RedOf(ColorRef color) {
    return static_cast<int>(color & 0xFF);
}
inline constexpr int GreenOf(ColorRef color) {
    return static_cast<int>((color >> 8) & 0xFF);
}
inline constexpr int BlueOf(ColorRef color) {
    return static_cast<int>((color >> 16) & 0xFF);
}

// The opaque QRgb of a colour reference.
inline constexpr QRgb ToRgb(ColorRef color) {
    return 0xFF000000u | static_cast<QRgb>(RedOf(color)) << 16 |
           static_cast<QRgb>(GreenOf(color)) << 8 | static_cast<QRgb>(BlueOf(color));
}

inline constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>(red & 0xFF) | static_cast<ColorRef>(green & 0xFF) << 8 |
           static_cast<ColorRef>(blue & 0xFF) << 16;
}

}  // namespace glimmer
