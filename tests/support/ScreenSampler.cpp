/*
 * Opens one XCB connection to a display, takes the root window of the screen that the display name
 * selects, and reads its pixels with GetImage requests. The constructor leaves Connection null on
 * any failure, and Pixel and Area then return -1 or an empty list. The destructor disconnects only
 * a connection that was kept.
 */
#include "support/ScreenSampler.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glimmer::test {

ScreenSampler::ScreenSampler(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even when it fails, so that object is disconnected
    // here before giving up.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the root iterator to the screen number parsed from the display name; a number past the
    // last screen ends with rem at 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    Connection = connection;
    Root = screens.data->root;
}

ScreenSampler::~ScreenSampler() {
    if (Connection != nullptr) {
        xcb_disconnect(Connection);
    }
}

long ScreenSampler::Pixel(int x, int y) {
    if (Connection == nullptr) {
        return -1;
    }
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, 0xFFFFFFFFu);
    // Blocks until the server answers; a null reply covers errors such as a point off the screen.
    // Replies are allocated with malloc, hence the free below.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(Connection, cookie, nullptr);
    if (reply == nullptr) {
        return -1;
    }
    long colour = -1;
    // A 24-bit screen keeps a pixel in 32 bits, blue first.
    if (reply->depth == 24 && xcb_get_image_data_length(reply) >= 4) {
        std::uint32_t value = 0;
        // memcpy avoids an unaligned read; the mask drops the top byte of the 32-bit pixel.
        std::memcpy(&value, xcb_get_image_data(reply), sizeof value);
        colour = static_cast<long>(value & 0xFFFFFFu);
    }
    std::free(reply);
    return colour;
}

std::vector<std::uint32_t> ScreenSampler::Area(int x, int y, int width, int height) {
    if (Connection == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    constexpr int BandRows = 128;
    std::vector<std::uint32_t> colours;
    colours.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A 300-row area takes three requests of 128, 128 and 44 rows.
    for (int top = 0; top < height; top += BandRows) {
        const int rows = std::min(BandRows, height - top);
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y + top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(rows), 0xFFFFFFFFu);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(Connection, cookie, nullptr);
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
        // A 24-bit screen keeps a pixel in 32 bits, blue first, rows without padding.
        const bool readable = reply != nullptr && reply->depth == 24 &&
                              static_cast<std::size_t>(xcb_get_image_data_length(reply)) >=
                                  count * sizeof(std::uint32_t);
        // One unreadable band discards everything read so far, so callers get either the whole
        // area or nothing.
        if (!readable) {
            std::free(reply);
            return {};
        }
        const auto* data = xcb_get_image_data(reply);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t value = 0;
            std::memcpy(&value, data + i * sizeof value, sizeof value);
            colours.push_back(value & 0xFFFFFFu);
        }
        std::free(reply);
    }
    return colours;
}

}  // namespace glimmer::test
