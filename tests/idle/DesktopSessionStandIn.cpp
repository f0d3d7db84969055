// A stand-in for the session services of GNOME and KDE Plasma that keep the desktop's own
// inhibitors, for glimmer-idle's tests (neither runs on the test machine): on the session bus it
// serves the names, methods and signals those services have, written from their published
// interfaces rather than from glimmer-idle's code.
//
//   desktop-session-stand-in gnome   org.gnome.SessionManager: Inhibit(s app_id, u toplevel_xid,
//                                    s reason, u flags) -> u, Uninhibit(u), IsInhibited(u) -> b,
//                                    signals InhibitorAdded(o), InhibitorRemoved(o)
//   desktop-session-stand-in kde     org.kde.Solid.PowerManagement.PolicyAgent:
//                                    AddInhibition(u types, s app, s reason) -> u,
//                                    ReleaseInhibition(u), HasInhibition(u types) -> b,
//                                    signal InhibitionsChanged(a(ss) added, as removed)
//   desktop-session-stand-in logind-locked
//                                    org.freedesktop.login1 (logind, on the bus it is given as the
//                                    session bus): Manager GetSessionByPID(u) -> o, and that
//                                    session's LockedHint property, true
//
// Prints "serving" once the name is taken; ends on SIGTERM.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <cstring>
#include <iostream>
#include <map>

namespace {

struct Inhibition {
    QString Application;
    QString Reason;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Inhibition& inhibition) {
    argument.beginStructure();
    argument << inhibition.Application << inhibition.Reason;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Inhibition& inhibition) {
    argument.beginStructure();
    argument >> inhibition.Application >> inhibition.Reason;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(Inhibition)

namespace {

// Inhibitors by cookie, each with its flags.
class Inhibitors {
public:
    uint Add(uint flags) {
        Flags[Next] = flags;
        return Next++;
    }
    bool Remove(uint cookie) { return Flags.erase(cookie) == 1; }
    bool Any(uint flags) const {
        for (const auto& [cookie, held] : Flags) {
            if ((held & flags) != 0) {
                return true;
            }
        }
        return false;
    }

private:
    std::map<uint, uint> Flags;
    uint Next = 1;
};

class GnomeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public slots:
    Q_SCRIPTABLE uint Inhibit(const QString&, uint, const QString&, uint flags) {
        const uint cookie = Held.Add(flags);
        Announce(QStringLiteral("InhibitorAdded"), cookie);
        return cookie;
    }
    Q_SCRIPTABLE void Uninhibit(uint cookie) {
        if (Held.Remove(cookie)) {
            Announce(QStringLiteral("InhibitorRemoved"), cookie);
        }
    }
    Q_SCRIPTABLE bool IsInhibited(uint flags) const { return Held.Any(flags); }

private:
    // InhibitorAdded(o) and InhibitorRemoved(o), sent by hand: signals of an exported object
    // are not relayed unless they are its scriptable Qt signals, which adds nothing here.
    static void Announce(const QString& name, uint cookie) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/gnome/SessionManager"),
                                       QStringLiteral("org.gnome.SessionManager"), name);
        signal << QVariant::fromValue(
            QDBusObjectPath(QStringLiteral("/org/gnome/SessionManager/Inhibitor%1").arg(cookie)));
        QDBusConnection::sessionBus().send(signal);
    }
    Inhibitors Held;
};

class PowerDevilPolicyAgent : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.Solid.PowerManagement.PolicyAgent")
public slots:
    Q_SCRIPTABLE uint AddInhibition(uint types, const QString& application, const QString& reason) {
        const uint cookie = Held.Add(types);
        Announce({{application, reason}}, {});
        return cookie;
    }
    Q_SCRIPTABLE void ReleaseInhibition(uint cookie) {
        if (Held.Remove(cookie)) {
            Announce({}, {QStringLiteral("Video Player")});
        }
    }
    Q_SCRIPTABLE bool HasInhibition(uint types) const { return Held.Any(types); }

private:
    // InhibitionsChanged(a(ss) added, as removed).
    static void Announce(const QList<Inhibition>& added, const QStringList& removed) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent"),
                                       QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent"),
                                       QStringLiteral("InhibitionsChanged"));
        signal << QVariant::fromValue(added) << removed;
        QDBusConnection::sessionBus().send(signal);
    }

    Inhibitors Held;
};

const QString LockedSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

class LogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    Q_SCRIPTABLE QDBusObjectPath GetSessionByPID(uint) const {
        return QDBusObjectPath(LockedSessionPath);
    }
};

// A session that was locked before anyone asked.
class LogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ LockedHint SCRIPTABLE true)
public:
    bool LockedHint() const { return true; }
};

int Serve(QObject& service, const QString& name, const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &service, QDBusConnection::ExportScriptableContents) ||
        bus.interface()->registerService(name).value() !=
            QDBusConnectionInterface::ServiceRegistered) {
        std::cerr << "cannot serve " << name.toStdString() << "\n";
        return 1;
    }
    std::cout << "serving" << std::endl;
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Inhibition>();
    qDBusRegisterMetaType<QList<Inhibition>>();
    if (argc == 2 && std::strcmp(argv[1], "gnome") == 0) {
        GnomeSessionManager manager;
        return Serve(manager, QStringLiteral("org.gnome.SessionManager"),
                     QStringLiteral("/org/gnome/SessionManager"));
    }
    if (argc == 2 && std::strcmp(argv[1], "kde") == 0) {
        PowerDevilPolicyAgent agent;
        return Serve(agent, QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent"),
                     QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent"));
    }
    if (argc == 2 && std::strcmp(argv[1], "logind-locked") == 0) {
        LogindSession session;
        if (!QDBusConnection::sessionBus().registerObject(
                LockedSessionPath, &session, QDBusConnection::ExportScriptableProperties)) {
            return 1;
        }
        LogindManager manager;
        return Serve(manager, QStringLiteral("org.freedesktop.login1"),
                     QStringLiteral("/org/freedesktop/login1"));
    }
    std::cerr << "usage: desktop-session-stand-in gnome|kde|logind-locked\n";
    return 2;
}

#include "DesktopSessionStandIn.moc"
