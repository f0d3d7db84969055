/*
 * Walks a WebP file's RIFF chunks after the 12-byte header, checking each declared size against
 * the bytes left, and returns the orientation from the first EXIF chunk together with whether any
 * VP8L chunk was seen. An ANIM chunk, a chunk that overruns the file, an EXIF block without a
 * readable orientation, or no EXIF chunk at all gives nothing.
 */
#include "PhotoWebp.h"

#include <cstring>

#include "ExifOrientation.h"

namespace glimmer::pack {

namespace {

constexpr std::size_t HeaderSize = 12;      // "RIFF", size, "WEBP"
constexpr std::size_t ChunkHeaderSize = 8;  // four-character code, size

// Little-endian, as RIFF stores sizes; the caller must already know that four bytes remain at at.
std::size_t Read32(ByteView bytes, std::size_t at) {
    return static_cast<std::size_t>(bytes[at]) | static_cast<std::size_t>(bytes[at + 1]) << 8 |
           static_cast<std::size_t>(bytes[at + 2]) << 16 |
           static_cast<std::size_t>(bytes[at + 3]) << 24;
}

bool Is(ByteView bytes, std::size_t at, const char* code) {
    return std::memcmp(bytes.data() + at, code, 4) == 0;
}

}  // namespace

std::optional<WebpOrientation> FindWebpOrientation(ByteView webp) {
    if (webp.size() < HeaderSize || !Is(webp, 0, "RIFF") || !Is(webp, 8, "WEBP")) {
        return std::nullopt;
    }
    WebpOrientation found;
    std::optional<int> orientation;
    std::size_t at = HeaderSize;
    // Stops once fewer bytes than a chunk header remain, so a short tail after the last chunk is
    // ignored.
    while (webp.size() - at >= ChunkHeaderSize) {
        const std::size_t size = Read32(webp, at + 4);
        // Compared with what is left rather than added to at, so a huge declared size cannot wrap
        // the sum.
        if (size > webp.size() - at - ChunkHeaderSize) {
            return std::nullopt;
        }
        ByteView payload = webp.subspan(at + ChunkHeaderSize, size);
        if (Is(webp, at, "ANIM")) {
            return std::nullopt;
        }
        found.Lossless = found.Lossless || Is(webp, at, "VP8L");
        if (Is(webp, at, "EXIF") && !orientation) {
            // Some writers keep the JPEG segment's signature in front of the block.
            if (payload.size() >= 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0) {
                payload = payload.subspan(6);
            }
            const auto tag = FindOrientationInBlock(payload);
            if (!tag) {
                return std::nullopt;
            }
            orientation = tag->Value;
        }
        // Chunks are padded to an even length; when an odd last chunk has no pad byte, the clamp
        // below sets at to the end and the loop stops.
        at += ChunkHeaderSize + size + (size & 1);
        at = std::min(at, webp.size());
    }
    if (!orientation) {
        return std::nullopt;
    }
    found.Value = *orientation;
    return found;
}

}  // namespace glimmer::pack
