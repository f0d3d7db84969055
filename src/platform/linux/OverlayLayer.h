// The overlay layer of a Wayland desktop, where the compositor offers its layer shell
// (zwlr_layer_shell_v1: sway and the other wlroots compositors, KWin): a run's window there lies
// above every other window, panels and docks included, over the whole of one output, and has the
// keyboard for as long as it is there. A full-screen toplevel is placed by the compositor's own
// rules instead, which may keep a panel above it.
//
// Qt gives its windows no layer role, so the run's windows are made role-less (Qt creates no
// shell surface for a window with Qt::BypassWindowManagerHint while
// QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT is set) and their surfaces get the layer role here, on
// Qt's own connection, before Qt attaches their first picture. GUI thread only.
#pragma once

#include <memory>

class QScreen;
class QWidget;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_surface;
struct zwlr_layer_shell_v1;

namespace glimmer {

class OverlayLayer {
public:
    // Looks for the compositor's layer shell on the application's Wayland connection.
    OverlayLayer();
    ~OverlayLayer();
    OverlayLayer(const OverlayLayer&) = delete;
    OverlayLayer& operator=(const OverlayLayer&) = delete;

    // Whether the compositor offers its layer shell.
    bool Offered() const { return Shell != nullptr; }

    // Puts window, before it shows, over the whole of monitor in the overlay layer. False (and
    // window untouched) where that cannot be done: no layer shell, or no surface or output
    // from Qt.
    bool Cover(QWidget& window, QScreen& monitor);

private:
    wl_surface* RolelessSurface(QWidget& window, QScreen& monitor);
    bool PlaceInOverlay(QWidget& window, wl_surface* surface, wl_output* output);
    static void Global(void* data, wl_registry* registry, unsigned name, const char* interface,
                       unsigned version);
    static void GlobalRemoved(void*, wl_registry*, unsigned) {}

    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;  // the shell's own, for the first configure of a surface
    wl_registry* Registry = nullptr;
    zwlr_layer_shell_v1* Shell = nullptr;
};

}  // namespace glimmer
