/*
 * Carries out the mode component: Dispatch picks one routine by the command line's mode, and each
 * routine arranges the main window through the host and then raises its handler, if one is set.
 * The routines record what they changed (start requests ignored, a window disabled, the window the
 * run was embedded into), so that the destructor can restore exactly those. The destructor always
 * reports the saver as not running and shows the cursor. Terminate is set by the full-screen and
 * preview routines when the host's window cannot be used, and always by the password-change
 * routine.
 */
#include "app/ScreenSaver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "config/ConfigPanel.h"

namespace glimmer {

// Without a primary screen there is no desktop to measure, so the host's size passes unchanged.
// Otherwise the bound is the virtual desktop's size, widened to any single monitor larger than it;
// e.g. a 1920x1080 desktop bounds a 5000x800 host window to 1920x800.
QSize BoundedHostSize(QSize hostWindow) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return hostWindow;
    }
    QSize desktop = screen->virtualSize();
    for (const QScreen* monitor : QGuiApplication::screens()) {
        desktop = desktop.expandedTo(monitor->size());
    }
    return hostWindow.boundedTo(desktop);
}

TScreenSaver::TScreenSaver(CommandLine commandLine, ScreenSaverHost& host, QWidget& mainWindow,
                           QWidget& configurationBox, Events events)
    : Arguments(std::move(commandLine)),
      Host(host),
      MainWindow(mainWindow),
      ConfigurationBox(configurationBox),
      Handlers(std::move(events)) {
    // The configuration panel never shows in the saver modes.
    ConfigurationBox.hide();
}

// Each restore is guarded by the flag or optional its routine set, so a run that ended before
// ignoring start requests, or a configuration run that found no window to disable, undoes nothing
// it did not do.
TScreenSaver::~TScreenSaver() {
    if (IgnoringStartRequests) {
        Host.IgnoreStartRequests(MainWindow, false);
    }
    if (DisabledDisplayProperties) {
        Host.SetWindowEnabled(*DisabledDisplayProperties, true);
    }
    Host.SetScreenSaverRunning(false);
    Host.ShowCursor(true);
}

void TScreenSaver::Dispatch() {
    switch (Arguments.Mode) {
        case SaverMode::FullScreen:
            DispatchFullScreen();
            break;
        case SaverMode::Preview:
            DispatchPreview();
            break;
        case SaverMode::PasswordChange:
            DispatchPasswordChange();
            break;
        case SaverMode::Configuration:
            DispatchConfiguration();
            break;
    }
}

void TScreenSaver::DispatchFullScreen() {
    Host.HideTaskbarEntry(MainWindow);
    Host.SetScreenSaverRunning(true);
    Host.ShowCursor(false);
    if (Hosted()) {
        // The host owns the screen: the run fills the host's window and follows its size.
        const auto window = Arguments.HostedWindow ? Arguments.HostedWindow : Host.RootWindow();
        const auto size = window ? Host.WindowSize(*window) : std::nullopt;
        if (!size || !Host.EmbedInto(MainWindow, *window, BoundedHostSize(*size))) {
            Terminate = true;
            return;
        }
        Embedded = *window;
    } else {
        Host.MakeFullScreen(MainWindow);
    }
    // Start requests are ignored only once the window is in place, and the flag tells the
    // destructor to lift this again.
    Host.IgnoreStartRequests(MainWindow, true);
    IgnoringStartRequests = true;
    if (Handlers.OnMainSaverActive) {
        Handlers.OnMainSaverActive();
    }
}

void TScreenSaver::DispatchPreview() {
    Host.HideTaskbarEntry(MainWindow);
    // Without a host window the preview still raises its handler, in its own window.
    if (Arguments.HostWindow) {
        // A preview fills its host's window, whatever its size.
        const auto window = static_cast<NativeWindowId>(*Arguments.HostWindow);
        const auto size = Host.WindowSize(window);
        const bool embedded = size && Host.EmbedInto(MainWindow, window, BoundedHostSize(*size));
        // A failed embedding ends the run only for a settings preview; any other preview goes on
        // unembedded.
        if (!embedded && Arguments.SettingsPreview) {
            Terminate = true;  // the settings' preview area is gone: nothing to draw into
            return;
        }
        if (embedded) {
            Embedded = window;
        }
    }
    if (Handlers.OnPreviewActive) {
        Handlers.OnPreviewActive();
    }
}

void TScreenSaver::DispatchConfiguration() {
    ConfigurationBox.move(0, 0);
    ConfigurationBox.show();
    ConfigurationBox.raise();
    Host.ShowAsCentredDialog(MainWindow, CfgBoxSize);
    // Only the "C" letter looks for that window, and its id is kept so the destructor can enable
    // it again.
    if (Arguments.ModeLetter == "C") {
        DisabledDisplayProperties = Host.FindTopLevelWindow(DisplayPropertiesTitle);
        if (DisabledDisplayProperties) {
            Host.SetWindowEnabled(*DisabledDisplayProperties, false);
            Host.BringToForeground(*DisabledDisplayProperties);
        }
    }
    if (Handlers.OnConfigBoxActive) {
        Handlers.OnConfigBoxActive();
    }
}

void TScreenSaver::DispatchPasswordChange() {
    Host.HideTaskbarEntry(MainWindow);
    MainWindow.setWindowState(Qt::WindowMinimized);
    // A missing host window is passed as 0; Terminate is set once the host's password change has
    // returned, so the application ends without a message loop.
    Host.ChangePassword(static_cast<NativeWindowId>(Arguments.HostWindow.value_or(0)));
    Terminate = true;
}

bool TScreenSaver::PasswordAccepted() {
    Host.ShowCursor(true);
    // Any letter other than "S" ends without asking, and the cursor stays shown; on a refused
    // password it is hidden again and the run goes on.
    if (Arguments.ModeLetter != "S") {
        return true;
    }
    if (!Host.VerifyPassword(static_cast<NativeWindowId>(MainWindow.internalWinId()))) {
        Host.ShowCursor(false);
        return false;
    }
    return true;
}

}  // namespace glimmer
