/*
 * Watches idle time through a Wayland idle protocol on a connection of its own. ProbeWayland opens
 * a short connection, does one roundtrip with a listener that only notes which idle globals are
 * advertised, and closes it again. WaylandIdleSource connects lazily on the first Watch: Connect
 * binds the first seat and the chosen notifier during one roundtrip, then hands the display's
 * socket to a QSocketNotifier so Dispatch runs on the event loop. Each Watch replaces the
 * notification with one for the new idle time; the C listeners cast their user data back to the
 * source and forward idle and resume to its signals.
 */
#include "WaylandIdleSource.h"

#include <wayland-client.h>

#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

namespace glimmer::idle {

namespace {

// Wayland listeners are plain C functions; the user data given to wl_registry_add_listener is the
// source itself, recovered by this cast.
void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    static_cast<WaylandIdleSource*>(data)->OnGlobal(registry, name, interface, version);
}

// Globals removed later are ignored: objects already bound stay as they are.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {RegistryGlobal, RegistryGlobalRemove};

// Both protocols map the same way: idle becomes IdleBegan, resumed becomes ActivityResumed.
void ExtIdled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->OnIdled();
}
void ExtResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->OnResumed();
}
const ext_idle_notification_v1_listener ExtListener = {ExtIdled, ExtResumed};

void KdeIdled(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->OnIdled();
}
void KdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->OnResumed();
}
const org_kde_kwin_idle_timeout_listener KdeListener = {KdeIdled, KdeResumed};

// The probe's registry listener only notes the interfaces' names.
void ProbeGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offer = static_cast<WaylandOffer*>(data);
    // Compared with the protocol headers' own interface names, so the strings cannot drift from
    // what the compositor advertises.
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
        offer->ExtIdleNotify = true;
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
        offer->KdeIdle = true;
    }
}
const wl_registry_listener ProbeListener = {ProbeGlobal, RegistryGlobalRemove};

}  // namespace

WaylandOffer ProbeWayland() {
    WaylandOffer offer;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return offer;
    }
    // Answers is true as soon as the connection succeeds, even when neither idle interface is
    // advertised.
    offer.Answers = true;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &ProbeListener, &offer);
    // One roundtrip returns only after the compositor has sent every global it advertises, so the
    // flags are complete here; the registry is destroyed before offer, the listener's data, goes
    // out of scope.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offer;
}

WaylandIdleSource::WaylandIdleSource(IdleSourceKind kind, QObject* parent)
    : IdleSource(parent), Kind(kind) {}

WaylandIdleSource::~WaylandIdleSource() {
    Disconnect();
}

// Teardown runs from the objects made last to the display: notifications, then their factories,
// the seat, the registry, and the socket notifier before the socket it watches is closed. Each
// pointer is nulled, so a second call, as from the destructor after a failed Connect, does
// nothing.
void WaylandIdleSource::Disconnect() {
    ReleaseNotification();
    if (Notifier != nullptr) {
        ext_idle_notifier_v1_destroy(Notifier);
        Notifier = nullptr;
    }
    if (KdeIdle != nullptr) {
        org_kde_kwin_idle_destroy(KdeIdle);
        KdeIdle = nullptr;
    }
    if (Seat != nullptr) {
        wl_seat_destroy(Seat);
        Seat = nullptr;
    }
    if (Registry != nullptr) {
        wl_registry_destroy(Registry);
        Registry = nullptr;
    }
    Readable.reset();
    if (Display != nullptr) {
        wl_display_disconnect(Display);
        Display = nullptr;
    }
}

void WaylandIdleSource::OnGlobal(wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    // The first seat is the user's: compositors here have one.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && Seat == nullptr) {
        // All three bindings ask for version 1; the advertised version is not used.
        Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
        Notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
        KdeIdle = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    (void)version;
}

bool WaylandIdleSource::Connect() {
    Display = wl_display_connect(nullptr);
    if (Display == nullptr) {
        ProblemText = "cannot connect to the Wayland compositor named by WAYLAND_DISPLAY";
        return false;
    }
    Registry = wl_display_get_registry(Display);
    wl_registry_add_listener(Registry, &RegistryListener, this);
    // The roundtrip runs OnGlobal for every advertised global before the checks below read Seat,
    // Notifier and KdeIdle.
    wl_display_roundtrip(Display);
    const bool offered =
        Kind == IdleSourceKind::ExtIdleNotify ? Notifier != nullptr : KdeIdle != nullptr;
    if (Seat == nullptr || !offered) {
        // With a notifier but no seat, for example, this reads "the compositor does not offer "
        // followed by the interface's name and " with a seat".
        ProblemText = "the compositor does not offer " + std::string(IdleSourceName(Kind)) +
                      (Seat == nullptr ? " with a seat" : "");
        // Watch connects only while Display is null: a connection kept here would let the next
        // Watch ask for a notification from an interface that was never bound.
        Disconnect();
        return false;
    }
    // Events are read only when the compositor's socket becomes readable, which calls Dispatch.
    Readable = std::make_unique<QSocketNotifier>(wl_display_get_fd(Display), QSocketNotifier::Read);
    connect(Readable.get(), &QSocketNotifier::activated, this, &WaylandIdleSource::Dispatch);
    return true;
}

// The ext notification is destroyed while the KDE timeout is released: each protocol's own request
// for ending the object.
void WaylandIdleSource::ReleaseNotification() {
    if (Notification != nullptr) {
        ext_idle_notification_v1_destroy(Notification);
        Notification = nullptr;
    }
    if (KdeTimeout != nullptr) {
        org_kde_kwin_idle_timeout_release(KdeTimeout);
        KdeTimeout = nullptr;
    }
}

// Only the first call connects; later ones reuse the connection and just swap the notification, so
// a changed idle time takes effect.
bool WaylandIdleSource::Watch(std::chrono::milliseconds idleTime) {
    if (Display == nullptr && !Connect()) {
        return false;
    }
    ReleaseNotification();
    // Both protocols take the timeout in milliseconds as an unsigned 32-bit value.
    const auto timeout = static_cast<uint32_t>(idleTime.count());
    if (Kind == IdleSourceKind::ExtIdleNotify) {
        Notification = ext_idle_notifier_v1_get_idle_notification(Notifier, timeout, Seat);
        ext_idle_notification_v1_add_listener(Notification, &ExtListener, this);
    } else {
        KdeTimeout = org_kde_kwin_idle_get_idle_timeout(KdeIdle, Seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(KdeTimeout, &KdeListener, this);
    }
    // The request sits in the client's buffer until flushed; without this the compositor would not
    // learn of it until some later flush.
    wl_display_flush(Display);
    return true;
}

void WaylandIdleSource::OnIdled() {
    emit IdleBegan();
}

void WaylandIdleSource::OnResumed() {
    emit ActivityResumed();
}

void WaylandIdleSource::Dispatch() {
    // Events that arrived are read and handled; a failed read means the compositor is gone.
    if (wl_display_dispatch(Display) == -1) {
        // The socket stays readable after the compositor is gone, so the notifier is disabled to
        // stop Dispatch being called again and again.
        Readable->setEnabled(false);
        emit Lost();
        return;
    }
    // Sends any requests the event handlers queued while dispatching.
    wl_display_flush(Display);
}

}  // namespace glimmer::idle
