#include "IdleDaemon.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <iostream>

#include "MutterIdleSource.h"
#include "SessionProbe.h"
#include "WaylandIdleSource.h"
#include "X11IdleSource.h"

namespace glimmer::idle {

namespace {

// How long a saver has to end after SIGTERM before it is killed.
constexpr std::chrono::seconds StopGrace{5};

std::chrono::milliseconds IdleTime(const IdleSettings& settings) {
    return std::chrono::milliseconds(std::llround(settings.Minutes * 60'000));
}

std::unique_ptr<IdleSource> MakeSource(IdleSourceKind kind) {
    switch (kind) {
        case IdleSourceKind::ExtIdleNotify:
        case IdleSourceKind::KdeIdle:
            return std::make_unique<WaylandIdleSource>(kind);
        case IdleSourceKind::MutterIdleMonitor:
            return std::make_unique<MutterIdleSource>();
        case IdleSourceKind::X11ScreenSaver:
            return std::make_unique<X11IdleSource>();
        case IdleSourceKind::None:
            break;
    }
    return nullptr;
}

void Log(const std::string& line) {
    std::cerr << "glimmer-idle: " << line << std::endl;
}

}  // namespace

IdleDaemon::IdleDaemon(std::filesystem::path settingsPath, QObject* parent)
    : QObject(parent), SettingsPath(std::move(settingsPath)) {
    Saver.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&Saver, &QProcess::finished, this, &IdleDaemon::OnSaverFinished);
    connect(&Saver, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Log("cannot start " + Settings.Saver + ": " + Saver.errorString().toStdString());
            OnSaverFinished();
        }
    });
    KillTimer.setSingleShot(true);
    connect(&KillTimer, &QTimer::timeout, &Saver, &QProcess::kill);
    connect(&SettingsWatch, &QFileSystemWatcher::fileChanged, this, &IdleDaemon::LoadSettings);
    connect(&SettingsWatch, &QFileSystemWatcher::directoryChanged, this, &IdleDaemon::LoadSettings);
}

IdleDaemon::~IdleDaemon() {
    if (Saver.state() != QProcess::NotRunning) {
        Saver.terminate();
        if (!Saver.waitForFinished(
                static_cast<int>(std::chrono::milliseconds(StopGrace).count()))) {
            Saver.kill();
            Saver.waitForFinished();
        }
    }
}

bool IdleDaemon::Start() {
    const SourceChoice choice = ChooseIdleSource(ProbeSession());
    Source = MakeSource(choice.Kind);
    if (Source == nullptr) {
        Log("no idle interface to use: " + choice.Reason);
        return false;
    }
    Log("idle source: " + std::string(IdleSourceName(choice.Kind)) + " (" + choice.Reason + ")");
    connect(Source.get(), &IdleSource::IdleBegan, this, [this] { Handle(IdleEvent::IdleBegan); });
    connect(Source.get(), &IdleSource::ActivityResumed, this,
            [this] { Handle(IdleEvent::ActivityResumed); });
    connect(Source.get(), &IdleSource::Lost, this, [] {
        Log("the display server has gone: the session is over");
        QCoreApplication::exit(0);
    });

    WatchInhibitors();
    connect(&Lock, &LockWatch::LockedChanged, this, [this](bool locked) {
        Handle(locked ? IdleEvent::SessionLocked : IdleEvent::SessionUnlocked);
    });
    Lock.Start();

    LoadSettings();
    if (!Source->Watch(IdleTime(Settings))) {
        Log(Source->Problem());
        return false;
    }
    Watching = true;
    return true;
}

// Ours where no one else serves org.freedesktop.ScreenSaver, and the desktop's own where GNOME or
// KDE Plasma serves it (their session managers are watched either way: they may come later).
void IdleDaemon::WatchInhibitors() {
    if (Service.Serve()) {
        Log("serving org.freedesktop.ScreenSaver: no one else on the session bus does");
        connect(&Service, &ScreenSaverService::HeldChanged, this, [this](bool held) {
            Hold(InhibitorKeeper::ScreenSaverService, held, Service.Holders());
        });
    } else {
        Log("org.freedesktop.ScreenSaver is served by the desktop, which keeps its inhibitors");
    }
    for (DesktopInhibitors* desktop : {&GnomeInhibitors, &PlasmaInhibitors}) {
        const InhibitorKeeper keeper = desktop->Service().Keeper;
        connect(desktop, &DesktopInhibitors::HeldChanged, this, [this, keeper](bool held) {
            Hold(keeper, held, QString::fromLatin1(InhibitorKeeperName(keeper).data()));
        });
        desktop->Start();
    }
    Log("asking gnome-session and PowerDevil for the desktop's own inhibitors where they run");
}

void IdleDaemon::Hold(InhibitorKeeper keeper, bool held, const QString& holders) {
    if (held) {
        Log("inhibited by " + holders.toStdString());
    }
    if (const auto event = Holds.Set(keeper, held)) {
        Handle(*event);
    }
}

void IdleDaemon::LoadSettings() {
    const ReadSettings read = ReadIdleSettingsFile(SettingsPath);
    for (const std::string& problem : read.Problems) {
        Log(SettingsPath.string() + ": " + problem);
    }
    const bool newTime = read.Settings.Minutes != Settings.Minutes;
    Settings = read.Settings;
    WatchSettings();
    if (newTime && Watching) {
        // A new watch counts from now: the user is taken as active until it fires.
        Handle(IdleEvent::ActivityResumed);
        if (!Source->Watch(IdleTime(Settings))) {
            // Without a watch no idle notice comes again: a daemon that stayed would do nothing.
            Log("cannot watch with the new idle time: " + Source->Problem());
            QCoreApplication::exit(1);
            return;
        }
    }
    Handle(Settings.Enabled ? IdleEvent::Enabled : IdleEvent::Disabled);
}

// The file and every folder above it that exists: the first install makes the folder, and an
// editor that replaces the file drops it from the watch, which the folder's watch then sees.
void IdleDaemon::WatchSettings() {
    namespace fs = std::filesystem;
    for (fs::path path = SettingsPath; !path.empty() && path != path.root_path();
         path = path.parent_path()) {
        if (fs::exists(path)) {
            SettingsWatch.addPath(QString::fromStdString(path.string()));
            if (path != SettingsPath) {
                break;  // the nearest existing folder sees the ones below it appear
            }
        }
    }
}

void IdleDaemon::Handle(IdleEvent event) {
    const IdleAction action = Machine.Handle(event);
    Log(std::string(IdleEventName(event)) + ": " + std::string(IdleActionName(action)) + " (" +
        std::string(IdleStateName(Machine.State())) + ")");
    if (action == IdleAction::StartSaver) {
        StartSaver();
    } else if (action == IdleAction::StopSaver) {
        StopSaver();
    }
}

void IdleDaemon::StartSaver() {
    // Active before the start: a saver that cannot start reports so from within start(), and
    // its end then makes the service inactive again.
    Service.SetSaverActive(true);
    Saver.start(QString::fromStdString(Settings.Saver), {QStringLiteral("/s")});
}

void IdleDaemon::StopSaver() {
    if (Saver.state() != QProcess::NotRunning && !KillTimer.isActive()) {
        Saver.terminate();
        KillTimer.start(StopGrace);
    }
}

void IdleDaemon::OnSaverFinished() {
    KillTimer.stop();
    Service.SetSaverActive(false);
    Handle(IdleEvent::SaverEnded);
}

}  // namespace glimmer::idle
