/*
 * Derives one locked flag from two buses: logind on the system bus (Lock, Unlock and LockedHint,
 * read once at start and then from PropertiesChanged) and ActiveChanged of
 * org.freedesktop.ScreenSaver on the session bus. Every source goes through Report, which emits
 * LockedChanged only when the flag changes, so an announcement heard from both sources yields one
 * event. Before Start, Locked is false and nothing is heard.
 */
#include "LockWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>

#include <unistd.h>

namespace glimmer::idle {

namespace {

constexpr const char* Logind = "org.freedesktop.login1";

}  // namespace

LockWatch::LockWatch(QObject* parent) : QObject(parent) {}

// Static and needs no instance. It is empty when there is no system bus, when logind is not
// reachable, or when GetSessionByPID returns an error for this process.
QString LockWatch::LogindSession() {
    auto system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        return {};
    }
    QDBusInterface manager(Logind, QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), system);
    if (!manager.isValid()) {
        return {};
    }
    const QDBusReply<QDBusObjectPath> reply =
        manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(::getpid()));
    return reply.isValid() ? reply.value().path() : QString();
}

void LockWatch::Start() {
    SessionPath = LogindSession();
    // Without a logind session, only the ActiveChanged path below is watched.
    if (!SessionPath.isEmpty()) {
        auto system = QDBusConnection::systemBus();
        const QString session = QStringLiteral("org.freedesktop.login1.Session");
        system.connect(Logind, SessionPath, session, QStringLiteral("Lock"), this,
                       SLOT(OnLogindLock()));
        system.connect(Logind, SessionPath, session, QStringLiteral("Unlock"), this,
                       SLOT(OnLogindUnlock()));
        // The slot's signature must match PropertiesChanged's arguments (interface, changed map,
        // invalidated list) or QtDBus will not deliver the signal.
        system.connect(Logind, SessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(OnSessionProperties(QString, QVariantMap, QStringList)));
        // A daemon started in a locked session (a login that resumes into the lock screen, a
        // restart while locked) hears no Lock: the lock at start comes from the hint itself.
        QDBusInterface properties(Logind, SessionPath,
                                  QStringLiteral("org.freedesktop.DBus.Properties"), system);
        const QDBusReply<QDBusVariant> hint =
            properties.call(QStringLiteral("Get"), session, QStringLiteral("LockedHint"));
        // If the Get fails, the session counts as unlocked until a signal says otherwise.
        if (hint.isValid()) {
            Report(hint.value().variant().toBool());
        }
    }
    // From any sender: the name's owner may change during the session.
    QDBusConnection::sessionBus().connect(
        QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("ActiveChanged"), this, SLOT(OnActiveChanged(QDBusMessage)));
}

QString LockWatch::Description() const {
    const QString desktop = QStringLiteral("ActiveChanged of org.freedesktop.ScreenSaver");
    // Reads the SessionPath found by Start, so before Start it always reports no logind session.
    return SessionPath.isEmpty() ? "no logind session for this process; " + desktop
                                 : "logind session " + SessionPath + " and " + desktop;
}

void LockWatch::OnLogindLock() {
    Report(true);
}

void LockWatch::OnLogindUnlock() {
    Report(false);
}

void LockWatch::OnSessionProperties(const QString& interface, const QVariantMap& changed,
                                    const QStringList&) {
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    // PropertiesChanged comes for every interface and property on the session object; only a
    // LockedHint of the Session interface counts.
    if (interface == QStringLiteral("org.freedesktop.login1.Session") && hint != changed.end()) {
        Report(hint->toBool());
    }
}

void LockWatch::OnActiveChanged(const QDBusMessage& message) {
    // Only the name's owner speaks for the desktop, and never we ourselves.
    const auto bus = QDBusConnection::sessionBus();
    // The current owner is looked up synchronously on every signal, since the name may have passed
    // to another connection.
    const auto owner = bus.interface()->serviceOwner(QStringLiteral("org.freedesktop.ScreenSaver"));
    // The message is dropped when it has no argument, when the name has no owner, when the sender
    // is not the owner, or when the sender is this process's own connection. The last case covers
    // the daemon serving the name itself, where ActiveChanged means its saver runs, not a lock.
    if (message.arguments().isEmpty() || !owner.isValid() || owner.value() != message.service() ||
        message.service() == bus.baseService()) {
        return;
    }
    Report(message.arguments().constFirst().toBool());
}

void LockWatch::Report(bool locked) {
    // Deduplicates, so a lock announced by logind and again by the desktop emits only once.
    if (locked != Locked) {
        Locked = locked;
        emit LockedChanged(locked);
    }
}

}  // namespace glimmer::idle
