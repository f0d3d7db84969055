// Byte-level pieces of JPEG files for tests of the EXIF and segment readers: big- or
// little-endian integers as TIFF writes them, and a segment put where cameras put EXIF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "TestFiles.h"

namespace glimmer::test {

inline void Put16(Bytes& out, unsigned value, bool bigEndian) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{high, low}
                                    : std::initializer_list<std::uint8_t>{low, high});
}

inline void Put32(Bytes& out, unsigned value, bool bigEndian) {
    Put16(out, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
    Put16(out, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// jpeg with segment after its SOI and JFIF header, where cameras put EXIF.
inline Bytes WithSegment(const Bytes& jpeg, const Bytes& segment) {
    std::size_t at = 2;
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        at = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
    }
    Bytes joined(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    joined.insert(joined.end(), segment.begin(), segment.end());
    joined.insert(joined.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return joined;
}

}  // namespace glimmer::test
