// The root window of the X server through XCB: one GetImage request in the 32-bit ZPixmap
// format, whose little-endian B, G, R, X bytes are Format_RGB32's.
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "display/DesktopCapture.h"

// X headers after Qt's.
#include <xcb/xcb.h>

namespace glimmer {

namespace {

// Owns the connection and closes it in the destructor. Screen points into that connection's setup
// data.
class X11DesktopSource final : public DesktopSource {
public:
    X11DesktopSource(xcb_connection_t* connection, xcb_screen_t* screen)
        : Connection(connection), Screen(screen) {}
    ~X11DesktopSource() override { xcb_disconnect(Connection); }

    QImage Grab() override {
        const int width = Screen->width_in_pixels;
        const int height = Screen->height_in_pixels;
        // Requests the whole root window with all planes. The request's width and height are
        // 16-bit fields.
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Screen->root, 0, 0,
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u);
        // Waits for the reply. With no error pointer, a failed request shows only as a null reply.
        xcb_get_image_reply_t* reply = xcb_get_image_reply(Connection, cookie, nullptr);
        if (reply == nullptr) {
            return {};
        }
        QImage picture;
        // The data must hold width × height pixels of 4 bytes each, rows packed tightly. The
        // product is compared in 64 bits so it cannot overflow.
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
                        // The X byte is undefined, while Format_RGB32 needs 0xFF there.
                        line[x] |= 0xFF000000u;
                    }
                }
            }
        }
        // XCB allocates the reply with malloc, so it is freed here once its pixels are copied.
        std::free(reply);
        return picture;
    }

private:
    xcb_connection_t* Connection;
    xcb_screen_t* Screen;
};

}  // namespace

std::unique_ptr<DesktopSource> MakeX11DesktopSource() {
    int screenNumber = 0;
    // A null display name takes the DISPLAY environment variable; screenNumber receives that
    // display's default screen.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // A failed connection is still an object that xcb_disconnect must release.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the default screen; having fewer screens than its number means there is none.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11DesktopSource>(connection, it.data);
}

QImage KeptDesktop::Grab() {
    // With no origin, the kept desktop is returned whole. Otherwise the part from Origin to the
    // bottom right is returned: 1920x1080 from (100, 50) gives 1820x1030.
    if (Desktop.isNull() || Origin.isNull()) {
        return Desktop;
    }
    const QRect area(Origin, Desktop.size() - QSize(Origin.x(), Origin.y()));
    return area.isEmpty() ? QImage() : Desktop.copy(area);
}

void CaptureDesktop(QImage& canvas, DesktopSource& desktop) {
    const QImage screen = desktop.Grab();
    if (screen.isNull() || canvas.isNull()) {
        return;
    }
    QPainter painter(&canvas);
    // Source mode replaces the canvas pixels from the top left. A larger grab is clipped to the
    // canvas, and canvas beyond the grab keeps its pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, screen);
}

}  // namespace glimmer
