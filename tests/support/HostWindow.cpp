/*
 * Opens its own X connection to the default display, creates and maps a white top-level window on
 * the first screen, and lists a window's children by asking the server for its tree and then each
 * child's geometry and map state. HostWindow keeps its connection for its whole life; Destroy can
 * remove the window early, and the destructor then only disconnects. The free functions open and
 * close a connection of their own on each call.
 */
#include "support/HostWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

namespace glimmer::test {

HostWindow::HostWindow(int width, int height) : Connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(Connection)) {
        throw std::runtime_error("no X server");
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    Window = xcb_generate_id(Connection);
    // The screen's white pixel as background lets the server fill the window without the test
    // drawing anything.
    const std::uint32_t background = screen->white_pixel;
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, Window, screen->root, 10, 10,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);
    xcb_map_window(Connection, Window);
    xcb_flush(Connection);
}

HostWindow::~HostWindow() {
    Destroy();
    xcb_disconnect(Connection);
}

void HostWindow::Destroy() {
    // Zero marks the window as gone, so a second Destroy, or the destructor after Destroy, sends
    // no request.
    if (Window != 0) {
        xcb_destroy_window(Connection, Window);
        xcb_flush(Connection);
        Window = 0;
    }
}

namespace {

// A child that vanishes between the tree query and its geometry or attribute query gives a null
// reply and is left out. Mapped is true only for viewable children, so a mapped child of an
// unmapped parent reads false.
std::vector<ChildWindow> ChildrenOf(xcb_connection_t* connection, std::uint32_t window) {
    std::vector<ChildWindow> result;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) {
        return result;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        if (geometry != nullptr && attributes != nullptr) {
            result.push_back({children[i], geometry->x, geometry->y, geometry->width,
                              geometry->height, attributes->map_state == XCB_MAP_STATE_VIEWABLE});
        }
        std::free(geometry);
        std::free(attributes);
    }
    std::free(tree);
    return result;
}

}  // namespace

std::vector<ChildWindow> HostWindow::Children() const {
    return ChildrenOf(Connection, Window);
}

// Gives an empty list when the display cannot be reached.
std::vector<ChildWindow> ChildrenOf(std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::vector<ChildWindow> children;
    if (!xcb_connection_has_error(connection)) {
        children = ChildrenOf(connection, window);
    }
    xcb_disconnect(connection);
    return children;
}

// Gives {0, 0} when no X server answers.
std::pair<int, int> ScreenSize() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::pair<int, int> size{0, 0};
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        size = {screen->width_in_pixels, screen->height_in_pixels};
    }
    xcb_disconnect(connection);
    return size;
}

}  // namespace glimmer::test
