#include "platform/linux/WaylandScreenSaverHost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

void WaylandScreenSaverHost::MakeFullScreen(QWidget& window) {
    FullScreenOn(window, QGuiApplication::primaryScreen());
}

void WaylandScreenSaverHost::CoverMonitor(QWidget& window, QScreen& monitor) {
    FullScreenOn(window, &monitor);
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace glimmer
