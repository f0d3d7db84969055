// The EXIF orientation of a JPEG file: where tag 0x0112 of the first EXIF block's IFD0 lies and
// what it says, and what a re-encoded copy keeps: the metadata segments and the quality.
//
// A photo is untrusted input: every offset and count is checked against the segment that holds
// it. A block that does not parse cleanly, or an orientation value outside 1 to 8, counts as no
// orientation at all, so the photo is packed as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glimmer::pack {

struct OrientationTag {
    std::size_t ValueOffset = 0;  // of the tag's 16-bit value, from the start of the file
    bool BigEndian = false;       // the TIFF byte order of the block ("MM")
    int Value = 1;                // 1 upright ... 8, as EXIF numbers them
};

// The orientation tag of jpeg's first EXIF block; nothing when the file has none, or when the
// file's segments or the block are damaged.
std::optional<OrientationTag> FindOrientation(std::span<const std::uint8_t> jpeg);

// The orientation tag of an EXIF block without its "Exif" signature (a TIFF header and IFD0),
// as other formats than JPEG carry it; ValueOffset counts from the block's start.
std::optional<OrientationTag> FindOrientationInBlock(std::span<const std::uint8_t> tiff);

// How much of the file's start FindOrientation needs: through its first EXIF block, or through
// the segments before the picture data when it has none. More than prefix holds when prefix ends
// inside them; prefix's own size or less when it holds enough (or is damaged, or no JPEG).
std::size_t OrientationHeaderLength(std::span<const std::uint8_t> prefix);

// Writes value into the tag found by FindOrientation on the same bytes.
void WriteOrientation(std::span<std::uint8_t> jpeg, const OrientationTag& tag, int value);

// The application (APP1 to APP15) and comment segments before the picture data, whole, with
// their markers: what a re-encoded copy carries over (EXIF, colour profile, notes). APP0 is left
// out because the encoder writes its own. Empty when the segments are damaged.
std::vector<std::uint8_t> MetadataSegments(std::span<const std::uint8_t> jpeg);

// The quality (1 to 100, on the scale of the common encoders) whose scaled standard tables come
// nearest to jpeg's luminance quantisation table; nothing when the file has no such table or its
// segments are damaged. A re-encoded copy made at this quality is no finer than the original.
std::optional<int> EstimateQuality(std::span<const std::uint8_t> jpeg);

// jpeg with segments inserted after its SOI and a leading APP0, where metadata belongs.
std::vector<std::uint8_t> WithSegments(std::span<const std::uint8_t> jpeg,
                                       std::span<const std::uint8_t> segments);

}  // namespace glimmer::pack
