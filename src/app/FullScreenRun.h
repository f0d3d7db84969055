// The full-screen run: the slideshow on the main window and on every further monitor, the exit
// test on the user's input, F2's wallpaper, the finish routine, and the sounds and clips.
//
// The main window makes the run when the mode component raises the full-screen event, reads the
// package, and then starts it; the run lives as long as the window. It starts the slideshow once
// the window is on screen (a clip started in a window that is not yet on screen would play
// without a picture). Everything runs on the GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopStart.h"
#include "app/ExitTest.h"
#include "app/Slideshow.h"
#include "core/Expected.h"
#include "display/Background.h"
#include "display/RunState.h"
#include "package/PackageReader.h"
#include "platform/MediaPlayer.h"
#include "transitions/TransitionEngine.h"

class QWidget;

namespace glimmer {

class FullScreenMedia;
class ImageControl;
class ItemLoader;
class MessageKeepingSurface;
class Playlist;
class TScreenSaver;
struct ComposedItem;
struct RunContext;

class FullScreenRun : public QObject {
    Q_OBJECT

public:
    // package is read by the window and stays as it was read from Start on.
    FullScreenRun(QWidget& window, ImageControl& image, RunContext& context,
                  TScreenSaver& screenSaver, const Package& package);
    ~FullScreenRun() override;
    FullScreenRun(const FullScreenRun&) = delete;
    FullScreenRun& operator=(const FullScreenRun&) = delete;

    // While the package is read, before its tables: the background's colours and the window's.
    void ChooseColors();
    // While the package is read, after its tables: the background at the window's size.
    Expected<Ok, Error> PaintBackground();

    // Before Start: the run plays into its window alone, which is never on screen itself: a
    // preview shows it scaled down. No exit test, no further monitors, no desktop start, and the
    // slideshow starts at once.
    void PlayAsMiniature() { Miniature = true; }

    // Once the package is read: for a desktop start the desktop first, then the window's
    // picture, the exit test, the further monitors, and the slideshow waiting for the window to
    // be on screen.
    void Start();
    // Shows the window now, or once the start has the desktop (which a window of ours on screen
    // would cover).
    void ShowWindow();

    // The window has been shown, or has changed size.
    void WindowShown();
    void WindowResized();

    // The finish routine: with finish true, ends the run once the password (if any) is
    // accepted; during a transition it only asks the transition to stop, and the transition's
    // completion calls it again.
    void FinishScreenSaver(bool finish);

    // The item display: presents item index (or, with fromDesktop, the desktop) on screen.
    void LoadImage(int index, bool fromDesktop);

    // F2: makes the picture on screen the desktop wallpaper.
    void SetCurrentImageAsWallpaper();

    // The player's end-of-play notification.
    void MPlayNotify(MediaNotification value);

    // The window's close, in three steps: the clock and the input test stop; once the window
    // has gone the media stop and a run the user ended opens its exit link; once no transition
    // paints any more the further monitors' windows hide.
    void Stop();
    void Release();
    void HideFurtherMonitors();

    Slideshow* ActiveShow() { return Show.get(); }
    const std::vector<ImageControl*>& Targets() const { return ImageTargets; }
    // Null until the run has started.
    const FullScreenMedia* Media() const { return SoundsAndClips.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage {
        Reading,            // made; the package is being read, or could not be
        WaitingForDesktop,  // started; the desktop start waits for the desktop's picture
        WaitingForScreen,   // started; the slideshow begins once the window is on screen
        Showing,            // the slideshow runs
        Finishing,          // the finish routine has accepted the user's leaving
        Closed,             // the window has closed
    };

    void ContinueStart();
    void InstallExitTest();
    void DeactivateScrSaver(const ExitVerdict& verdict);
    void Suspend();
    void Resume();
    void CoverFurtherMonitors();
    void StartSlideshow();
    qreal BackgroundRatio() const;
    void ShowPicture(int index, const ComposedItem& composed);
    void StartItemTransition(ImageControl& target, const ComposedItem& composed);
    // Writes the wallpaper message on the main picture and keeps it on screen until the next
    // item comes, through a transition under way too.
    void ShowWallpaperMessage();
    void AfterTransition();
    void RelayoutShownItem();

    QWidget& Window;
    ImageControl& Image32;  // fills the window
    RunContext& Context;
    TScreenSaver& ScreenSaver;
    const Package& Data;
    Stage State = Stage::Reading;
    bool Miniature = false;
    bool ShowWhenStarted = false;  // the window is shown once the start has the desktop
    // What the run changes of the package's settings; made at the start.
    std::optional<RunState> Run;

    std::unique_ptr<ExitFilter> InputFilter;
    ExitConditions Conditions;
    std::string ExitLink;

    std::vector<ImageControl*> ImageTargets;
    // One per further monitor; hidden at the close, destroyed with the run.
    std::vector<std::unique_ptr<QWidget>> SecondForms;
    std::size_t NextTarget = 0;
    Background Backdrop;
    // The desktop before any window of the run was mapped, kept for a desktop start.
    DesktopStart StartDesktop;
    std::unique_ptr<ItemLoader> Loader;
    std::unique_ptr<Slideshow> Show;
    TransitionHandle CurrentTransition;  // the slideshow's transition, the last one started
    const ImageControl* TransitionTarget = nullptr;  // where CurrentTransition paints
    // What a transition of the main picture paints on; made at the start.
    std::unique_ptr<MessageKeepingSurface> MainSurface;
    std::unique_ptr<FullScreenMedia> SoundsAndClips;
};

}  // namespace glimmer
