// TSSWindow, the main window. It takes the shape of the run's mode: a full-screen slideshow, a
// preview inside the host's window, or the configuration dialog. The mode component arranges it
// while it is being built, and its mode event makes the run of that mode; FormCreate then starts
// the run, and the close handler FormClose (closeEvent) ends it. The window reads the package and
// keeps it; the runs do the modes' work.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "app/RunContext.h"
#include "app/ScreenSaver.h"
#include "app/Slideshow.h"
#include "config/OptionsModel.h"
#include "package/PackageReader.h"
#include "platform/MediaPlayer.h"

namespace glimmer {

class ConfigurationRun;
class FullScreenRun;
class ImageControl;
class PreviewRun;
class ConfigPanel;
class Playlist;

class TSSWindow : public QWidget {
    Q_OBJECT

public:
    explicit TSSWindow(RunContext& context);
    ~TSSWindow() override;

    // The mode flags: a full-screen run or a preview, and the preview.
    bool SaverActive() const { return FullScreen != nullptr || Preview != nullptr; }
    bool PreviewMode() const { return Preview != nullptr; }

    // The run ends before the message loop: a package that cannot be read, a password change,
    // a host window that is gone. ExitCode is then the program's exit status.
    bool TerminateRequested() const { return State == WindowState::Terminated; }
    int ExitCode() const { return ExitStatus; }

    // Shows the window: a full-screen run that starts from the desktop shows it once it has the
    // desktop's picture, which the window would otherwise cover.
    void ShowWhenReady();

    // Reads the package: the header, the texts and the stored options, and with configOnly
    // false the tables as well. On failure shows the failure message, asks the application to
    // end, and returns false.
    bool ReadData(bool configOnly);

    // The finish routine of a full-screen run: with finish true, ends it once the password (if
    // any) is accepted; during a transition it only asks the transition to stop, and the
    // transition's completion calls it again. In the other modes finish true closes the window.
    void FinishScreenSaver(bool finish);

    // The full-screen run's item display: presents item index (or, with fromDesktop, the
    // desktop) on screen.
    void LoadImage(int index, bool fromDesktop);

    // F2 of a full-screen run: makes the picture on screen the desktop wallpaper.
    void SetCurrentImageAsWallpaper();

    // The player's end-of-play notification: ends a video item and moves the playlist on.
    void MPlayNotify(MediaNotification value);

    const Package& PackageData() const { return Data; }
    // The full-screen run's slideshow; null in the other modes.
    Slideshow* ActiveShow();
    // The image controls of a full-screen run: the main window's, then one per further monitor.
    const std::vector<ImageControl*>& Targets() const;
    const OptionsModel& Options() const { return OptionControls; }
    // The black panel a video item plays in; hidden while none plays. Full-screen runs only.
    const QWidget& VideoPanel() const;
    // The full-screen run's playlist; null in the other modes and without a player.
    const Playlist* ActivePlaylist() const;

    QWidget& CfgBox();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class WindowState {
        Open,        // built, or running its mode
        Terminated,  // the run ends before the message loop
        Closed,      // the close handler has run
    };

    void ScreenSaverMainSaverActive();
    void ScreenSaverPreviewActive();
    void ScreenSaverConfigBoxActive();
    void FormCreate();
    Expected<Ok, Error> ReadTextsAndOptions(PackageFile& file);
    Expected<Ok, Error> ReadSlideshowParts(PackageFile& file);
    void ShowReadFailure(const Error& error);
    void Terminate(int status);
    // Ends the run when the host's window is destroyed, and follows its size; false when the
    // window is already gone.
    bool FollowHostWindow(NativeWindowId window);

    RunContext& Context;
    ConfigPanel* Panel = nullptr;
    std::unique_ptr<TScreenSaver> ScreenSaver;
    ImageControl* Image32 = nullptr;  // fills the window: the slideshow or the preview picture
    QSize HostSize;                   // the host window's size as last seen
    Package Data;
    OptionsModel OptionControls;
    WindowState State = WindowState::Open;
    int ExitStatus = 0;
    // The run of the mode the mode component chose; none in the password-change mode.
    std::unique_ptr<FullScreenRun> FullScreen;
    std::unique_ptr<PreviewRun> Preview;
    std::unique_ptr<ConfigurationRun> Configuration;
};

}  // namespace glimmer
