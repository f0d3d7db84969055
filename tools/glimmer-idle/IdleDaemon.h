// glimmer-idle's run: the idle source, the inhibitors, the lock watch and the saver process feed
// the IdleMachine, and its answers start and stop the saver. Everything on the one main thread.
// Each event and answer is written to stderr as one line ("glimmer-idle: idle: start the saver
// (saver running)"), which is the daemon's whole log.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "DesktopInhibitors.h"
#include "IdleSource.h"
#include "LockWatch.h"
#include "ScreenSaverService.h"
#include "idle/IdleMachine.h"
#include "idle/IdleSettings.h"
#include "idle/InhibitorHolds.h"
#include "idle/SourceChoice.h"

namespace glimmer::idle {

class IdleDaemon : public QObject {
    Q_OBJECT
public:
    explicit IdleDaemon(std::filesystem::path settingsPath, QObject* parent = nullptr);
    // Ends a saver that still runs, waiting for it a little: the saver must not outlive the
    // daemon that would end it on a lock.
    ~IdleDaemon() override;

    // Probes the session, starts the chosen source and the watches; false (after saying why on
    // stderr) when the session has no idle interface that answers.
    bool Start();

private:
    void Handle(IdleEvent event);
    void WatchInhibitors();
    void Hold(InhibitorKeeper keeper, bool held, const QString& holders);
    void StartSaver();
    void StopSaver();
    void LoadSettings();
    void WatchSettings();
    void OnSaverFinished();

    std::filesystem::path SettingsPath;
    IdleSettings Settings;
    IdleMachine Machine;
    std::unique_ptr<IdleSource> Source;
    ScreenSaverService Service;
    DesktopInhibitors GnomeInhibitors{GnomeSessionInhibitors};
    DesktopInhibitors PlasmaInhibitors{PowerDevilInhibitors};
    InhibitorHolds Holds;
    LockWatch Lock;
    QProcess Saver;
    QTimer KillTimer;
    QFileSystemWatcher SettingsWatch;
    bool Watching = false;  // the source watches with the settings' idle time
};

}  // namespace glimmer::idle
