// Byte-level pieces of JPEG files for tests of the EXIF and segment readers: big- or
// little-endian integers as TIFF writes them, an EXIF block with an orientation, and a segment
// put where cameras put EXIF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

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

// A JPEG marker segment (an APPn, a comment...) around payload, its length big-endian as JPEG
// stores it.
inline Bytes MarkerSegment(std::uint8_t marker, const Bytes& payload) {
    Bytes segment{0xFF, marker};
    Put16(segment, static_cast<unsigned>(payload.size() + 2), true);
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

// An EXIF block: IFD0 with the camera's make (a string stored past the IFD, so that offsets
// matter) and the orientation. The fields past the byte order damage it on purpose where a test
// asks: an IFD offset outside the block, more entries than bytes, an orientation of another type.
struct ExifBlock {
    int Orientation = 1;
    bool BigEndian = false;
    unsigned IfdOffset = 8;
    unsigned EntryCount = 2;
    unsigned OrientationType = 3;

    // The block itself: a TIFF header and IFD0, as WebP's EXIF chunk holds it.
    Bytes Tiff() const {
        const std::string make = "Glimmer Camera";
        Bytes tiff{BigEndian ? std::uint8_t('M') : std::uint8_t('I'),
                   BigEndian ? std::uint8_t('M') : std::uint8_t('I')};
        Put16(tiff, 42, BigEndian);
        Put32(tiff, IfdOffset, BigEndian);
        Put16(tiff, EntryCount, BigEndian);
        const unsigned makeOffset = 8 + 2 + 2 * 12 + 4;
        Put16(tiff, 0x010F, BigEndian);  // Make, ASCII
        Put16(tiff, 2, BigEndian);
        Put32(tiff, static_cast<unsigned>(make.size() + 1), BigEndian);
        Put32(tiff, makeOffset, BigEndian);
        Put16(tiff, 0x0112, BigEndian);  // Orientation, one SHORT
        Put16(tiff, OrientationType, BigEndian);
        Put32(tiff, 1, BigEndian);
        Put16(tiff, static_cast<unsigned>(Orientation), BigEndian);
        Put16(tiff, 0, BigEndian);
        Put32(tiff, 0, BigEndian);  // no next IFD
        tiff.insert(tiff.end(), make.begin(), make.end());
        tiff.push_back(0);
        return tiff;
    }

    // The block as a JPEG's APP1 segment holds it, behind the EXIF signature.
    Bytes Segment() const {
        Bytes payload{'E', 'x', 'i', 'f', 0, 0};
        const Bytes tiff = Tiff();
        payload.insert(payload.end(), tiff.begin(), tiff.end());
        return MarkerSegment(0xE1, payload);
    }
};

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
