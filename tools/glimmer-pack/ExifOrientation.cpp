#include "ExifOrientation.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace glimmer::pack {

namespace {

constexpr std::uint8_t MarkerSoi = 0xD8;
constexpr std::uint8_t MarkerSos = 0xDA;
constexpr std::uint8_t MarkerEoi = 0xD9;
constexpr std::uint8_t MarkerApp0 = 0xE0;
constexpr std::uint8_t MarkerApp1 = 0xE1;
constexpr std::uint8_t MarkerApp15 = 0xEF;
constexpr std::uint8_t MarkerCom = 0xFE;
constexpr std::uint8_t MarkerDqt = 0xDB;

// The luminance table of the JPEG standard's Annex K, in the order a DQT segment stores it
// (zig-zag), which encoders scale by their quality setting.
constexpr std::array<int, 64> StandardLuminanceZigZag = {
    16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
    26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
    56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

constexpr std::uint16_t OrientationTagId = 0x0112;
constexpr std::uint16_t TypeShort = 3;
constexpr std::size_t IfdEntrySize = 12;
constexpr std::string_view ExifSignature("Exif\0\0", 6);

// One segment before the picture data: its marker, and where it and its payload lie.
struct Segment {
    std::uint8_t Marker = 0;
    std::size_t Start = 0;  // of the 0xFF that opens it
    std::size_t PayloadStart = 0;
    std::size_t PayloadSize = 0;
    std::size_t End() const { return PayloadStart + PayloadSize; }
};

// Calls visit for each segment from the SOI up to the first scan; false when the segments do not
// fit the file or the file is no JPEG. Visiting stops early when visit returns false.
template <typename Visit>
bool ForEachSegment(std::span<const std::uint8_t> jpeg, Visit visit) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != MarkerSoi) {
        return false;
    }
    std::size_t at = 2;
    while (true) {
        if (at >= jpeg.size() || jpeg[at] != 0xFF) {
            return false;
        }
        const std::size_t start = at;
        while (at < jpeg.size() && jpeg[at] == 0xFF) {  // fill bytes may precede a marker
            ++at;
        }
        if (at + 3 > jpeg.size()) {
            return false;
        }
        const std::uint8_t marker = jpeg[at];
        if (marker == MarkerSos || marker == MarkerEoi) {
            return true;
        }
        const std::size_t length = (std::size_t{jpeg[at + 1]} << 8) | jpeg[at + 2];
        if (length < 2 || length > jpeg.size() - (at + 1)) {
            return false;
        }
        const Segment segment{marker, start, at + 3, length - 2};
        if (!visit(segment)) {
            return true;
        }
        at = segment.End();
    }
}

// Reads the block's numbers in its own byte order, and only inside it.
class TiffBlock {
public:
    explicit TiffBlock(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    bool ReadByteOrder() {
        if (Bytes.size() < 8) {
            return false;
        }
        if (Bytes[0] == 'I' && Bytes[1] == 'I') {
            BigEndian = false;
        } else if (Bytes[0] == 'M' && Bytes[1] == 'M') {
            BigEndian = true;
        } else {
            return false;
        }
        return Read16(2) == 42;
    }

    bool Fits(std::size_t offset, std::size_t size) const {
        return offset <= Bytes.size() && size <= Bytes.size() - offset;
    }

    // Callers check Fits first.
    std::uint32_t Read16(std::size_t offset) const {
        const std::uint32_t a = Bytes[offset];
        const std::uint32_t b = Bytes[offset + 1];
        return BigEndian ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t Read32(std::size_t offset) const {
        return BigEndian ? (Read16(offset) << 16 | Read16(offset + 2))
                         : (Read16(offset + 2) << 16 | Read16(offset));
    }

    bool BigEndian = false;

private:
    std::span<const std::uint8_t> Bytes;
};

// The orientation in an EXIF payload (after its signature), with the value's offset in it.
std::optional<OrientationTag> OrientationInBlock(std::span<const std::uint8_t> tiff) {
    TiffBlock block(tiff);
    if (!block.ReadByteOrder()) {
        return std::nullopt;
    }
    const std::size_t ifd = block.Read32(4);
    if (ifd < 8 || !block.Fits(ifd, 2)) {
        return std::nullopt;
    }
    const std::size_t count = block.Read16(ifd);
    if (!block.Fits(ifd + 2, count * IfdEntrySize)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + i * IfdEntrySize;
        if (block.Read16(entry) != OrientationTagId) {
            continue;
        }
        // A SHORT of count 1 sits in the first two bytes of the entry's value field.
        if (block.Read16(entry + 2) != TypeShort || block.Read32(entry + 4) != 1) {
            return std::nullopt;
        }
        const int value = static_cast<int>(block.Read16(entry + 8));
        if (value < 1 || value > 8) {
            return std::nullopt;
        }
        return OrientationTag{entry + 8, block.BigEndian, value};
    }
    return std::nullopt;
}

bool IsExif(std::span<const std::uint8_t> jpeg, const Segment& segment) {
    if (segment.Marker != MarkerApp1 || segment.PayloadSize < ExifSignature.size()) {
        return false;
    }
    const auto signature = jpeg.subspan(segment.PayloadStart, ExifSignature.size());
    return std::equal(signature.begin(), signature.end(), ExifSignature.begin());
}

bool IsMetadata(std::uint8_t marker) {
    return (marker > MarkerApp0 && marker <= MarkerApp15) || marker == MarkerCom;
}

}  // namespace

std::optional<OrientationTag> FindOrientationInBlock(std::span<const std::uint8_t> tiff) {
    return OrientationInBlock(tiff);
}

std::optional<OrientationTag> FindOrientation(std::span<const std::uint8_t> jpeg) {
    std::optional<OrientationTag> found;
    bool exifSeen = false;
    const bool intact = ForEachSegment(jpeg, [&](const Segment& segment) {
        if (!IsExif(jpeg, segment)) {
            return true;
        }
        exifSeen = true;
        const std::size_t tiffStart = segment.PayloadStart + ExifSignature.size();
        found = OrientationInBlock(jpeg.subspan(tiffStart, segment.End() - tiffStart));
        if (found) {
            found->ValueOffset += tiffStart;
        }
        return false;  // only the first EXIF block counts
    });
    if (!intact || !exifSeen) {
        return std::nullopt;
    }
    return found;
}

std::size_t OrientationHeaderLength(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4) {
        return 4;
    }
    if (jpeg[0] != 0xFF || jpeg[1] != MarkerSoi) {
        return jpeg.size();
    }
    // The walk of ForEachSegment, asking for more where it would find the file too short.
    std::size_t at = 2;
    while (true) {
        if (at >= jpeg.size()) {
            return at + 4;
        }
        if (jpeg[at] != 0xFF) {
            return jpeg.size();
        }
        while (at < jpeg.size() && jpeg[at] == 0xFF) {
            ++at;
        }
        if (at + 3 > jpeg.size()) {
            return at + 3;
        }
        const std::uint8_t marker = jpeg[at];
        if (marker == MarkerSos || marker == MarkerEoi) {
            return at + 1;
        }
        const std::size_t length = (std::size_t{jpeg[at + 1]} << 8) | jpeg[at + 2];
        if (length < 2) {
            return jpeg.size();
        }
        const Segment segment{marker, at - 1, at + 3, length - 2};
        if (segment.End() > jpeg.size() || IsExif(jpeg, segment)) {
            return segment.End();
        }
        at = segment.End();
    }
}

void WriteOrientation(std::span<std::uint8_t> jpeg, const OrientationTag& tag, int value) {
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    jpeg[tag.ValueOffset] = tag.BigEndian ? high : low;
    jpeg[tag.ValueOffset + 1] = tag.BigEndian ? low : high;
}

std::vector<std::uint8_t> MetadataSegments(std::span<const std::uint8_t> jpeg) {
    std::vector<std::uint8_t> segments;
    const bool intact = ForEachSegment(jpeg, [&](const Segment& segment) {
        if (IsMetadata(segment.Marker)) {
            // Written back without fill bytes: the marker, then the length and payload.
            const std::size_t markerAt = segment.PayloadStart - 3;
            segments.push_back(0xFF);
            segments.insert(segments.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(markerAt),
                            jpeg.begin() + static_cast<std::ptrdiff_t>(segment.End()));
        }
        return true;
    });
    return intact ? segments : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> WithSegments(std::span<const std::uint8_t> jpeg,
                                       std::span<const std::uint8_t> segments) {
    std::size_t insertAt = 2;
    ForEachSegment(jpeg, [&](const Segment& segment) {
        if (segment.Marker == MarkerApp0 && segment.Start == 2) {
            insertAt = segment.End();
        }
        return false;
    });
    std::vector<std::uint8_t> joined(jpeg.begin(),
                                     jpeg.begin() + static_cast<std::ptrdiff_t>(insertAt));
    joined.insert(joined.end(), segments.begin(), segments.end());
    joined.insert(joined.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(insertAt), jpeg.end());
    return joined;
}

}  // namespace glimmer::pack

namespace glimmer::pack {

std::optional<int> EstimateQuality(std::span<const std::uint8_t> jpeg) {
    std::optional<int> quality;
    const bool parsed = ForEachSegment(jpeg, [&](const Segment& segment) {
        if (segment.Marker != MarkerDqt) {
            return true;
        }
        // A segment may hold several tables: a byte of precision and index, then 64 values.
        std::size_t at = segment.PayloadStart;
        while (at < segment.End()) {
            const int precision = jpeg[at] >> 4;
            const int index = jpeg[at] & 0x0F;
            const std::size_t width = precision == 0 ? 1 : 2;
            if (segment.End() - at - 1 < 64 * width) {
                return false;
            }
            if (index == 0) {
                // Encoders scale the standard table by s percent (s = 5000 / q below 50,
                // 200 - 2q above); the mean ratio of the two tables recovers s.
                double percent = 0;
                for (std::size_t i = 0; i < 64; ++i) {
                    const std::size_t value = at + 1 + i * width;
                    const int q = width == 1 ? jpeg[value] : (jpeg[value] << 8) | jpeg[value + 1];
                    percent += 100.0 * q / StandardLuminanceZigZag[i];
                }
                percent /= 64;
                const double estimate = percent <= 100 ? (200 - percent) / 2 : 5000 / percent;
                quality = std::clamp(static_cast<int>(estimate + 0.5), 1, 100);
                return false;
            }
            at += 1 + 64 * width;
        }
        return true;
    });
    return parsed ? quality : std::nullopt;
}

}  // namespace glimmer::pack
