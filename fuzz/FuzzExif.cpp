// libFuzzer target: the EXIF orientation reader of glimmer-pack on untrusted photo headers.
//
// Every input goes through what a build does with a photo's header: find the orientation tag,
// reset it to upright in a copy, collect the metadata segments and insert them into a JPEG. The
// checks are the reader's promises: a tag found lies inside the input, holds 1 to 8, and reads
// back as 1 after it is reset.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "glimmer-pack/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmer::pack;
    const std::span<const std::uint8_t> input(data, size);
    if (const auto tag = FindOrientation(input)) {
        if (tag->ValueOffset + 2 > size || tag->Value < 1 || tag->Value > 8) {
            std::abort();
        }
        std::vector<std::uint8_t> copy(input.begin(), input.end());
        WriteOrientation(copy, *tag, 1);
        const auto reset = FindOrientation(copy);
        if (!reset || reset->Value != 1 || reset->ValueOffset != tag->ValueOffset) {
            std::abort();
        }
    }
    const std::vector<std::uint8_t> segments = MetadataSegments(input);
    if (segments.size() > size) {
        std::abort();
    }
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        const std::vector<std::uint8_t> joined = WithSegments(input, segments);
        if (joined.size() != size + segments.size()) {
            std::abort();
        }
    }
    return 0;
}
