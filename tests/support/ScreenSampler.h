// Reads pixels of an X server's root window quickly (one request, no helper process), so that a
// test can watch the screen every few milliseconds while the program under test runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace glimmer::test {

class ScreenSampler {
public:
    explicit ScreenSampler(const std::string& display);
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    bool Connected() const { return Connection != nullptr; }

    // The colour at (x, y) as 0xRRGGBB; -1 when it cannot be read.
    long Pixel(int x, int y);

    // The colours of the width x height area at (x, y), row by row, as 0xRRGGBB; empty when
    // they cannot be read. Read in bands, so a large screen needs no large request.
    std::vector<std::uint32_t> Area(int x, int y, int width, int height);

private:
    xcb_connection_t* Connection = nullptr;
    std::uint32_t Root = 0;
};

}  // namespace glimmer::test
