// The colours tests paint and look for, named once. test::opaque holds them as QImage pixels
// (QRgb, 0xAARRGGBB, opaque); test::rgb as 0xRRGGBB, the form of package colours, bitmap files
// and X screen pixels. Plain integers, so that tests without Qt can use them too.
#pragma once

#include <cstdint>

namespace glimmer::test {

namespace opaque {
inline constexpr std::uint32_t Red = 0xFFFF0000u;
inline constexpr std::uint32_t Green = 0xFF00FF00u;
inline constexpr std::uint32_t Blue = 0xFF0000FFu;
inline constexpr std::uint32_t White = 0xFFFFFFFFu;
inline constexpr std::uint32_t Black = 0xFF000000u;
inline constexpr std::uint32_t Grey = 0xFF808080u;
}  // namespace opaque

namespace rgb {
inline constexpr std::uint32_t Red = 0xFF0000;
inline constexpr std::uint32_t Green = 0x00FF00;
inline constexpr std::uint32_t Blue = 0x0000FF;
inline constexpr std::uint32_t Yellow = 0xFFFF00;
inline constexpr std::uint32_t Grey = 0x808080;
}  // namespace rgb

}  // namespace glimmer::test
