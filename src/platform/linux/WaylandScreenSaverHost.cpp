#include "platform/linux/WaylandScreenSaverHost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/linux/OverlayLayer.h"

namespace glimmer {

namespace {

// The compositor gives a full-screen window the whole of the output it is asked for: the one
// of the window's screen, chosen before the window is made.
void FullScreenOn(QWidget& window, QScreen* monitor) {
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    if (monitor != nullptr) {
        window.setScreen(monitor);
        window.setGeometry(monitor->geometry());
    }
    window.setWindowState(Qt::WindowFullScreen);
}

}  // namespace

WaylandScreenSaverHost::WaylandScreenSaverHost() = default;
WaylandScreenSaverHost::~WaylandScreenSaverHost() = default;

void WaylandScreenSaverHost::MakeFullScreen(QWidget& window) {
    Cover(window, QGuiApplication::primaryScreen());
}

void WaylandScreenSaverHost::CoverMonitor(QWidget& window, QScreen& monitor) {
    Cover(window, &monitor);
}

// The overlay layer where the compositor has one, else a full-screen toplevel.
void WaylandScreenSaverHost::Cover(QWidget& window, QScreen* monitor) {
    if (!Overlay) {
        Overlay = std::make_unique<OverlayLayer>();
    }
    if (monitor == nullptr || !Overlay->Cover(window, *monitor)) {
        FullScreenOn(window, monitor);
    }
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace glimmer
