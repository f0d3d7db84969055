// The root-window route on the X server that scripts/test starts (with -noreset, so a pixmap
// kept after its client left survives): the published properties, the pixels of the root window
// and the freeing of the pixmap that an earlier F2 left. Each test puts the root back as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/linux/DesktopWallpaper.h"
#include "support/Colours.h"
#include "support/TestFiles.h"

#include <xcb/xcb.h>

namespace glimmer {
namespace {

using test::rgb::Blue;
using test::rgb::Red;

// xcb allocates every reply with malloc, so each one must be released with std::free; wrapping
// replies in Reply frees them on every return path, including early ones.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

class RootWindowWallpaper : public testing::Test {
protected:
    void SetUp() override {
        Connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(Connection), 0) << "needs an X server in DISPLAY";
        Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
        Width = Screen->width_in_pixels;
        Height = Screen->height_in_pixels;
        // The picture is 40 by 30 pixels: columns 0 to 19 stay red and columns 20 to 39 turn blue,
        // so a corner pixel shows which half was drawn where.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor::fromRgb(Red));
        for (int y = 0; y < 30; ++y) {
            for (int x = 20; x < 40; ++x) {
                picture.setPixel(x, y, 0xFF000000u | Blue);
            }
        }
        Path = Folder.File("Screen Saver Wallpaper.bmp");
        ASSERT_TRUE(picture.save(QString::fromStdString(Path), "BMP"));
    }

    void TearDown() override {
        if (Screen == nullptr) {
            xcb_disconnect(Connection);  // a connection that failed is still freed this way
            return;
        }
        // Killing the client by one of its resource ids destroys a pixmap that an earlier
        // connection kept after closing; without this the pixmap would outlive the test, because
        // the server does not reset.
        if (const auto pixmap = Published("_XROOTPMAP_ID")) {
            xcb_kill_client(Connection, *pixmap);
        }
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
            xcb_delete_property(Connection, Screen->root, Atom(name));
        }
        // Putting back a black background pixel and clearing the whole area (a width and height of
        // zero reach to the window's edges) leaves the root as a fresh server shows it.
        const std::uint32_t black[] = {Screen->black_pixel};
        xcb_change_window_attributes(Connection, Screen->root, XCB_CW_BACK_PIXEL, black);
        xcb_clear_area(Connection, 0, Screen->root, 0, 0, 0, 0);
        // The input-focus round trip waits until the server has handled every request above, so
        // none is lost when the connection closes.
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
        xcb_disconnect(Connection);
    }

    xcb_atom_t Atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            Connection,
            xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        // A failed intern gives XCB_ATOM_NONE, and reading a property under that atom then finds
        // nothing.
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::optional<xcb_pixmap_t> Published(const char* name) {
        // The request asks for one 32-bit item of type PIXMAP, so a property of another type or
        // length is reported as unpublished rather than misread.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            Connection,
            xcb_get_property(Connection, 0, Screen->root, Atom(name), XCB_ATOM_PIXMAP, 0, 1),
            nullptr));
        if (!reply || reply->type != XCB_ATOM_PIXMAP ||
            xcb_get_property_value_length(reply.get()) != 4) {
            return std::nullopt;
        }
        return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
    }

    // What the root window shows at (x, y), as 0xRRGGBB (a 24-bit TrueColor root).
    QRgb RootPixel(int x, int y) {
        const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            Connection,
            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Screen->root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr));
        if (!reply || xcb_get_image_data_length(reply.get()) < 4) {
            // This value has bits above the low 24, so it can never equal a masked colour and any
            // comparison with a colour fails.
            return 0xDEADBEEF;
        }
        QRgb pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(reply.get()), 4);
        // Only the low 24 bits carry the colour; the fourth byte of the 32-bit pixel is padding.
        return pixel & 0xFFFFFFu;
    }

    bool PixmapExists(xcb_pixmap_t pixmap) {
        xcb_generic_error_t* error = nullptr;
        const Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, pixmap), &error));
        std::free(error);
        return reply != nullptr;
    }

    test::TempDir Folder;
    std::string Path;
    xcb_connection_t* Connection = nullptr;
    xcb_screen_t* Screen = nullptr;
    int Width = 0;
    int Height = 0;
};

TEST_F(RootWindowWallpaper, CentredPictureIsPublishedAndShownOnBlack) {
    const auto applied = ApplyRootWindowWallpaper(Path, WallpaperStyle::Centred);
    ASSERT_TRUE(applied) << applied.Error().Detail;

    const auto pixmap = Published("_XROOTPMAP_ID");
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(Published("ESETROOT_PMAP_ID"), pixmap);
    // The pixmap outlived the connection that made it.
    EXPECT_TRUE(PixmapExists(*pixmap));
    // For example, a 1024 by 768 screen gives left 492 and top 369, so the picture covers x from
    // 492 to 531.
    const int left = (Width - 40) / 2;
    const int top = (Height - 30) / 2;
    EXPECT_EQ(RootPixel(left, top), Red);
    EXPECT_EQ(RootPixel(left + 39, top + 29), Blue);
    // The pixel just left of the picture shows the black background that the centred style leaves
    // around it.
    EXPECT_EQ(RootPixel(left - 1, top), 0u);
    EXPECT_EQ(RootPixel(0, 0), 0u);
}

TEST_F(RootWindowWallpaper, StretchedPictureFillsTheRoot) {
    const auto applied = ApplyRootWindowWallpaper(Path, WallpaperStyle::Stretched);
    ASSERT_TRUE(applied) << applied.Error().Detail;

    EXPECT_EQ(RootPixel(0, 0), Red);
    // Stretched across the screen, x = Width/4 falls in the red half and x = Width*3/4 in the blue
    // half, whatever the height.
    EXPECT_EQ(RootPixel(Width / 4, Height - 1), Red);
    EXPECT_EQ(RootPixel(Width - 1, Height - 1), Blue);
    EXPECT_EQ(RootPixel(Width * 3 / 4, 0), Blue);
}

TEST_F(RootWindowWallpaper, SecondWallpaperFreesTheFirstPixmap) {
    ASSERT_TRUE(ApplyRootWindowWallpaper(Path, WallpaperStyle::Centred));
    const auto first = Published("_XROOTPMAP_ID");
    ASSERT_TRUE(first);

    ASSERT_TRUE(ApplyRootWindowWallpaper(Path, WallpaperStyle::Stretched));

    const auto second = Published("_XROOTPMAP_ID");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    // Applying the second wallpaper must have destroyed the pixmap that the first one left behind.
    EXPECT_FALSE(PixmapExists(*first));
    EXPECT_TRUE(PixmapExists(*second));
    EXPECT_EQ(RootPixel(0, 0), Red);
}

TEST_F(RootWindowWallpaper, PictureThatCannotBeReadChangesNothing) {
    // The file starts with a BMP signature but holds too few bytes to decode, so the apply fails
    // before anything is published.
    test::WriteFile(Path, test::Bytes{'B', 'M', 1, 2, 3});

    EXPECT_FALSE(ApplyRootWindowWallpaper(Path, WallpaperStyle::Centred));

    EXPECT_FALSE(Published("_XROOTPMAP_ID"));
}

}  // namespace
}  // namespace glimmer
