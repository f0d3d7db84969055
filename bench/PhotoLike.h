// Photo-like JPEG test pictures for the benchmarks: what a camera makes, not a flat test card.
//
// A picture of a few smooth gradients (sky, light) under mid-scale texture (foliage, fabric),
// hard-edged shapes, and per-pixel sensor noise, encoded by TurboJPEG at a camera's quality with
// 4:2:0 chroma, after an EXIF block like a camera's (orientation, padding for the maker notes).
// The noise is what makes a photo large and slow to decode: 6000 x 4000 at quality 90 comes to
// about 4-5 MB, like a 24 MP camera's or phone's photo. Everything follows from the seed, so a
// set made twice is the same byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace glimmer::bench {

struct PhotoLikeRecipe {
    int Width = 6000;
    int Height = 4000;
    int Quality = 90;
    int Orientation = 1;  // the EXIF orientation tag written, 1 to 8
    std::uint32_t Seed = 1;
};

std::vector<std::uint8_t> PhotoLikeJpeg(const PhotoLikeRecipe& recipe);

}  // namespace glimmer::bench
