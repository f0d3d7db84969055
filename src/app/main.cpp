// glimmer-saver: the screen-saver runtime. It reads the package appended to its own file (or the
// file given with --package) and plays it in the mode the command line asks for.
#include <QApplication>
#include <QPointer>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/SSWindow.h"
#include "app/SignalExit.h"
#include "config/AboutWindow.h"
#include "gfx/Metafile.h"
#include "package/TempFolder.h"
#include "platform/linux/ConfigFileOptionStore.h"
#include "platform/linux/DesktopLinkOpener.h"
#include "platform/linux/DesktopWallpaper.h"
#include "platform/linux/PortalDesktopSource.h"
#include "platform/linux/QtMediaPlayer.h"
#include "platform/linux/WaylandScreenSaverHost.h"
#include "platform/linux/X11DesktopSource.h"
#include "platform/linux/X11ScreenSaverHost.h"

namespace {

// Without any display a Qt program aborts at start; the runtime then still reports a bad
// package on stderr and exits with its status.
void UseOffscreenWithoutDisplay() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// In a Wayland session the runtime is a native client of the compositor (which alone can give
// it every output), also where Qt would otherwise pick X11 through Xwayland; without Qt's
// Wayland platform it falls back to X11.
void PreferWaylandInWaylandSession() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("WAYLAND_DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    }
}

// A Wayland client cannot draw into another program's window: the modes that would embed the
// run in a host's window are refused with one line.
bool WantsEmbedding(const glimmer::CommandLine& commandLine) {
    return commandLine.Mode == glimmer::SaverMode::Preview || commandLine.Hosted();
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

int ReportUsageError(const glimmer::UsageError& error) {
    std::cerr << "glimmer-saver: " << error.Detail << "\n";
    if (error.ShowUsage) {
        std::cerr << glimmer::UsageLine << "\n";
    }
    return 2;
}

// Only the variable names a hosted run's window here; a window that is not there is the host's
// mistake, reported as unusable arguments are.
bool HostedWindowExists(glimmer::ScreenSaverHost& host, const glimmer::CommandLine& commandLine,
                        const std::optional<std::string>& hostWindowVariable) {
    if (commandLine.HostedWindow && !host.WindowSize(*commandLine.HostedWindow)) {
        std::cerr << "glimmer-saver: " << glimmer::HostWindowVariableName << "="
                  << hostWindowVariable.value_or("") << " names no window on this display\n";
        return false;
    }
    return true;
}

// Makes the media player on the run's first need, and owns it. Only a full-screen run plays
// sound and video (a slideshow in a preview stays silent); the other modes need not start the
// media framework.
class PlayerOnDemand {
public:
    std::function<glimmer::MediaPlayer*()> Maker(const glimmer::CommandLine& commandLine) {
        if (commandLine.Mode != glimmer::SaverMode::FullScreen) {
            return nullptr;
        }
        return [this] {
            Player = std::make_unique<glimmer::QtMediaPlayer>();
            return Player.get();
        };
    }

private:
    std::unique_ptr<glimmer::QtMediaPlayer> Player;
};

// Builds the main window and runs the message loop; returns the program's exit status.
int RunMainWindow(glimmer::RunContext& context) {
    using namespace glimmer;
    // The host ends a run with a signal: the run closes as if the user had ended it, then exits
    // at once (after re-parenting into a foreign window the loop cannot be left normally). The
    // handler is in place before the window is built, which may take a while with media.
    QPointer<TSSWindow> window;
    HandleTerminationSignals([&window] {
        if (window) {
            window->close();
        }
        RemoveTempFolder();
        std::exit(0);
    });

    // A failure while the main window is built is absorbed: the About window then becomes the
    // first window and the loop shows it.
    try {
        window = new TSSWindow(context);
    } catch (const std::exception& error) {
        std::cerr << "glimmer-saver: " << error.what() << "\n";
    }
    TAboutWindow about;

    if (window && window->TerminateRequested()) {
        const int status = window->ExitCode();
        delete window;
        return status;
    }
    // Closed, the window stays until the loop has ended: a close can come from inside the
    // window's own handlers (the exit test, a signal), with its functions still on the stack.
    if (window) {
        window->ShowWhenReady();
    } else {
        about.show();
    }
    const int status = QApplication::exec();
    delete window;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmer;
    AnswerAsMetafileHelperIfAsked(argc, argv);
    // Before anything is extracted, so that no signal can leave a file behind; then the folders
    // of runs that were killed outright go.
    CatchTerminationSignals();
    RemoveStaleTempFolders();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto information = InformationRequested(arguments, GLIMMER_VERSION)) {
        std::cout << *information;
        return 0;
    }
    const auto hostWindowVariable = Environment(HostWindowVariableName);
    auto commandLine = ParseCommandLine(arguments, hostWindowVariable);
    if (!commandLine) {
        return ReportUsageError(commandLine.Error());
    }

    UseOffscreenWithoutDisplay();
    PreferWaylandInWaylandSession();
    QApplication application(argc, argv);
    // The program's title ("Screen Saver", then the package's) is the main window's caption and
    // the caption of its message boxes. It is not Qt's application display name: on X11 Qt
    // appends that to every window's caption, and the About window's is "About" alone.

    const bool wayland = OnWayland();
    if (wayland && WantsEmbedding(*commandLine)) {
        std::cerr << "glimmer-saver: there is no preview embedding on Wayland: a Wayland program "
                     "cannot draw into another program's window\n";
        return 2;
    }
    X11ScreenSaverHost x11Host;
    WaylandScreenSaverHost waylandHost;
    ScreenSaverHost& host = wayland ? static_cast<ScreenSaverHost&>(waylandHost) : x11Host;
    if (!HostedWindowExists(host, *commandLine, hostWindowVariable)) {
        return 2;
    }

    const std::string packagePath = commandLine->PackagePath.value_or("/proc/self/exe");

    ConfigFileOptionStore options;
    DesktopLinkOpener links;
    DesktopWallpaperSetter wallpaper;
    PlayerOnDemand player;
    RunContext context{
        *commandLine, packagePath, host, options, links, &wallpaper, player.Maker(*commandLine)};
    // Xwayland's root window holds none of a Wayland desktop: there the desktop portal's
    // screenshot gives it, where the portal answers.
    X11DesktopSource x11Desktop;
    PortalDesktopSource portalDesktop;
    context.Desktop = wayland ? static_cast<DesktopSource*>(&portalDesktop) : &x11Desktop;
    return RunMainWindow(context);
}
