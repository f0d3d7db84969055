// Which of the desktop's idle interfaces glimmer-idle listens to, from what the session offers.
// Pure, so that the order of preference is tested as a table and --status can say why.
#pragma once

#include <string>
#include <string_view>

namespace glimmer::idle {

enum class IdleSourceKind { None, ExtIdleNotify, KdeIdle, MutterIdleMonitor, X11ScreenSaver };

// What the session offers, as probed at start.
struct SessionOffer {
    bool WaylandSession = false;     // WAYLAND_DISPLAY names a compositor that answers
    bool ExtIdleNotify = false;      // the compositor offers ext_idle_notifier_v1
    bool KdeIdle = false;            // ... org_kde_kwin_idle
    bool MutterIdleMonitor = false;  // org.gnome.Mutter.IdleMonitor answers on the session bus
    bool X11Session = false;         // DISPLAY names an X server that answers
    bool X11ScreenSaverExtension = false;
    std::string X11SaverDaemon;  // a screen-saver daemon this user runs, such as xscreensaver
};

struct SourceChoice {
    IdleSourceKind Kind = IdleSourceKind::None;
    std::string Reason;
};

std::string_view IdleSourceName(IdleSourceKind kind);

// On Wayland the compositor's own protocols come first (the newer one before KDE's older one),
// then Mutter's D-Bus monitor. X11's extension counts only in an X11 session (under Wayland it
// sees only the input of X clients) and only where no screen-saver daemon runs, which starts
// savers itself.
SourceChoice ChooseIdleSource(const SessionOffer& offer);

}  // namespace glimmer::idle
