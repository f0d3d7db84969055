// The root-window route of the desktop wallpaper, for X sessions without a desktop that keeps
// its own.
//
// The picture becomes a pixmap of the root window's size, set as the root's background and
// named in _XROOTPMAP_ID and ESETROOT_PMAP_ID, where terminals and desktop tools look for it.
// The pixmap must outlive the connection that made it, so the connection closes with
// RetainPermanent. By the same convention a pixmap that both properties name was left behind
// that way by an earlier setter (us, or a tool like ours); killing its client frees it, so
// pressing F2 again and again does not pile up pixmaps in the server. A pixmap that only one
// property names may belong to a program that is still running, and is left alone.
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/linux/DesktopWallpaper.h"

#include <xcb/xcb.h>

namespace glimmer {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Larger requests are split; the server's limit is often this or more.
constexpr std::size_t MaxPutImageBytes = 4 * 1024 * 1024;

xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<xcb_pixmap_t> PixmapProperty(xcb_connection_t* connection, xcb_window_t root,
                                           xcb_atom_t property) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_PIXMAP, 0, 1),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4) {
        return std::nullopt;
    }
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// Waits for the server to process everything sent so far; false when any request failed.
bool Synced(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    bool failed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        failed = failed || event->response_type == 0;
        std::free(event);
    }
    return !failed && xcb_connection_has_error(connection) == 0;
}

// The QImage format whose pixel bytes are the root depth's ZPixmap bytes, when there is one.
std::optional<QImage::Format> PixelFormatOf(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    const xcb_format_t* format = nullptr;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            format = formats.data;
        }
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                visual = visuals.data;
            }
        }
    }
    if (format == nullptr || visual == nullptr || format->scanline_pad != 32 ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return std::nullopt;
    }
    if (format->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
        return QImage::Format_RGB32;
    }
    if (format->bits_per_pixel == 16 && visual->red_mask == 0xF800 &&
        visual->green_mask == 0x07E0 && visual->blue_mask == 0x001F) {
        return QImage::Format_RGB16;
    }
    return std::nullopt;
}

QImage Compose(const QImage& picture, QSize size, WallpaperStyle style) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    if (style == WallpaperStyle::Stretched) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    } else {
        // A picture larger than the screen loses the same amount on both sides.
        painter.drawImage(
            QPoint((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2),
            picture);
    }
    return canvas;
}

Unexpected<Error> RootWindowFailure(const std::string& detail) {
    return Fail("root window: " + detail);
}

// The screen the connection's display names.
const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int screenNumber) {
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.data;
}

// A new pixmap of the screen's size holding canvas, sent in strips that each fit one request.
Expected<xcb_pixmap_t, Error> UploadPixmap(xcb_connection_t* connection, const xcb_screen_t& screen,
                                           const QImage& canvas) {
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen.root_depth, pixmap, screen.root, screen.width_in_pixels,
                      screen.height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    const auto rowBytes = static_cast<std::size_t>(canvas.bytesPerLine());
    const std::size_t requestBytes =
        std::min(MaxPutImageBytes, std::size_t{xcb_get_maximum_request_length(connection)} * 4);
    const int stripRows =
        std::max(1, static_cast<int>((requestBytes - sizeof(xcb_put_image_request_t)) / rowBytes));
    for (int top = 0; top < canvas.height(); top += stripRows) {
        const int rows = std::min(stripRows, canvas.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<std::uint16_t>(canvas.width()), static_cast<std::uint16_t>(rows),
                      0, static_cast<std::int16_t>(top), 0, screen.root_depth,
                      static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)),
                      canvas.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    if (!Synced(connection)) {
        // Nothing was published; closing the connection frees the pixmap.
        return RootWindowFailure("the X server refused the picture");
    }
    return pixmap;
}

// Makes pixmap the root window's background and names it in the properties that desktop
// programs read, keeps it after this connection closes, and frees the pixmap it replaces when
// an earlier setter left that one behind the same way.
Expected<Ok, Error> PublishBackground(xcb_connection_t* connection, xcb_window_t root,
                                      xcb_pixmap_t pixmap) {
    const xcb_atom_t rootPixmap = InternAtom(connection, "_XROOTPMAP_ID");
    const xcb_atom_t esetroot = InternAtom(connection, "ESETROOT_PMAP_ID");
    if (rootPixmap == XCB_ATOM_NONE || esetroot == XCB_ATOM_NONE) {
        return RootWindowFailure("cannot name the background properties");
    }
    const auto previous = PixmapProperty(connection, root, rootPixmap);
    const bool previousRetained =
        previous && PixmapProperty(connection, root, esetroot) == previous;

    for (const xcb_atom_t property : {rootPixmap, esetroot}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_PIXMAP, 32,
                            1, &pixmap);
    }
    const std::uint32_t background[] = {pixmap};
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXMAP, background);
    xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
    if (!Synced(connection)) {
        return RootWindowFailure("the X server refused the background");
    }
    xcb_set_close_down_mode(connection, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    if (previousRetained && *previous != pixmap) {
        xcb_kill_client(connection, *previous);
    }
    // The earlier client may be gone already; that is no failure of ours.
    Synced(connection);
    return Ok{};
}

}  // namespace

Expected<Ok, Error> ApplyRootWindowWallpaper(const std::string& path, WallpaperStyle style) {
    QImageReader reader(QString::fromStdString(path), "bmp");
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return RootWindowFailure("cannot read " + path + ": " + reader.errorString().toStdString());
    }

    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> owner(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* connection = owner.get();
    if (xcb_connection_has_error(connection) != 0) {
        return RootWindowFailure("no X display");
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = ScreenOf(setup, screenNumber);
    const auto pixelFormat = PixelFormatOf(setup, screen);
    if (!pixelFormat) {
        return RootWindowFailure("the root window's pixel format is not supported");
    }
    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    const QImage canvas = Compose(picture, size, style).convertToFormat(*pixelFormat);
    if (canvas.isNull()) {
        return RootWindowFailure("out of memory");
    }
    TRY_ASSIGN(auto pixmap, UploadPixmap(connection, *screen, canvas));
    return PublishBackground(connection, screen->root, pixmap);
}

}  // namespace glimmer
