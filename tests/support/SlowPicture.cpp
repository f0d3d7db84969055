/*
 * Assembles a PNG byte by byte: the signature, an IHDR chunk, one IDAT chunk holding a compressed
 * stream of every row of all seven Adam7 passes, and an empty IEND. Every row is a Paeth filter
 * byte followed by zero pixel bytes, so the file stays small while the decoder must still unfilter
 * each row of a huge image.
 */
#include "support/SlowPicture.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>

#include "support/Deflate.h"

namespace glimmer::test {

namespace {

constexpr std::uint32_t Side = 11000;
constexpr std::uint32_t BytesPerPixel = 4;
constexpr std::uint8_t PaethFilter = 4;

void PutBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Each chunk is its length, then its type, its data and a CRC-32 taken over the type and data
// together but not the length.
void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(
        out, static_cast<std::uint32_t>(::crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// The seven Adam7 passes: first column and row, column and row steps.
struct Pass {
    std::uint32_t X0, Y0, Dx, Dy;
};
constexpr std::array<Pass, 7> Adam7{{{0, 0, 8, 8},
                                     {4, 0, 8, 8},
                                     {0, 4, 4, 8},
                                     {2, 0, 4, 4},
                                     {0, 2, 2, 4},
                                     {1, 0, 2, 2},
                                     {0, 1, 1, 2}}};

Bytes CompressedRows() {
    DeflateStream stream;
    for (const Pass& pass : Adam7) {
        // This gives the pass's pixel columns, rounded up: for the first pass 11007 / 8 = 1375,
        // for the sixth (11000 - 1 + 1) / 2 = 5500. The rows are worked out the same way.
        const std::uint32_t width = (Side - pass.X0 + pass.Dx - 1) / pass.Dx;
        const std::uint32_t height = (Side - pass.Y0 + pass.Dy - 1) / pass.Dy;
        Bytes row(1 + width * BytesPerPixel, 0);
        row[0] = PaethFilter;
        for (std::uint32_t y = 0; y < height; ++y) {
            stream.Feed(row);
        }
    }
    return stream.Finish();
}

}  // namespace

Bytes SlowToDecodePng() {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBigEndian(header, Side);
    PutBigEndian(header, Side);
    header.insert(header.end(), {8, 6, 0, 0, 1});  // 8 bits, RGBA, deflate, filters, Adam7
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", CompressedRows());
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace glimmer::test
