// The screen-saver mode component: reads the mode from the command line, arranges the main
// window for it through the screen-saver host, raises the mode's event, checks the password when
// a full-screen run is to end, and undoes what it did to the desktop when it is destroyed.
//
// Everything runs on the GUI thread. Dispatch runs once, while the main window is being built,
// so the mode events fire before the window's own FormCreate.
#pragma once

#include <functional>
#include <optional>

#include "app/CommandLine.h"
#include "platform/ScreenSaverHost.h"

class QWidget;

namespace glimmer {

// The designed client size of the preview; the configuration panel's is CfgBoxSize.
inline constexpr QSize PreviewSize(152, 112);

// The size a run takes in a host's window of hostWindow's size: the window's, but never more
// than the whole desktop (all monitors together) in either direction, which no real host
// exceeds. Every picture of the run is the window's size, so a host that grows its window
// without bound would otherwise take the run's memory with it.
QSize BoundedHostSize(QSize hostWindow);

// The window that a configuration run started with "/c" keeps disabled.
inline constexpr const char* DisplayPropertiesTitle = "Display Properties";

class TScreenSaver {
public:
    struct Events {
        std::function<void()> OnPreviewActive;
        std::function<void()> OnMainSaverActive;
        std::function<void()> OnConfigBoxActive;
    };

    TScreenSaver(CommandLine commandLine, ScreenSaverHost& host, QWidget& mainWindow,
                 QWidget& configurationBox, Events events);
    // The end-of-run actions, in every mode.
    ~TScreenSaver();
    TScreenSaver(const TScreenSaver&) = delete;
    TScreenSaver& operator=(const TScreenSaver&) = delete;

    void Dispatch();

    // True when the run may end; shows the cursor for the question and hides it again on "no".
    bool PasswordAccepted();

    // The password-change mode has done its work: the application is to end without a loop.
    bool TerminateRequested() const { return Terminate; }

    // A full-screen run drawn into a window of another program (XScreenSaver's convention).
    bool Hosted() const { return Arguments.Hosted(); }

    // The host's window the main window was put into (a preview or a hosted run), if any.
    std::optional<NativeWindowId> EmbeddedIn() const { return Embedded; }

private:
    void DispatchFullScreen();
    void DispatchPreview();
    void DispatchConfiguration();
    void DispatchPasswordChange();

    CommandLine Arguments;
    ScreenSaverHost& Host;
    QWidget& MainWindow;
    QWidget& ConfigurationBox;
    Events Handlers;
    bool IgnoringStartRequests = false;
    bool Terminate = false;
    std::optional<NativeWindowId> DisabledDisplayProperties;
    std::optional<NativeWindowId> Embedded;
};

}  // namespace glimmer
