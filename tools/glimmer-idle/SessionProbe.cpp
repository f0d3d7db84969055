/*
 * Finds out what the session offers for idle detection and keeps to one glimmer-idle per session.
 * ProbeSession asks a Wayland compositor only when WAYLAND_DISPLAY is set, always asks whether
 * Mutter's idle monitor answers, and turns to the X server and the user's saver daemons only when
 * no compositor answered. ClaimThisSession and DaemonOfThisSession both go through DaemonBusName
 * on the session bus: the first tries to own the name, the second reads the process id of whoever
 * owns it.
 */
#include "SessionProbe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "MutterIdleSource.h"
#include "WaylandIdleSource.h"
#include "X11IdleSource.h"
#include "idle/UserProcesses.h"

namespace glimmer::idle {

namespace {

namespace fs = std::filesystem;

// An unset variable and one set to the empty string both count as not set.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string SaverDaemonOfThisUser() {
    constexpr std::array<const char*, 3> daemons = {"xscreensaver", "mate-screensaver",
                                                    "xfce4-screensaver"};
    std::string daemon;
    // The callback records the first listed daemon name that matches a process's program file name
    // and reports true on a match.
    ForEachProcessOfThisUser([&](long, const fs::path& program) {
        for (const char* name : daemons) {
            if (program.filename() == name) {
                daemon = name;
                return true;
            }
        }
        return false;
    });
    return daemon;
}

long ClaimThisSession() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return 0;
    }
    // DontQueueService makes the request fail at once instead of waiting in line for the name, and
    // DontAllowReplacement keeps a later instance from taking it away.
    const auto claimed = bus.interface()->registerService(
        QString::fromLatin1(DaemonBusName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
        return 0;
    }
    // Any failed claim is treated as another daemon holding the name: -1 when its process id
    // cannot be read, so the caller never mistakes it for 0, which means the name is ours.
    const long other = DaemonOfThisSession();
    return other != 0 ? other : -1;
}

long DaemonOfThisSession() {
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return 0;
    }
    const auto pid = bus.interface()->servicePid(QString::fromLatin1(DaemonBusName));
    return pid.isValid() ? static_cast<long>(pid.value()) : 0;
}

SessionOffer ProbeSession() {
    SessionOffer offer;
    if (Set("WAYLAND_DISPLAY")) {
        const WaylandOffer wayland = ProbeWayland();
        offer.WaylandSession = wayland.Answers;
        offer.ExtIdleNotify = wayland.ExtIdleNotify;
        offer.KdeIdle = wayland.KdeIdle;
    }
    offer.MutterIdleMonitor = MutterIdleSource::Answers();
    if (!offer.WaylandSession && Set("DISPLAY")) {
        offer.X11Session = X11IdleSource::ServerAnswers();
        // The extension is queried only when a server answered, sparing a second failed
        // connection.
        offer.X11ScreenSaverExtension = offer.X11Session && X11IdleSource::ServerHasExtension();
        offer.X11SaverDaemon = SaverDaemonOfThisUser();
    }
    return offer;
}

}  // namespace glimmer::idle
