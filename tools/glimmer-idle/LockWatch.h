// Whether the session is locked, from what the desktop announces: logind's Lock and Unlock
// signals and LockedHint property of this session (any locker that follows logind), and the
// ActiveChanged signal of the desktop's own org.freedesktop.ScreenSaver (GNOME's shield, KDE's
// locker) from the name's owner, but never the one glimmer-idle sends itself when it serves
// that name.
#pragma once

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace glimmer::idle {

class LockWatch : public QObject {
    Q_OBJECT
public:
    explicit LockWatch(QObject* parent = nullptr);

    // Subscribes to the signals; the logind part only where logind knows this session.
    void Start();

    // "logind session 3 and ActiveChanged of org.freedesktop.ScreenSaver", for --status.
    QString Description() const;
    // The logind session's object path, or empty.
    static QString LogindSession();

signals:
    void LockedChanged(bool locked);

private slots:
    void OnLogindLock();
    void OnLogindUnlock();
    void OnSessionProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void OnActiveChanged(const QDBusMessage& message);

private:
    void Report(bool locked);

    QString SessionPath;
    bool Locked = false;
};

}  // namespace glimmer::idle
