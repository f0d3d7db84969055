// The root window of the X server through XCB: one GetImage request in the 32-bit ZPixmap
// format, whose little-endian B, G, R, X bytes are Format_RGB32's.
#include "platform/linux/X11DesktopSource.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// X headers after Qt's.
#include <xcb/xcb.h>

namespace glimmer {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The screen the connection's display names; null when the server has no such screen.
xcb_screen_t* ScreenOf(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data : nullptr;
}

QImage ReadRootWindow(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const int width = screen.width_in_pixels;
    const int height = screen.height_in_pixels;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return {};
    }
    QImage picture;
    const int length = xcb_get_image_data_length(reply);
    // Only the usual 24- or 32-bit visuals with 4 bytes a pixel are read.
    if ((reply->depth == 24 || reply->depth == 32) &&
        static_cast<qint64>(length) >= static_cast<qint64>(width) * height * 4) {
        picture = QImage(width, height, QImage::Format_RGB32);
        if (!picture.isNull()) {
            const std::uint8_t* data = xcb_get_image_data(reply);
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                std::memcpy(line, data + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
                for (int x = 0; x < width; ++x) {
                    line[x] |= 0xFF000000u;
                }
            }
        }
    }
    std::free(reply);
    return picture;
}

}  // namespace

QImage X11DesktopSource::Grab() {
    int screenNumber = 0;
    // xcb_connect gives a connection in an error state rather than null; it is freed all the same.
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    const xcb_screen_t* screen = ScreenOf(connection.get(), screenNumber);
    return screen != nullptr ? ReadRootWindow(connection.get(), *screen) : QImage();
}

}  // namespace glimmer
