#include "app/FullScreenRun.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "app/FrameDelay.h"
#include "app/FullScreenMedia.h"
#include "app/RunContext.h"
#include "app/RunMessage.h"
#include "app/ScreenSaver.h"
#include "app/TransitionLog.h"
#include "config/DialogFont.h"
#include "core/Random.h"
#include "display/CurrentImageWallpaper.h"
#include "display/DesktopCapture.h"
#include "display/DevicePixels.h"
#include "display/ImageControl.h"
#include "display/ItemLoader.h"
#include "display/MessageKeepingSurface.h"
#include "package/Windows1252.h"
#include "transitions/TransitionEngine.h"
#include "transitions/TransitionSurface.h"

namespace glimmer {

namespace {

// How long the first item waits for the window to be exposed.
constexpr int ExposeWaitMs = 1000;

// Shows picture, composed at ratio, on image in image's own device pixels.
void ShowOn(ImageControl& image, const QImage& picture, qreal ratio, bool refresh = true) {
    image.SetPicture(AtDevicePixelRatio(picture, ratio, image.devicePixelRatioF()), refresh);
}

}  // namespace

FullScreenRun::FullScreenRun(QWidget& window, ImageControl& image, RunContext& context,
                             TScreenSaver& screenSaver, const Package& package)
    : Window(window), Image32(image), Context(context), ScreenSaver(screenSaver), Data(package) {}

FullScreenRun::~FullScreenRun() = default;

void FullScreenRun::ChooseColors() {
    const ColorRef window = Backdrop.ChooseColors(Data.Header, RunRandom());
    QPalette colour = Window.palette();
    colour.setColor(QPalette::Window,
                    QColor(static_cast<int>(window & 0xFF), static_cast<int>((window >> 8) & 0xFF),
                           static_cast<int>((window >> 16) & 0xFF)));
    Window.setPalette(colour);
}

// The background's own errors already say that the background picture failed.
Expected<Ok, Error> FullScreenRun::PaintBackground() {
    return Backdrop.Paint(Data, Window.size(), BackgroundRatio());
}

// The background serves every monitor: it is painted for the sharpest of them.
qreal FullScreenRun::BackgroundRatio() const {
    qreal ratio = Window.devicePixelRatioF();
    if (!ScreenSaver.Hosted()) {
        for (const QScreen* monitor : QGuiApplication::screens()) {
            ratio = std::max(ratio, monitor->devicePixelRatio());
        }
    }
    return ratio;
}

void FullScreenRun::Start() {
    Run.emplace(Data);
    if (Run->DesktopStart && Context.Desktop != nullptr && !Miniature) {
        // The desktop as the user left it, read before any window of ours covers a part of it.
        State = Stage::WaitingForDesktop;
        StartDesktop.Ask(*Context.Desktop, [this] { ContinueStart(); });
    } else {
        ContinueStart();
    }
}

void FullScreenRun::ShowWindow() {
    if (State == Stage::WaitingForDesktop) {
        ShowWhenStarted = true;
    } else {
        Window.show();
    }
}

void FullScreenRun::ContinueStart() {
    Image32.setGeometry(Window.rect());
    ShowOn(Image32, Backdrop.Bitmap(), Backdrop.DevicePixelRatio());
    ImageTargets = {&Image32};
    MainSurface = std::make_unique<MessageKeepingSurface>(Image32);
    // The host ends a hosted run; it has no exit test of its own.
    if (!ScreenSaver.Hosted() && !Miniature) {
        InstallExitTest();
        CoverFurtherMonitors();
    }
    if (StartDesktop.Kept()) {
        // The windows open on the desktop they cover, not on a flash of the background.
        StartDesktop.ShowOn(ImageTargets, Backdrop.Bitmap(), Backdrop.DevicePixelRatio());
    }
    Loader = std::make_unique<ItemLoader>(Data, *Run, Backdrop, Window.size(), RunRandom());
    Slideshow::Hooks hooks;
    hooks.LoadImage = [this](int index, bool fromDesktop) { LoadImage(index, fromDesktop); };
    hooks.FinishPending = [this] { FinishScreenSaver(true); };
    hooks.NextChosen = [this](int next) { SoundsAndClips->PrepareNextItem(next); };
    hooks.TransitionRunning = [this] { return CurrentTransition.Running(); };
    Show = std::make_unique<Slideshow>(Data, *Run, RunRandom(), std::move(hooks));
    SoundsAndClips = std::make_unique<FullScreenMedia>(FullScreenMedia::Parts{
        Window, Data, ImageTargets, *Show, *Run, CurrentTransition, Context.Player});
    State = Stage::WaitingForScreen;
    if (Miniature) {
        StartSlideshow();
    }
    if (std::exchange(ShowWhenStarted, false)) {
        Window.show();
    }
}

void FullScreenRun::InstallExitTest() {
    const PackageHeader& header = Data.Header;
    Conditions = {header.ExitMouseMove, header.ExitMouseButton, header.ExitKeyboard,
                  header.ExitESC};
    ExitLink = Data.ExtraData.Exitlink;
    // A held F2 must not end the run before it is let go.
    Context.Host.ReportHeldKeysAsPresses();
    InputFilter = std::make_unique<ExitFilter>(
        Conditions, CursorPosAtStart(),
        [this](const ExitVerdict& verdict) { DeactivateScrSaver(verdict); });
    qApp->installEventFilter(InputFilter.get());
}

void FullScreenRun::CoverFurtherMonitors() {
    const QScreen* own = Window.screen();
    for (QScreen* monitor : QGuiApplication::screens()) {
        if (monitor == own) {
            continue;
        }
        auto form = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        form->setObjectName(QStringLiteral("SecondForm"));
        Context.Host.CoverMonitor(*form, *monitor);
        auto* image = new ImageControl(form.get());
        image->setObjectName(QStringLiteral("SecondImage"));
        image->setGeometry(QRect(QPoint(0, 0), monitor->geometry().size()));
        Context.Host.HideTaskbarEntry(*form);
        form->show();
        // Shown on its monitor, the control has that monitor's device pixels.
        ShowOn(*image, Backdrop.Bitmap(), Backdrop.DevicePixelRatio());
        ImageTargets.push_back(image);
        SecondForms.push_back(std::move(form));
    }
}

void FullScreenRun::WindowShown() {
    if (InputFilter) {
        InputFilter->SetStartCursorPos(CursorPosAtStart());
    }
    QWindow* handle = Window.windowHandle();
    if (State == Stage::WaitingForScreen && handle != nullptr) {
        handle->installEventFilter(this);
        // Without an expose (a window that starts fully covered) the show starts anyway.
        QTimer::singleShot(ExposeWaitMs, this, [this] { StartSlideshow(); });
    }
}

bool FullScreenRun::eventFilter(QObject* watched, QEvent* event) {
    QWindow* handle = Window.windowHandle();
    if (State == Stage::WaitingForScreen && watched == handle && event->type() == QEvent::Expose &&
        handle->isExposed()) {
        // Once the window is on screen; the expose itself is handled first.
        QTimer::singleShot(0, this, [this] { StartSlideshow(); });
    }
    return QObject::eventFilter(watched, event);
}

void FullScreenRun::StartSlideshow() {
    if (State != Stage::WaitingForScreen) {
        return;
    }
    State = Stage::Showing;
    if (Window.windowHandle() != nullptr) {
        Window.windowHandle()->removeEventFilter(this);
    }
    Show->Start();
    StartDesktop.Forget();  // the start has taken what it needs of it
    SoundsAndClips->SlideshowStarted();
}

void FullScreenRun::DeactivateScrSaver(const ExitVerdict& verdict) {
    if (verdict.ShowCursor) {
        Context.Host.ShowCursor(true);
    }
    if (verdict.OpenBuilderPage) {
        ExitLink = BuilderPage;
    }
    if (verdict.SetWallpaper) {
        SetCurrentImageAsWallpaper();
    }
    FinishScreenSaver(verdict.Finish);
}

void FullScreenRun::Suspend() {
    if (InputFilter) {
        InputFilter->SetSuspended(true);
    }
    if (Show) {
        Show->Stop();
    }
}

void FullScreenRun::Resume() {
    if (Show) {
        Show->Resume();
    }
    if (InputFilter) {
        InputFilter->SetSuspended(false);
    }
}

void FullScreenRun::FinishScreenSaver(bool finish) {
    if (State == Stage::Closed) {
        return;
    }
    if (finish && !CurrentTransition.Running()) {
        Suspend();
        if (!ScreenSaver.PasswordAccepted()) {
            finish = false;
        }
        Resume();
    }
    if (!finish) {
        return;
    }
    if (SoundsAndClips) {
        SoundsAndClips->StopPlayer();
    }
    if (!CurrentTransition.Running()) {
        State = Stage::Finishing;
        Window.close();
        return;
    }
    // The transition stops after its current frame; its completion finishes the run.
    CurrentTransition.AbortWithoutFinalPaint();
    Show->SetFinishPending();
}

void FullScreenRun::SetCurrentImageAsWallpaper() {
    if (Context.Wallpaper == nullptr || !Show || Show->State.WallpaperItem < 0) {
        return;
    }
    ShowWallpaperMessage();
    const auto done = glimmer::SetCurrentImageAsWallpaper(Data, Show->State.WallpaperItem,
                                                          Data.Header.Stretch, *Context.Wallpaper);
    if (done) {
        return;
    }
    std::cerr << "glimmer-saver: " << done.Error().Detail << "\n";
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // No box could show above the run or take the keyboard from it: the run's own window
        // says it, and the run goes on once the user has read it.
        Suspend();
        new RunMessage(Window, QString::fromStdString(done.Error().Detail),
                       DialogFont(WallpaperMessagePixels(DialogFontPixels, Window.height())),
                       [this] {
                           if (State != Stage::Closed) {
                               Resume();
                           }
                       });
    } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The box has the input until it is closed, as with the password check: the F2
        // release must not end the run underneath it.
        Suspend();
        QMessageBox box(QMessageBox::Warning, Window.windowTitle(),
                        QString::fromStdString(done.Error().Detail), QMessageBox::Ok, &Window);
        box.exec();
        Resume();
    }
}

// The message is written in the dialog font, grown with the screen so that it reads from where
// the user sits.
void FullScreenRun::ShowWallpaperMessage() {
    const QFont font = DialogFont(WallpaperMessagePixels(DialogFontPixels, Window.height()));
    MainSurface->ShowMessage(font, CurrentTransition.Running() && TransitionTarget == &Image32);
}

void FullScreenRun::LoadImage(int index, bool fromDesktop) {
    PresentationState& state = Show->State;
    std::optional<KeptDesktop> desktop;
    if (fromDesktop) {
        desktop = StartDesktop.Under(Image32);
    }
    // Composed in the device pixels of the monitor it goes to; a direct change goes to all.
    const ImageControl* target = state.PaintDirect || fromDesktop
                                     ? &Image32
                                     : ImageTargets[NextTarget % ImageTargets.size()];
    Loader->SetDevicePixelRatio(target->devicePixelRatioF());
    auto composed = Loader->LoadImage(index, fromDesktop, desktop ? &*desktop : nullptr);
    if (!composed) {
        return;  // a failed item is skipped; the show goes on
    }
    if (composed->What == ComposedItem::Kind::Desktop) {
        // No item is shown, so the monitors' turn stays with the main window.
        StartDesktop.ShowOn(ImageTargets, composed->Picture, composed->Ratio);
        state.PaintDirect = false;
        return;
    }
    if (composed->What == ComposedItem::Kind::Video) {
        // The clock waits while the clip is extracted and opened; the media report when it
        // plays, or that it turned out broken.
        if (SoundsAndClips->PlayVideoItem(*composed)) {
            state.VideoPlaying = true;
        }
        return;
    }
    ShowPicture(index, *composed);
}

// A picture item, or the background alone: on every monitor at once for a direct change,
// otherwise on the next monitor in turn through a transition.
void FullScreenRun::ShowPicture(int index, const ComposedItem& composed) {
    PresentationState& state = Show->State;
    const bool item = composed.What == ComposedItem::Kind::Picture;
    if (item) {
        state.WallpaperItem = index;
        state.ShownItem = index;
    }
    ImageControl* target = ImageTargets[NextTarget % ImageTargets.size()];
    NextTarget = (NextTarget + 1) % ImageTargets.size();
    if (state.PaintDirect) {
        for (ImageControl* image : ImageTargets) {
            ShowOn(*image, composed.Picture, composed.Ratio);
        }
    } else {
        StartItemTransition(*target, composed);
    }
    state.PaintDirect = false;
    if (item && !CurrentTransition.Running()) {
        SoundsAndClips->StartMediaWhenShown();
    }
}

void FullScreenRun::StartItemTransition(ImageControl& target, const ComposedItem& composed) {
    ShowOn(target, composed.Picture, composed.Ratio, false);
    // The step count comes from the logical width, so that a transition lasts as long on every
    // scale; the effects' geometry works in the device pixels of the picture.
    const int steps = StepsForSpeed(Data.Header.EffectSpeed, Window.width());
    // Every transition reseeds the run's generator, as the start of the run does.
    TransitionOptions options(TransitionSeed::FromClock());
    // The run lives as long as its window.
    QPointer<QWidget> window(&Window);
    options.OnComplete = [this, window, measure = TransitionMeasurement::Begin(steps)](
                             const TransitionReport& report) {
        measure.End(report);
        if (!window) {
            return;
        }
        if (!Show->FinishPending() &&
            Image32.Picture().size() != DeviceSize(Window.size(), Image32.devicePixelRatioF())) {
            RelayoutShownItem();  // the window changed size meanwhile
        }
        Show->RestartTimer();
        if (State != Stage::Closed) {
            AfterTransition();
        }
    };
    // A new item takes the place of the message.
    MainSurface->Forget();
    TransitionSurface& surface =
        &target == &Image32 ? static_cast<TransitionSurface&>(*MainSurface) : target;
    TransitionTarget = &target;
    CurrentTransition = StartTransition(surface, target.Picture(), composed.Effect,
                                        SlideshowFrameDelayMs, steps, false, std::move(options));
}

void FullScreenRun::AfterTransition() {
    if (!CurrentTransition.Running()) {
        SoundsAndClips->StartMediaWhenShown();
    }
}

void FullScreenRun::MPlayNotify(MediaNotification value) {
    if (SoundsAndClips) {
        SoundsAndClips->MPlayNotify(value);
    }
}

void FullScreenRun::WindowResized() {
    Image32.setGeometry(Window.rect());
    if (Loader && Loader->ScreenSize() != Window.size()) {
        // A hosted run follows its window: items are composed at the new size from now on, the
        // one on screen too.
        Backdrop.Paint(Data, Window.size(), BackgroundRatio());
        Loader->SetScreenSize(Window.size());
        RelayoutShownItem();
    }
}

// Shows the picture item on screen again, composed at the window's size. A transition under way
// finishes at the old size and is laid out again when it ends; a clip keeps its place.
void FullScreenRun::RelayoutShownItem() {
    if (!Show || State == Stage::Closed || CurrentTransition.Running() ||
        Show->State.VideoPlaying) {
        return;
    }
    if (State == Stage::WaitingForScreen) {
        if (StartDesktop.Kept()) {
            StartDesktop.ShowOn(ImageTargets, Backdrop.Bitmap(), Backdrop.DevicePixelRatio());
        } else {
            ShowOn(Image32, Backdrop.Bitmap(), Backdrop.DevicePixelRatio());
        }
        return;
    }
    QImage picture = Backdrop.Bitmap();
    qreal ratio = Backdrop.DevicePixelRatio();
    if (const int shown = Show->State.WallpaperItem; shown >= 0) {
        Loader->SetDevicePixelRatio(Image32.devicePixelRatioF());
        auto composed = Loader->LoadImage(shown, false);
        if (composed && composed->What == ComposedItem::Kind::Picture) {
            picture = std::move(composed->Picture);
            ratio = composed->Ratio;
        }
    }
    ShowOn(Image32, picture, ratio);
}

void FullScreenRun::Stop() {
    if (State != Stage::Finishing) {
        // Only the user's leaving opens the link: a host's stop or a logout (a signal) does not.
        ExitLink.clear();
    }
    State = Stage::Closed;
    StartDesktop.Cancel();
    CurrentTransition.Abort();
    if (Show) {
        Show->SetFinishPending();
        Show->Stop();
    }
    if (InputFilter) {
        qApp->removeEventFilter(InputFilter.get());
        InputFilter.reset();
    }
}

void FullScreenRun::Release() {
    if (SoundsAndClips) {
        SoundsAndClips->Close();
    }
    if (!ExitLink.empty()) {
        Context.Links.Open(Windows1252ToUtf8(ExitLink));  // after the window has gone
    }
}

// The input that ends the run may be delivered to a further monitor's window right now: it is
// hidden here and destroyed with the main window, once the loop has ended.
void FullScreenRun::HideFurtherMonitors() {
    for (const auto& form : SecondForms) {
        form->hide();
    }
}

}  // namespace glimmer
