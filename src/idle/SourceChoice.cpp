/*
 * Picks one idle source by walking a fixed order of preference over the probed SessionOffer. It
 * returns that source together with a sentence saying why, for --status and the log.
 * IdleSourceName gives each kind's own interface name.
 */
#include "idle/SourceChoice.h"

namespace glimmer::idle {

std::string_view IdleSourceName(IdleSourceKind kind) {
    switch (kind) {
        case IdleSourceKind::None:
            return "none";
        case IdleSourceKind::ExtIdleNotify:
            return "ext-idle-notify-v1";
        case IdleSourceKind::KdeIdle:
            return "org_kde_kwin_idle";
        case IdleSourceKind::MutterIdleMonitor:
            return "org.gnome.Mutter.IdleMonitor";
        case IdleSourceKind::X11ScreenSaver:
            return "MIT-SCREEN-SAVER";
    }
    return "?";
}

SourceChoice ChooseIdleSource(const SessionOffer& offer) {
    // A Wayland session is settled inside this branch: the X11 fields are never looked at, even
    // when X11Session is also set.
    if (offer.WaylandSession) {
        if (offer.ExtIdleNotify) {
            return {IdleSourceKind::ExtIdleNotify, "the compositor offers ext_idle_notifier_v1"};
        }
        if (offer.KdeIdle) {
            return {IdleSourceKind::KdeIdle,
                    "the compositor offers org_kde_kwin_idle and not ext_idle_notifier_v1"};
        }
        if (offer.MutterIdleMonitor) {
            return {IdleSourceKind::MutterIdleMonitor,
                    "the compositor offers no idle protocol; Mutter's idle monitor answers on "
                    "the session bus"};
        }
        return {IdleSourceKind::None,
                "the compositor offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle, and "
                "no org.gnome.Mutter.IdleMonitor answers on the session bus"};
    }
    // Outside Wayland, Mutter's monitor is preferred over X11 and is chosen before X11Session is
    // even checked.
    if (offer.MutterIdleMonitor) {
        return {IdleSourceKind::MutterIdleMonitor,
                "Mutter's idle monitor answers on the session bus"};
    }
    if (!offer.X11Session) {
        return {IdleSourceKind::None,
                "neither WAYLAND_DISPLAY nor DISPLAY names a display server that answers"};
    }
    // A running daemon rules out X11 even when the extension is present. For example, X11Session,
    // the extension and X11SaverDaemon "xscreensaver" give None, with a reason that names
    // xscreensaver.
    if (!offer.X11SaverDaemon.empty()) {
        return {IdleSourceKind::None,
                offer.X11SaverDaemon + " runs in this session and starts screen savers itself: " +
                    "install for it instead (glimmer-pack install --host auto)"};
    }
    if (offer.X11ScreenSaverExtension) {
        return {IdleSourceKind::X11ScreenSaver,
                "an X11 session with the MIT-SCREEN-SAVER extension and no screen-saver daemon"};
    }
    return {IdleSourceKind::None, "the X server lacks the MIT-SCREEN-SAVER extension"};
}

}  // namespace glimmer::idle
