// Idle notices from the Wayland compositor: ext-idle-notify-v1 where offered, else KDE's older
// org_kde_kwin_idle. The source keeps its own connection to the compositor (the daemon has no
// windows and no Qt GUI), read through a socket notifier on the daemon's event loop. The
// compositor itself holds its notices back while a client's idle inhibitor (a video player's,
// zwp_idle_inhibit_manager_v1) is active, so those inhibitors need nothing from us.
#pragma once

#include <QSocketNotifier>
#include <chrono>
#include <memory>

#include "IdleSource.h"
#include "idle/SourceChoice.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace glimmer::idle {

// What the compositor named by WAYLAND_DISPLAY offers, for the choice and --status.
struct WaylandOffer {
    bool Answers = false;
    bool ExtIdleNotify = false;
    bool KdeIdle = false;
};
WaylandOffer ProbeWayland();

class WaylandIdleSource final : public IdleSource {
    Q_OBJECT
public:
    // kind is ExtIdleNotify or KdeIdle.
    explicit WaylandIdleSource(IdleSourceKind kind, QObject* parent = nullptr);
    ~WaylandIdleSource() override;

    bool Watch(std::chrono::milliseconds idleTime) override;

    // For the protocol listeners.
    void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnIdled();
    void OnResumed();

private:
    bool Connect();
    // Releases everything Connect made, so that a later Watch connects anew.
    void Disconnect();
    void ReleaseNotification();
    void Dispatch();

    IdleSourceKind Kind;
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_seat* Seat = nullptr;
    ext_idle_notifier_v1* Notifier = nullptr;
    ext_idle_notification_v1* Notification = nullptr;
    org_kde_kwin_idle* KdeIdle = nullptr;
    org_kde_kwin_idle_timeout* KdeTimeout = nullptr;
    std::unique_ptr<QSocketNotifier> Readable;
};

}  // namespace glimmer::idle
