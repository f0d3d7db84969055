// The screen-saver host in a Wayland session, where the runtime is a client of the compositor
// like any other program.
//
// A client cannot place its windows: a run shows one window per output, each over the whole of its
// own output, in the compositor's overlay layer where it has one (above panels and docks), else
// made full-screen there.
// Nothing of another program is reachable (no foreign windows, no root window), so a run cannot
// be embedded in a host's window; the runtime refuses those modes before it gets here. What the
// X11 host does through its own connection (taskbar states, key repeat) has no counterpart and
// does nothing; the cursor is hidden over the run's windows as on X11.
#pragma once

#include <memory>

#include "platform/linux/X11ScreenSaverHost.h"

namespace glimmer {

class OverlayLayer;

class WaylandScreenSaverHost final : public X11ScreenSaverHost {
public:
    WaylandScreenSaverHost();
    ~WaylandScreenSaverHost() override;

    void MakeFullScreen(QWidget& window) override;
    void CoverMonitor(QWidget& window, QScreen& monitor) override;
    bool EmbedInto(QWidget&, NativeWindowId, QSize) override { return false; }
    std::optional<QSize> WindowSize(NativeWindowId) override { return std::nullopt; }
    std::optional<NativeWindowId> RootWindow() override { return std::nullopt; }
    void WatchWindow(NativeWindowId, std::function<void(std::optional<QSize>)>) override {}

private:
    void Cover(QWidget& window, QScreen* monitor);

    std::unique_ptr<OverlayLayer> Overlay;  // looked for at the first run window
};

// Whether the application runs on Qt's Wayland platform.
bool OnWayland();

}  // namespace glimmer
