/*
 * Tracks whether one desktop's session manager holds an inhibitor by calling its Method with Flags
 * on the session bus. Start subscribes to the manager's change signals and to owner changes of its
 * name. The name being present at start, each change signal and each new owner lead to Ask, an
 * asynchronous call whose reply goes through Answer. Answer emits HeldChanged only when the value
 * flips. Asked numbers every question so that only the reply to the latest one counts. Status asks
 * the same question synchronously for a one-line report.
 */
#include "DesktopInhibitors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QPointer>

namespace glimmer::idle {

// gnome-session's GSM_INHIBITOR_FLAG_IDLE: an inhibitor that keeps the session from being
// marked idle.
const InhibitorService GnomeSessionInhibitors{InhibitorKeeper::GnomeSession,
                                              "org.gnome.SessionManager",
                                              "/org/gnome/SessionManager",
                                              "org.gnome.SessionManager",
                                              "IsInhibited",
                                              8,
                                              "the idle flag",
                                              {"InhibitorAdded", "InhibitorRemoved"}};

// PowerDevil's ChangeScreenSettings policy: what a player inhibits to keep the screen on.
const InhibitorService PowerDevilInhibitors{InhibitorKeeper::PowerDevil,
                                            "org.kde.Solid.PowerManagement.PolicyAgent",
                                            "/org/kde/Solid/PowerManagement/PolicyAgent",
                                            "org.kde.Solid.PowerManagement.PolicyAgent",
                                            "HasInhibition",
                                            4,
                                            "the screen-settings policy",
                                            {"InhibitionsChanged", nullptr}};

namespace {

// Shared by Ask and Status so both ask exactly the same thing. Flags is appended as the single
// uint argument, e.g. IsInhibited(8) for GnomeSessionInhibitors.
QDBusMessage Question(const InhibitorService& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service.Service), QString::fromLatin1(service.Path),
        QString::fromLatin1(service.Interface), QString::fromLatin1(service.Method));
    call << service.Flags;
    return call;
}

}  // namespace

DesktopInhibitors::DesktopInhibitors(const InhibitorService& service, QObject* parent)
    : QObject(parent), Where(service) {
    // With this mode, both an appearance and a departure arrive as serviceOwnerChanged, so one
    // handler covers both. Nothing fires until Start adds the name.
    Presence.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(&Presence, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means the name has left the bus.
                if (newOwner.isEmpty()) {
                    ++Asked;  // an answer on its way from the one that left counts no more
                    Answer(false);
                } else {
                    // A new or replacing owner is asked afresh, since it may hold different
                    // inhibitors than the one before.
                    Ask();
                }
            });
}

void DesktopInhibitors::Start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is watched or asked, and Held stays false.
    if (!bus.isConnected()) {
        return;
    }
    const QString service = QString::fromLatin1(Where.Service);
    Presence.setConnection(bus);
    Presence.addWatchedService(service);
    // Subscribed through the well-known name: a new owner's signals come too.
    for (const char* change : Where.Changes) {
        // PowerDevilInhibitors has only one change signal, so its second slot is null and is
        // skipped.
        if (change == nullptr) {
            continue;
        }
        bus.connect(service, QString::fromLatin1(Where.Path), QString::fromLatin1(Where.Interface),
                    QString::fromLatin1(change), this, SLOT(Ask()));
    }
    // This is a blocking check. A service that is absent here is asked later, when its appearance
    // reaches the owner-change handler.
    if (bus.interface()->isServiceRegistered(service).value()) {
        Ask();
    }
}

void DesktopInhibitors::Ask() {
    // Two change signals in quick succession give questions 1 and 2; if reply 1 lands after
    // question 2 was sent, 1 != Asked and it is ignored.
    const int question = ++Asked;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Question(Where)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, question] {
        // Deleted later rather than at once because this runs inside the watcher's own finished
        // signal.
        watcher->deleteLater();
        const QDBusPendingReply<bool> reply = *watcher;
        if (question == Asked) {
            // A service that cannot answer holds nothing: it must not keep the saver away.
            Answer(!reply.isError() && reply.value());
        }
    });
}

void DesktopInhibitors::Answer(bool held) {
    // Repeated identical answers, such as one per change signal, produce no event for the daemon.
    if (held != Holding) {
        Holding = held;
        emit HeldChanged(held);
    }
}

// Static and independent of any instance: it blocks on the session bus until the reply or an error
// comes.
QString DesktopInhibitors::Status(const InhibitorService& service) {
    QString line =
        QString::fromLatin1(InhibitorKeeperName(service.Keeper).data()) +
        QStringLiteral(" (%1 %2, %3): ")
            .arg(QString::fromLatin1(service.Service), QString::fromLatin1(service.Method),
                 QString::fromLatin1(service.FlagsName));
    const QDBusReply<bool> reply = QDBusConnection::sessionBus().call(Question(service));
    // An error reply of any kind, including an absent service, is reported the same way.
    if (!reply.isValid()) {
        return line + QStringLiteral("not on the session bus");
    }
    return line + (reply.value() ? QStringLiteral("held") : QStringLiteral("not held"));
}

}  // namespace glimmer::idle
