/*
 * Keeps at most one idle watch and one user-active watch with Mutter's monitor, each held as a
 * nonzero id, with 0 meaning none. Watch creates the interface and subscribes to WatchFired on
 * first use, then replaces any existing watches with a single new idle watch. When the idle watch
 * fires, OnWatchFired adds an active watch and emits IdleBegan; when the active watch fires, it
 * emits ActivityResumed. The destructor removes whatever watches remain.
 */
#include "MutterIdleSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace glimmer::idle {

namespace {

constexpr const char* Service = "org.gnome.Mutter.IdleMonitor";
constexpr const char* Path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* Interface = "org.gnome.Mutter.IdleMonitor";

}  // namespace

MutterIdleSource::MutterIdleSource(QObject* parent) : IdleSource(parent) {}

MutterIdleSource::~MutterIdleSource() {
    // A null Monitor means no interface was ever made, so there are no ids to remove.
    if (Monitor != nullptr) {
        RemoveWatch(IdleWatch);
        RemoveWatch(ActiveWatch);
    }
}

bool MutterIdleSource::Answers() {
    const auto bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(Service).value();
}

void MutterIdleSource::RemoveWatch(uint& id) {
    if (id != 0) {
        // A synchronous call whose reply is not checked; the id is cleared either way.
        Monitor->call(QStringLiteral("RemoveWatch"), id);
        id = 0;
    }
}

bool MutterIdleSource::Watch(std::chrono::milliseconds idleTime) {
    auto bus = QDBusConnection::sessionBus();
    if (Monitor == nullptr) {
        Monitor = std::make_unique<QDBusInterface>(Service, Path, Interface, bus);
        if (!Monitor->isValid()) {
            ProblemText = "org.gnome.Mutter.IdleMonitor does not answer on the session bus";
            // Reset so that a later Watch tries to create the interface again.
            Monitor.reset();
            return false;
        }
        bus.connect(Service, Path, Interface, QStringLiteral("WatchFired"), this,
                    SLOT(OnWatchFired(uint)));
    }
    // Removing a pending active watch too means a new idle time starts from the user counting as
    // active.
    RemoveWatch(IdleWatch);
    RemoveWatch(ActiveWatch);
    const QDBusReply<uint> reply =
        Monitor->call(QStringLiteral("AddIdleWatch"), static_cast<qulonglong>(idleTime.count()));
    if (!reply.isValid()) {
        ProblemText = "AddIdleWatch failed: " + reply.error().message().toStdString();
        return false;
    }
    IdleWatch = reply.value();
    return true;
}

void MutterIdleSource::OnWatchFired(uint id) {
    // The check against 0 ensures that a fired id never matches a watch that is not held.
    if (id == IdleWatch && IdleWatch != 0) {
        const QDBusReply<uint> reply = Monitor->call(QStringLiteral("AddUserActiveWatch"));
        // The id is 0 when the call fails, so no resume notice can come from it.
        ActiveWatch = reply.isValid() ? reply.value() : 0;
        emit IdleBegan();
    } else if (id == ActiveWatch && ActiveWatch != 0) {
        ActiveWatch = 0;  // one-shot: Mutter has removed it
        emit ActivityResumed();
    }
}

}  // namespace glimmer::idle
