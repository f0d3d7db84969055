/*
 * Serves org.freedesktop.ScreenSaver's Inhibit and UnInhibit on the session bus. Inhibitors are
 * kept in a map by cookie, together with the caller's unique bus name. HeldChanged(true) is
 * emitted when the map goes from empty to one entry, and HeldChanged(false) when Erase empties it;
 * every removal passes through Erase. Owners watches each caller's name so that OwnerGone drops
 * its inhibitors when it leaves. SetSaverActive emits ActiveChanged only on a change.
 */
#include "ScreenSaverService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

namespace glimmer::idle {

ScreenSaverService::ScreenSaverService(QObject* parent) : QObject(parent) {
    // Only departures matter; the bus is attached in Serve once the name is held.
    Owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&Owners, &QDBusServiceWatcher::serviceUnregistered, this,
            &ScreenSaverService::OwnerGone);
}

bool ScreenSaverService::Serve() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    // Programs use either path; both lead to the same inhibitors.
    const auto exported =
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, exported) ||
        !bus.registerObject(QStringLiteral("/ScreenSaver"), this, exported)) {
        return false;
    }
    const auto reply = bus.interface()->registerService(
        QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    // DontQueueService makes the request fail at once when another connection owns the name. The
    // objects are then unregistered so nothing is left half served.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        bus.unregisterObject(QStringLiteral("/ScreenSaver"));
        return false;
    }
    Owners.setConnection(bus);
    return true;
}

QString ScreenSaverService::Holders() const {
    QStringList holders;
    // The map is ordered by cookie, so holders appear in the order they inhibited, e.g. "Player
    // (playing), Viewer (slideshow)".
    for (const auto& [cookie, inhibitor] : Inhibitors) {
        holders << inhibitor.Application + " (" + inhibitor.Reason + ")";
    }
    return holders.join(QStringLiteral(", "));
}

void ScreenSaverService::SetSaverActive(bool active) {
    if (active != SaverActive) {
        SaverActive = active;
        emit ActiveChanged(active);
    }
}

uint ScreenSaverService::Inhibit(const QString& application, const QString& reason) {
    // A direct call, not made over D-Bus, has no owner, so OwnerGone never drops it.
    const QString owner = calledFromDBus() ? message().service() : QString();
    const uint cookie = NextCookie++;
    if (!owner.isEmpty()) {
        Owners.addWatchedService(owner);
        // A caller that did not wait for the reply (dbus-send without --print-reply) may have
        // left before the watch was in place: its departure was announced to no one, and its
        // inhibitor would be held for the rest of the session.
        const auto present = connection().interface()->isServiceRegistered(owner);
        // If the presence check itself fails, the inhibitor is kept.
        if (present.isValid() && !present.value()) {
            // This also drops any earlier inhibitors of the same owner; the cookie returned then
            // refers to nothing.
            OwnerGone(owner);
            return cookie;
        }
    }
    const bool first = Inhibitors.empty();
    Inhibitors[cookie] = {owner, application, reason};
    // The emptiness is read before the insert, so only the first inhibitor emits.
    if (first) {
        emit HeldChanged(true);
    }
    return cookie;
}

void ScreenSaverService::UnInhibit(uint cookie) {
    const auto inhibitor = Inhibitors.find(cookie);
    // Only the connection that took an inhibitor may release it.
    if (inhibitor != Inhibitors.end() &&
        (!calledFromDBus() || inhibitor->second.Owner == message().service())) {
        Erase(inhibitor);
    }
}

void ScreenSaverService::OwnerGone(const QString& owner) {
    for (auto inhibitor = Inhibitors.begin(); inhibitor != Inhibitors.end();) {
        // The next iterator is taken first because erase invalidates only the erased one.
        auto next = std::next(inhibitor);
        if (inhibitor->second.Owner == owner) {
            Erase(inhibitor);
        }
        inhibitor = next;
    }
    Owners.removeWatchedService(owner);
}

void ScreenSaverService::Erase(std::map<uint, Inhibitor>::iterator inhibitor) {
    Inhibitors.erase(inhibitor);
    // Reached from both UnInhibit and OwnerGone, so the release of the last inhibitor is announced
    // once in either case.
    if (Inhibitors.empty()) {
        emit HeldChanged(false);
    }
}

}  // namespace glimmer::idle
