#include "platform/linux/OverlayLayer.h"

#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace glimmer {

namespace {

// Version 3 is the first whose shell can be destroyed; the run needs nothing newer.
constexpr unsigned ShellVersion = 3;

constexpr unsigned AllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

// What layer-shell compositors show in their lists of layers, and match in their rules.
constexpr const char* LayerNamespace = "glimmer-saver";

void* NativeResource(const char* name, QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? native->nativeResourceForWindow(name, window) : nullptr;
}

// A window that is to be a normal one after all: Qt makes its native window (and surface) again
// as it shows, with a shell surface of its own.
void LeaveToShell(QWidget& window) {
    window.setWindowFlags(window.windowFlags() & ~Qt::BypassWindowManagerHint);
}

// The layer role of one window's surface, owned by the window: the compositor's configures are
// acknowledged and followed by the window's size. The role goes before Qt takes the surface
// away (the window hides) or the window is destroyed.
class LayerRole final : public QObject {
public:
    LayerRole(QWidget& window, zwlr_layer_surface_v1* surface)
        : QObject(&window), Window(window), Surface(surface) {
        static const zwlr_layer_surface_v1_listener listener = {&LayerRole::Configure,
                                                                &LayerRole::Closed};
        zwlr_layer_surface_v1_add_listener(Surface, &listener, this);
        connect(Window.windowHandle(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) {
                Release();
            }
        });
    }
    ~LayerRole() override { Release(); }
    LayerRole(const LayerRole&) = delete;
    LayerRole& operator=(const LayerRole&) = delete;

    bool Configured() const { return Sized; }
    zwlr_layer_surface_v1* Proxy() const { return Surface; }

private:
    static void Configure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial,
                          uint32_t width, uint32_t height) {
        auto* role = static_cast<LayerRole*>(data);
        zwlr_layer_surface_v1_ack_configure(surface, serial);
        role->Sized = true;
        const QSize size(static_cast<int>(width), static_cast<int>(height));
        // The first configure comes before the window shows, at the output's size the window
        // already has; a later one follows a change of the output.
        if (!size.isEmpty() && size != role->Window.size()) {
            role->Window.resize(size);
        }
    }

    // The output went away: the surface is no longer shown anywhere.
    static void Closed(void* data, zwlr_layer_surface_v1*) {
        static_cast<LayerRole*>(data)->Release();
    }

    void Release() {
        if (Surface != nullptr) {
            zwlr_layer_surface_v1_destroy(Surface);
            Surface = nullptr;
        }
    }

    QWidget& Window;
    zwlr_layer_surface_v1* Surface;
    bool Sized = false;
};

}  // namespace

OverlayLayer::OverlayLayer() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) {
        return;
    }
    Display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (Display == nullptr) {
        return;
    }
    // The registry and everything bound through it answer on a queue of their own, so that a
    // round trip here dispatches nothing of Qt's.
    Queue = wl_display_create_queue(Display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(Display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), Queue);
    Registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener listener = {&OverlayLayer::Global,
                                                  &OverlayLayer::GlobalRemoved};
    wl_registry_add_listener(Registry, &listener, this);
    wl_display_roundtrip_queue(Display, Queue);
}

OverlayLayer::~OverlayLayer() {
    if (Shell != nullptr) {
        if (zwlr_layer_shell_v1_get_version(Shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
            zwlr_layer_shell_v1_destroy(Shell);
        } else {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(Shell));
        }
    }
    if (Registry != nullptr) {
        wl_registry_destroy(Registry);
    }
    if (Queue != nullptr) {
        wl_event_queue_destroy(Queue);
    }
}

void OverlayLayer::Global(void* data, wl_registry* registry, unsigned name, const char* interface,
                          unsigned version) {
    auto* layer = static_cast<OverlayLayer*>(data);
    if (layer->Shell == nullptr &&
        std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        layer->Shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
            registry, name, &zwlr_layer_shell_v1_interface, std::min(version, ShellVersion)));
    }
}

bool OverlayLayer::Cover(QWidget& window, QScreen& monitor) {
    if (!Offered()) {
        return false;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* output = static_cast<wl_output*>(native->nativeResourceForScreen("output", &monitor));
    if (output == nullptr) {
        return false;
    }
    wl_surface* surface = RolelessSurface(window, monitor);
    if (surface == nullptr || !PlaceInOverlay(window, surface, output)) {
        std::cerr << "glimmer-saver: the compositor did not place a run window in its overlay "
                     "layer; it is a full-screen window instead\n";
        LeaveToShell(window);
        return false;
    }
    return true;
}

// The window's surface as Qt makes it with the window, before it shows: without a role, as Qt
// gives a window with the hint no shell surface.
wl_surface* OverlayLayer::RolelessSurface(QWidget& window, QScreen& monitor) {
    // Read by Qt as each window shows; windows without the hint are untouched.
    setenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1", 1);
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint |
                          Qt::BypassWindowManagerHint);
    window.setScreen(&monitor);
    window.setGeometry(monitor.geometry());
    window.winId();
    return static_cast<wl_surface*>(NativeResource("surface", window.windowHandle()));
}

// Gives surface the layer role over the whole of output: above everything, over the other
// surfaces' exclusive zones too, with the keyboard.
bool OverlayLayer::PlaceInOverlay(QWidget& window, wl_surface* surface, wl_output* output) {
    zwlr_layer_surface_v1* layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        Shell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, LayerNamespace);
    zwlr_layer_surface_v1_set_size(layerSurface, 0, 0);
    zwlr_layer_surface_v1_set_anchor(layerSurface, AllEdges);
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    auto* role = new LayerRole(window, layerSurface);
    // The first commit carries no picture; the compositor answers it with the size, which must
    // be acknowledged before Qt attaches the window's first picture. Qt sees nothing of this
    // round trip: it is answered on the shell's own queue.
    wl_surface_commit(surface);
    if (wl_display_roundtrip_queue(Display, Queue) < 0 || !role->Configured()) {
        delete role;
        return false;
    }
    // Later configures (an output that changes) are handled with Qt's own events.
    if (role->Proxy() != nullptr) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(role->Proxy()), nullptr);
    }
    return true;
}

}  // namespace glimmer
