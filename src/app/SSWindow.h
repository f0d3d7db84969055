// TSSWindow, the main window. It takes the shape of the run's mode: a full-screen slideshow, a
// preview inside the host's window, or the configuration dialog. The mode component arranges it
// while it is being built; FormCreate then prepares the mode's work, and the close handler
// FormClose (closeEvent) ends the run.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ExitTest.h"
#include "app/ScreenSaver.h"
#include "app/Slideshow.h"
#include "config/ConfigPanel.h"
#include "config/OptionsModel.h"
#include "display/Background.h"
#include "package/PackageReader.h"
#include "platform/Links.h"
#include "platform/MediaPlayer.h"
#include "platform/OptionStore.h"
#include "platform/ScreenSaverHost.h"
#include "platform/Wallpaper.h"

class QPushButton;

namespace glimmer {
class ImageControl;
class ItemLoader;
class TPlaylist;
class VideoItem;
struct ComposedItem;
}  // namespace glimmer

namespace glimmer {

// What the run is given from outside: its command line and the desktop's services.
struct RunContext {
    CommandLine Arguments;
    std::string PackagePath;
    ScreenSaverHost& Host;
    OptionStore& Options;
    LinkOpener& Links;
    // The desktop's wallpaper, for F2; without one F2 sets none.
    WallpaperSetter* Wallpaper = nullptr;
    // Makes the player of the sounds and the video items of a full-screen run, called only when
    // the package has something to play, and only once the first item is on screen or is a clip
    // (starting the media framework costs time); the caller owns the player. Without one
    // neither plays.
    std::function<MediaPlayer*()> Player = nullptr;
};

// The builder's web page: F1 during a run opens it instead of the package's exit link.
extern const char* const BuilderPage;

class TSSWindow : public QWidget {
    Q_OBJECT

public:
    explicit TSSWindow(RunContext& context);
    ~TSSWindow() override;

    bool SaverActive() const { return SaverActive_; }
    bool PreviewMode() const { return PreviewMode_; }

    // The run ends before the message loop: a package that cannot be read, a password change,
    // a host window that is gone. ExitCode is then the program's exit status.
    bool TerminateRequested() const { return Terminate; }
    int ExitCode() const { return ExitStatus; }

    // Reads the package: the header, the texts and the stored options, and with configOnly
    // false the tables as well. On failure shows the failure message, asks the application to
    // end, and returns false.
    bool ReadData(bool configOnly);

    // The finish routine: with finish true, ends a full-screen run once the password (if any) is
    // accepted; during a transition it only asks the transition to stop, and the transition's
    // completion calls it again.
    void FinishScreenSaver(bool finish);

    // Called when a full-screen run is about to end, to stop sound and video.
    std::function<void()> StopMedia;
    // Called for F2: makes the picture on screen the desktop wallpaper.
    std::function<void()> SetCurrentImageAsWallpaper;

    const Package& PackageData() const { return Package_; }
    // The full-screen run's slideshow; null in the other modes.
    TSlideshow* Slideshow() { return Slideshow_.get(); }
    // The image controls of the run: the main window's, then one per further monitor.
    const std::vector<ImageControl*>& Targets() const { return ImageTargets; }
    const OptionsModel& Options() const { return OptionControls; }
    // The black panel a video item plays in; hidden while none plays.
    const QWidget& VideoPanel() const { return *PanelDisplay; }
    // The full-screen run's playlist; null in the other modes and without a player.
    const TPlaylist* Playlist() const { return Playlist_.get(); }

    // The player's end-of-play notification: ends a video item and moves the playlist on.
    void MPlayNotify(MediaNotification value);
    QWidget& CfgBox() { return *ConfigurationBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildConfigurationBox();
    void FormCreate();
    void ScreenSaverMainSaverActive();
    void ScreenSaverPreviewActive();
    void ScreenSaverConfigBoxActive();
    void ShowReadFailure(const ReadError& error);
    void WriteOptions();
    void InstallExitTest();
    void DeactivateScrSaver(const ExitVerdict& verdict);
    void Suspend();
    void Resume();
    void StartFullScreenRun();
    void CoverFurtherMonitors();
    void ApplyWallpaper();
    void LoadImage(int index, bool fromDesktop);
    void ShowDesktopAtStart(const QImage& composed);
    void StartSlideshow();
    bool EnsurePlayer();
    void StartMediaWhenShown();
    void StartPlaylist();
    void PrepareNextItem(int next);
    void PreloadNextClip();
    void MakeVideoItem();
    void AfterTransition();
    void StopPlayer();
    void ShowPreviewPicture();
    void RelayoutShownItem();
    // Ends the run when the host's window is destroyed, and follows its size; false when the
    // window is already gone.
    bool FollowHostWindow(NativeWindowId window);

    RunContext& Context;
    QWidget* ConfigurationBox = nullptr;
    TConfigPanel* Panel = nullptr;  // the same widget as ConfigurationBox
    QPushButton* btnClose = nullptr;
    std::unique_ptr<TScreenSaver> ScreenSaver;
    std::unique_ptr<TExitFilter> ExitFilter;
    ExitConditions Conditions;
    std::string ExitLink;

    ImageControl* Image32 = nullptr;  // fills the window: the slideshow or the preview picture
    QImage PreviewPicture;            // the preview picture at its own size
    QSize HostSize;                   // the host window's size as last seen
    std::vector<ImageControl*> ImageTargets;
    // One per further monitor; hidden at the close, destroyed with this window.
    std::vector<std::unique_ptr<QWidget>> SecondForms;
    std::size_t NextTarget = 0;
    TBackground Background;
    // The desktop before any window of the run was mapped, kept for a desktop start.
    QImage DesktopAtStart;
    std::unique_ptr<ItemLoader> Loader;
    std::unique_ptr<TSlideshow> Slideshow_;
    MediaPlayer* MPlay = nullptr;
    QWidget* PanelDisplay = nullptr;
    std::unique_ptr<TPlaylist> Playlist_;
    std::unique_ptr<VideoItem> Video;  // the full-screen run's clips
    Package Package_;
    OptionsModel OptionControls;
    bool SaverActive_ = false;
    bool PreviewMode_ = false;
    bool Terminate = false;
    int ExitStatus = 0;
    bool Closed = false;
    bool EndedByUser = false;  // the finish routine ended the run on the user's input
    bool SlideshowStartPending = false;
    // The media framework starts once the first item is on screen, never before it.
    bool MediaStartPending = false;
};

}  // namespace glimmer
