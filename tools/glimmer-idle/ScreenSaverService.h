// org.freedesktop.ScreenSaver, where no one else on the session bus serves it (sway and other
// compositors without a desktop shell): video players and presentation programs take their
// inhibitors here. Each inhibitor belongs to the connection that took it and ends with it, so a
// player that crashes never keeps the saver away for the rest of the session. Where the desktop
// serves the name itself (GNOME, KDE Plasma) it keeps the inhibitors, and this object stays off.
#pragma once

#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <map>

namespace glimmer::idle {

class ScreenSaverService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaverService(QObject* parent = nullptr);

    // Takes the name on the session bus; false when another program holds it (or no bus).
    bool Serve();

    bool Held() const { return !Inhibitors.empty(); }
    // "VLC (playing a video), ..." for the log.
    QString Holders() const;

    // The daemon's saver state, answered by GetActive and announced by ActiveChanged.
    void SetSaverActive(bool active);

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason);
    Q_SCRIPTABLE void UnInhibit(uint cookie);
    Q_SCRIPTABLE bool GetActive() const { return SaverActive; }
    Q_SCRIPTABLE void SimulateUserActivity() {}

signals:
    Q_SCRIPTABLE void ActiveChanged(bool active);
    // The first inhibitor was taken (true) or the last one ended (false).
    void HeldChanged(bool held);

private:
    struct Inhibitor {
        QString Owner;  // the unique bus name of the connection that took it
        QString Application;
        QString Reason;
    };
    void OwnerGone(const QString& owner);
    void Erase(std::map<uint, Inhibitor>::iterator inhibitor);

    std::map<uint, Inhibitor> Inhibitors;
    uint NextCookie = 1;
    bool SaverActive = false;
    QDBusServiceWatcher Owners;
};

}  // namespace glimmer::idle
