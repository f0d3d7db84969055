/*
 * Builds a seeded photo-like JPEG. Pixels adds together a base colour, a vertical sky ramp, three
 * SmoothFields (broad light, mid texture and fine grain), the colour shift of the last shape
 * covering each pixel, and per-channel noise, producing an interleaved RGB buffer. PhotoLikeJpeg
 * encodes that buffer with TurboJPEG at 4:2:0 and splices in the APP1 segment from ExifSegment.
 * Pixels draws from one Random in a fixed order: the fields, then the shapes, then the base
 * colour, then one draw per pixel. Reordering any draw changes every value after it.
 */
#include "PhotoLike.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace glimmer::bench {

namespace {

// splitmix64: small, fast, and the same on every machine.
class Random {
public:
    // A seed of 0 starts from state 1. Next adds the constant before mixing, so even the first
    // output has been stepped.
    explicit Random(std::uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Takes the remainder of a 64-bit draw. The limit must be at least 1, so MakeShapes needs a
    // width and height of at least 6.
    int Below(int limit) { return static_cast<int>(Next() % static_cast<std::uint64_t>(limit)); }
    // Takes the top 24 bits and divides by 2^24, giving values in [0, 1) in steps of 2^-24, all
    // exact in a float.
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }

private:
    std::uint64_t State;
};

// Random values on a coarse grid, read back smoothly between its points.
class SmoothField {
public:
    // The two extra columns and rows keep At's gx + 1 and gy + 1 in range. For example, with width
    // 6000 and cell 12 there are 502 columns, and x = 5999 reads columns 499 and 500.
    SmoothField(int width, int height, int cell, int channels, float amplitude, Random& random)
        : Cell(cell),
          Channels(channels),
          Columns(width / cell + 2),
          Rows(height / cell + 2),
          Values(static_cast<std::size_t>(Columns * Rows * channels)) {
        // Each value is uniform in [-amplitude, amplitude).
        for (float& v : Values) {
            v = (random.Unit() * 2 - 1) * amplitude;
        }
    }

    // Channel c at (x, y), bilinear between the four nearest grid points.
    float At(int x, int y, int c) const {
        // For x = 30 and cell 12, fx is 2.5, so gx is 2 and tx is 0.5: halfway between columns 2
        // and 3.
        const float fx = static_cast<float>(x) / static_cast<float>(Cell);
        const float fy = static_cast<float>(y) / static_cast<float>(Cell);
        const int gx = static_cast<int>(fx);
        const int gy = static_cast<int>(fy);
        const float tx = fx - static_cast<float>(gx);
        const float ty = fy - static_cast<float>(gy);
        const auto v = [&](int col, int row) {
            return Values[static_cast<std::size_t>((row * Columns + col) * Channels + c)];
        };
        // Interpolates along x on both rows, then along y between them.
        const float top = v(gx, gy) + (v(gx + 1, gy) - v(gx, gy)) * tx;
        const float bottom = v(gx, gy + 1) + (v(gx + 1, gy + 1) - v(gx, gy + 1)) * tx;
        return top + (bottom - top) * ty;
    }

private:
    int Cell;
    int Channels;
    int Columns;
    int Rows;
    std::vector<float> Values;
};

// A hard-edged shape (a building, a leaf, a sign): an ellipse or a box with its own colour.
struct Shape {
    // A half-open box, [X0, X1) by [Y0, Y1).
    int X0, Y0, X1, Y1;
    bool Round;
    std::array<float, 3> Shift;

    bool Covers(int x, int y) const {
        if (x < X0 || x >= X1 || y < Y0 || y >= Y1) {
            return false;
        }
        if (!Round) {
            return true;
        }
        // The ellipse is the one inscribed in the box; dx and dy are distances from its centre in
        // units of its radii.
        const float rx = static_cast<float>(X1 - X0) / 2;
        const float ry = static_cast<float>(Y1 - Y0) / 2;
        const float dx = (static_cast<float>(x - X0) - rx) / rx;
        const float dy = (static_cast<float>(y - Y0) - ry) / ry;
        return dx * dx + dy * dy <= 1;
    }
};

std::vector<Shape> MakeShapes(int width, int height, Random& random) {
    std::vector<Shape> shapes(40);
    for (Shape& s : shapes) {
        const int w = width / 40 + random.Below(width / 6);
        const int h = height / 40 + random.Below(height / 6);
        s.X0 = random.Below(width);
        s.Y0 = random.Below(height);
        s.X1 = std::min(width, s.X0 + w);
        s.Y1 = std::min(height, s.Y0 + h);
        s.Round = random.Below(2) == 0;
        for (float& c : s.Shift) {
            // Each channel's shift lies in [-70, 70).
            c = (random.Unit() * 2 - 1) * 70;
        }
    }
    return shapes;
}

std::uint8_t Clamp(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F));
}

std::vector<std::uint8_t> Pixels(const PhotoLikeRecipe& recipe) {
    const int width = recipe.Width;
    const int height = recipe.Height;
    Random random(recipe.Seed);
    // The light field's cell is a fifth of the width (1200 pixels at 6000) but at least 8, giving
    // a few broad gradients of ±60. Texture uses 12-pixel cells of ±28, and grain uses 3-pixel
    // cells of ±10.
    const SmoothField light(width, height, std::max(8, width / 5), 3, 60, random);
    const SmoothField texture(width, height, 12, 1, 28, random);
    const SmoothField grain(width, height, 3, 1, 10, random);
    const std::vector<Shape> shapes = MakeShapes(width, height, random);
    const std::array<float, 3> base = {110 + random.Unit() * 40, 110 + random.Unit() * 40,
                                       100 + random.Unit() * 40};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        // Runs from +20 at the top row down towards -20 at the bottom.
        const float sky = 40.0F * (0.5F - static_cast<float>(y) / static_cast<float>(height));
        for (int x = 0; x < width; ++x) {
            std::array<float, 3> shift{};
            // Shapes are not blended: the last covering shape in the vector replaces any earlier
            // shift.
            for (const Shape& s : shapes) {
                if (s.Covers(x, y)) {
                    shift = s.Shift;
                }
            }
            const float detail = texture.At(x, y, 0) + grain.At(x, y, 0);
            // Sensor noise: a few levels, different in each channel.
            const std::uint64_t n = random.Next();
            for (int c = 0; c < 3; ++c) {
                const float noise =
                    static_cast<float>(static_cast<int>((n >> (c * 8)) & 0xFF) - 128) / 20.0F;
                *out++ = Clamp(base[c] + sky + light.At(x, y, c) + shift[c] + detail + noise);
            }
        }
    }
    return rgb;
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {  // little-endian, as "II" says
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// An APP1 EXIF segment: IFD0 with the orientation and 16 KB of maker notes, as cameras write.
std::vector<std::uint8_t> ExifSegment(int orientation, Random& random) {
    constexpr std::uint32_t NotesSize = 16 * 1024;
    // A little-endian TIFF header, followed by the offset 8 of IFD0, which starts right after it.
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8);
    // IFD0 holds two 12-byte entries: tag, type, count, then the value or an offset.
    Put16(tiff, 2);
    Put16(tiff, 0x0112);  // Orientation, SHORT, 1
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put16(tiff, static_cast<unsigned>(orientation));
    Put16(tiff, 0);
    Put16(tiff, 0x927C);  // MakerNote, UNDEFINED
    Put16(tiff, 7);
    Put32(tiff, NotesSize);
    // Offset of the maker-note bytes: 8 header bytes, a 2-byte entry count, 2 × 12 entry bytes and
    // a 4-byte next-IFD offset, which is 38. This is where the loop below appends them.
    Put32(tiff, 8 + 2 + 2 * 12 + 4);
    Put32(tiff, 0);  // no next IFD
    for (std::uint32_t i = 0; i < NotesSize; ++i) {
        tiff.push_back(static_cast<std::uint8_t>(random.Next()));
    }
    // The length counts its own 2 bytes and the 6-byte "Exif" identifier. Here that is 2 + 6 + 38
    // + 16384 = 16430, within the 16-bit limit of 65535.
    const std::size_t length = 2 + 6 + tiff.size();
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length & 0xFF)};
    for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) {
        segment.push_back(static_cast<std::uint8_t>(c));
    }
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

struct HandleCloser {
    // Lets unique_ptr release the TurboJPEG handle on every return path.
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

std::vector<std::uint8_t> PhotoLikeJpeg(const PhotoLikeRecipe& recipe) {
    const std::vector<std::uint8_t> rgb = Pixels(recipe);
    const std::unique_ptr<void, HandleCloser> handle(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The row pitch is width × 3 because the buffer is tightly packed RGB.
    if (tjCompress2(handle.get(), rgb.data(), recipe.Width, recipe.Width * 3, recipe.Height,
                    TJPF_RGB, &jpeg, &size, TJSAMP_420, recipe.Quality, 0) != 0) {
        tjFree(jpeg);
        std::abort();  // a benchmark's own input: nothing sensible to go on with
    }
    // After the encoder's JFIF APP0 (SOI, then a segment of 2 + 16 bytes).
    const std::size_t insertAt = 2 + 2 + 16;
    // The maker notes come from their own generator derived from the same seed, so they also
    // repeat byte for byte.
    Random random(recipe.Seed ^ 0xE41FU);
    const std::vector<std::uint8_t> exif = ExifSegment(recipe.Orientation, random);
    std::vector<std::uint8_t> file;
    file.reserve(size + exif.size());
    file.insert(file.end(), jpeg, jpeg + size);
    // Inserting after the copy shifts the compressed data; the reserve keeps this to a single
    // allocation.
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(insertAt), exif.begin(), exif.end());
    tjFree(jpeg);
    return file;
}

}  // namespace glimmer::bench
