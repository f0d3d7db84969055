// The inhibitors a desktop keeps itself. Where GNOME or KDE Plasma serves
// org.freedesktop.ScreenSaver, a video player's inhibitor goes to the desktop, and the desktop
// hands it on to its session manager: gnome-session keeps it as an idle inhibitor
// (org.gnome.SessionManager: IsInhibited with the idle flag; InhibitorAdded and
// InhibitorRemoved), PowerDevil's policy agent as one on the screen settings
// (org.kde.Solid.PowerManagement.PolicyAgent: HasInhibition; InhibitionsChanged). Each is asked
// when it appears on the session bus and again whenever it announces a change; one that leaves
// the bus holds nothing.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <array>

#include "idle/InhibitorHolds.h"

namespace glimmer::idle {

// Where one desktop keeps its inhibitors, and how it is asked.
struct InhibitorService {
    InhibitorKeeper Keeper;
    const char* Service;
    const char* Path;
    const char* Interface;
    const char* Method;  // called with Flags, answers whether an inhibitor holds them
    uint Flags;
    const char* FlagsName;               // what Flags stand for, for --status
    std::array<const char*, 2> Changes;  // the signals sent when inhibitors change, or null
};

extern const InhibitorService GnomeSessionInhibitors;
extern const InhibitorService PowerDevilInhibitors;

// One desktop's inhibitors as they change.
class DesktopInhibitors : public QObject {
    Q_OBJECT
public:
    explicit DesktopInhibitors(const InhibitorService& service, QObject* parent = nullptr);

    // Watches for the service on the session bus and asks it if it is there.
    void Start();
    bool Held() const { return Holding; }
    const InhibitorService& Service() const { return Where; }

    // "gnome-session (org.gnome.SessionManager IsInhibited, the idle flag): held", asked at
    // once and waiting for the answer, for --status.
    static QString Status(const InhibitorService& service);

signals:
    void HeldChanged(bool held);

private slots:
    void Ask();

private:
    void Answer(bool held);

    const InhibitorService& Where;
    QDBusServiceWatcher Presence;
    bool Holding = false;
    int Asked = 0;  // the latest question; older answers are dropped
};

}  // namespace glimmer::idle
