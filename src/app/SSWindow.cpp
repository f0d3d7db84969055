#include "app/SSWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include "app/TransitionLog.h"
#include "app/VideoItem.h"

#include "core/Random.h"
#include "core/TerminationWatchdog.h"
#include "display/DesktopCapture.h"
#include "display/ImageControl.h"
#include "display/ItemLoader.h"
#include "display/PreviewImage.h"
#include "display/VideoPanel.h"
#include "display/Wallpaper.h"
#include "package/StoredOptions.h"
#include "package/TempFolder.h"
#include "package/Windows1252.h"
#include "sound/Playlist.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

const char* const BuilderPage = GLIMMER_BUILDER_PAGE;

namespace {

QString FromPackageText(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
}

// How long the first item waits for the window to be exposed.
constexpr int ExposeWaitMs = 1000;

// How long the media framework waits for the first item to reach the screen: a package whose
// items all fail to load still plays its sounds.
constexpr int MediaStartLimitMs = 3000;

// Sounds that are not muted, or a video item.
bool HasSomethingToPlay(const Package& package) {
    if (package.Header.SoundCount > 0 && !package.Header.Mute) {
        return true;
    }
    return std::any_of(package.Items.begin(), package.Items.end(),
                       [](const ItemRecord& item) { return IsVideoExtension(item.Ext); });
}

}  // namespace

TSSWindow::TSSWindow(RunContext& context) : Context(context) {
    setWindowTitle(QStringLiteral("Screen Saver"));
    setObjectName(QStringLiteral("SSWindow"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    Image32 = new ImageControl(this);
    Image32->setObjectName(QStringLiteral("Image32"));
    PanelDisplay = new QWidget(this);
    PanelDisplay->setObjectName(QStringLiteral("PanelDisplay"));
    PanelDisplay->setPalette(black);
    PanelDisplay->setAutoFillBackground(true);
    PanelDisplay->hide();
    BuildConfigurationBox();

    TScreenSaver::Events events;
    events.OnMainSaverActive = [this] { ScreenSaverMainSaverActive(); };
    events.OnPreviewActive = [this] { ScreenSaverPreviewActive(); };
    events.OnConfigBoxActive = [this] { ScreenSaverConfigBoxActive(); };
    ScreenSaver = std::make_unique<TScreenSaver>(context.Arguments, context.Host, *this,
                                                 *ConfigurationBox, std::move(events));
    ScreenSaver->Dispatch();
    if (ScreenSaver->TerminateRequested()) {
        Terminate = true;
        ExitStatus = context.Arguments.Mode == SaverMode::PasswordChange ? 0 : 1;
    }
    FormCreate();
}

TSSWindow::~TSSWindow() = default;

void TSSWindow::BuildConfigurationBox() {
    Panel = new TConfigPanel(OptionControls, Package_, Context.Links, BuilderPage, this);
    ConfigurationBox = Panel;
    btnClose = Panel->btnClose;
}

void TSSWindow::ScreenSaverMainSaverActive() {
    SaverActive_ = true;
}

void TSSWindow::ScreenSaverPreviewActive() {
    PreviewMode_ = true;
    ScreenSaverMainSaverActive();
}

void TSSWindow::ScreenSaverConfigBoxActive() {
    if (ReadData(true)) {
        Panel->ShowPackage();
    }
}

void TSSWindow::FormCreate() {
    if (Terminate) {
        return;
    }
    // The host's window is watched from the moment ours is in it, before the slow start-up
    // work: a host that goes meanwhile still ends the run.
    if (const auto host = ScreenSaver->EmbeddedIn(); host && !FollowHostWindow(*host)) {
        // Gone before the watch began: the run ends as if the host had ended it.
        Terminate = true;
        ExitStatus = 0;
        return;
    }
    if (PreviewMode_) {
        ShowPreviewPicture();
    } else if (SaverActive_) {
        StartFullScreenRun();
    } else {
        Image32->hide();
        Panel->FormCreate();
    }
}

void TSSWindow::ShowPreviewPicture() {
    PreviewPicture = ReadPreviewPicture(Context.PackagePath);
    Image32->setGeometry(rect());
    Image32->SetPicture(StretchPreviewPicture(PreviewPicture, size()));
}

void TSSWindow::StartFullScreenRun() {
    RunRandom().SeedFromClock();
    if (!ReadData(false)) {
        return;
    }
    // The desktop as the user left it, read before any window of ours covers a part of it.
    if (Package_.Header.DesktopStart) {
        if (auto desktop = MakeX11DesktopSource()) {
            DesktopAtStart = desktop->Grab();
        }
    }
    Image32->setGeometry(rect());
    Image32->SetPicture(Background.Bitmap());
    ImageTargets = {Image32};
    // The host ends a hosted run; it has no exit test of its own.
    if (!ScreenSaver->Hosted()) {
        InstallExitTest();
        SetCurrentImageAsWallpaper = [this] { ApplyWallpaper(); };
        CoverFurtherMonitors();
    }
    if (!DesktopAtStart.isNull()) {
        // The windows open on the desktop they cover, not on a flash of the background.
        ShowDesktopAtStart(Background.Bitmap());
    }
    Loader = std::make_unique<ItemLoader>(Package_, Background, size(), RunRandom());
    // The playlist starts once the first item is on screen: starting the media framework takes
    // a while, and the first picture does not wait for it.
    MediaStartPending = Context.Player && HasSomethingToPlay(Package_);
    TSlideshow::Hooks hooks;
    hooks.LoadImage = [this](int index, bool fromDesktop) { LoadImage(index, fromDesktop); };
    hooks.FinishPending = [this] { FinishScreenSaver(true); };
    hooks.NextChosen = [this](int next) { PrepareNextItem(next); };
    Slideshow_ = std::make_unique<TSlideshow>(Package_, RunRandom(), std::move(hooks));
    MakeVideoItem();
    // The first item is presented once the window is on screen: a clip started in a window that
    // is not yet on screen would play without a picture.
    SlideshowStartPending = true;
}

// Makes the player and the playlist on their first need.
bool TSSWindow::EnsurePlayer() {
    if (MPlay != nullptr) {
        return true;
    }
    if (!Context.Player || !HasSomethingToPlay(Package_) || Closed) {
        return false;
    }
    MPlay = Context.Player();
    if (MPlay == nullptr) {
        return false;
    }
    MPlay->OnNotify = [this](MediaNotification value) { MPlayNotify(value); };
    StopMedia = [this] { StopPlayer(); };
    Video->UsePlayer(*MPlay);
    Playlist_ = std::make_unique<TPlaylist>(Package_, *MPlay, RunRandom());
    return true;
}

// An item has reached the screen and no transition runs: the playlist may start, or the clip
// that comes next may be opened ahead.
void TSSWindow::StartMediaWhenShown() {
    if (!MediaStartPending) {
        PreloadNextClip();
        return;
    }
    // The item is painted now, so that it is on screen before the player's start holds the
    // thread for a while.
    for (ImageControl* image : ImageTargets) {
        image->repaint();
    }
    QTimer::singleShot(0, this, [this] { StartPlaylist(); });
}

void TSSWindow::StartPlaylist() {
    if (!MediaStartPending) {
        return;
    }
    MediaStartPending = false;
    if (!EnsurePlayer()) {
        return;
    }
    // A run that began with a clip: the clip has cut the first sound off already.
    Playlist_->Start(!Slideshow_->State.VideoPlaying);
    PreloadNextClip();
}

void TSSWindow::AfterTransition() {
    if (!TransitionRunning) {
        StartMediaWhenShown();
    }
}

void TSSWindow::PrepareNextItem(int next) {
    if (Video->NextChosen(next) && !TransitionRunning) {
        // After the tick that chose it, so that the item just presented paints first.
        QTimer::singleShot(0, this, [this] { PreloadNextClip(); });
    }
}

// Opens the clip that comes next while the item before it is on screen and no transition runs.
void TSSWindow::PreloadNextClip() {
    if (!Closed && Video && !TransitionRunning) {
        Video->PreloadNextClip();
    }
}

void TSSWindow::StopPlayer() {
    if (Video) {
        Video->StopPlayer();
    }
}

void TSSWindow::MPlayNotify(MediaNotification value) {
    if (Closed || !Slideshow_ || Video->Notify(value)) {
        return;
    }
    // A sound's end moves the playlist on; a sound that fails leaves it where it is.
    if (value == MediaNotification::Successful) {
        MPlay->Close();
        Playlist_->PlayNext();
    }
}

// The video item reports to the run: the playlist gives way to a clip and goes on after its
// successful end, and the clock waits for the clip.
void TSSWindow::MakeVideoItem() {
    VideoItem::Hooks hooks;
    hooks.MakePlayer = [this] { return EnsurePlayer() ? MPlay : nullptr; };
    hooks.TakesPlayer = [this] {
        if (Playlist_) {
            Playlist_->CancelLoad();
        }
    };
    hooks.ShowBehind = [this](const ComposedItem& item) {
        // Every screen shows what lies behind the clip, not the picture before it.
        for (ImageControl* image : ImageTargets) {
            image->SetPicture(item.Picture);
        }
    };
    hooks.Started = [this](const ComposedItem& item) {
        PresentationState& state = Slideshow_->State;
        state.WallpaperItem = -1;
        state.ShownItem = item.Index;
        Package_.Header.DesktopStart = false;
        state.PaintDirect = false;
        Slideshow_->Stop();
    };
    hooks.Broken = [this] { Slideshow_->VideoBroken(); };
    hooks.Ended = [this](bool successful) {
        if (successful) {
            Playlist_->PlayNext();
        }
        Slideshow_->VideoEnded();  // the next item follows at once
    };
    Video = std::make_unique<VideoItem>(Package_, *PanelDisplay, RunRandom(), std::move(hooks));
}

void TSSWindow::ApplyWallpaper() {
    if (Context.Wallpaper == nullptr || !Slideshow_) {
        return;
    }
    const auto done =
        glimmer::SetCurrentImageAsWallpaper(Package_, Slideshow_->State.WallpaperItem, *Image32,
                                            Package_.Header.Stretch, *Context.Wallpaper);
    if (done) {
        return;
    }
    std::cerr << "glimmer-saver: " << done.Error().Detail << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The box has the input until it is closed, as with the password check: the F2
        // release must not end the run underneath it.
        Suspend();
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QString::fromStdString(done.Error().Detail), QMessageBox::Ok, this);
        box.exec();
        Resume();
    }
}

void TSSWindow::CoverFurtherMonitors() {
    const QScreen* own = screen();
    for (QScreen* monitor : QGuiApplication::screens()) {
        if (monitor == own) {
            continue;
        }
        auto form = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        form->setObjectName(QStringLiteral("SecondForm"));
        form->setGeometry(monitor->geometry());
        auto* image = new ImageControl(form.get());
        image->setObjectName(QStringLiteral("SecondImage"));
        image->setGeometry(QRect(QPoint(0, 0), monitor->geometry().size()));
        image->SetPicture(Background.Bitmap());
        Context.Host.HideTaskbarEntry(*form);
        form->show();
        ImageTargets.push_back(image);
        SecondForms.push_back(std::move(form));
    }
}

void TSSWindow::LoadImage(int index, bool fromDesktop) {
    PresentationState& state = Slideshow_->State;
    std::optional<KeptDesktop> desktop;
    if (fromDesktop && !DesktopAtStart.isNull()) {
        desktop.emplace(DesktopAtStart, Image32->mapToGlobal(QPoint(0, 0)));
    }
    auto composed = Loader->LoadImage(index, fromDesktop, desktop ? &*desktop : nullptr);
    if (!composed) {
        return;  // a failed item is skipped; the show goes on
    }
    if (composed->What == ComposedItem::Kind::Desktop) {
        // No item is shown, so the monitors' turn stays with the main window.
        ShowDesktopAtStart(composed->Picture);
        state.PaintDirect = false;
        return;
    }
    if (composed->What == ComposedItem::Kind::Video) {
        // The clock waits while the clip is extracted and opened; the video item reports when it
        // plays, or that it turned out broken.
        if (Video->Play(*composed)) {
            state.VideoPlaying = true;
        }
        return;
    }
    const bool item = composed->What == ComposedItem::Kind::Picture;
    if (composed->What == ComposedItem::Kind::Picture) {
        state.WallpaperItem = index;
        state.ShownItem = index;
    }
    // Items go to the monitors in turn.
    ImageControl* target = ImageTargets[NextTarget % ImageTargets.size()];
    NextTarget = (NextTarget + 1) % ImageTargets.size();
    if (state.PaintDirect) {
        for (ImageControl* image : ImageTargets) {
            image->SetPicture(composed->Picture);
        }
    } else {
        target->SetPicture(composed->Picture, false);
        const int steps = StepsForSpeed(Package_.Header.EffectSpeed, width());
        TransitionOptions options;
        QPointer<TSSWindow> self(this);
        options.OnComplete =
            [self, measure = TransitionMeasurement::Begin(steps)](const TransitionReport& report) {
                measure.End(report);
                if (self && self->Slideshow_) {
                    if (!TransitionAbort && self->Image32->Picture().size() != self->size()) {
                        self->RelayoutShownItem();  // the window changed size meanwhile
                    }
                    self->Slideshow_->RestartTimer();
                    if (!self->Closed) {
                        self->AfterTransition();
                    }
                }
            };
        StartTransition(*target, composed->Picture, composed->Effect, 9, steps, false,
                        std::move(options));
    }
    state.PaintDirect = false;
    if (item && !TransitionRunning) {
        StartMediaWhenShown();
    }
}

// Every monitor shows the part of the desktop that lay under its window, over composed where the
// desktop gives nothing.
void TSSWindow::ShowDesktopAtStart(const QImage& composed) {
    for (ImageControl* image : ImageTargets) {
        QImage picture = composed.copy();
        KeptDesktop under(DesktopAtStart, image->mapToGlobal(QPoint(0, 0)));
        CaptureDesktop(picture, under);
        image->SetPicture(picture);
    }
}

bool TSSWindow::ReadData(bool configOnly) {
    auto file = PackageFile::Open(Context.PackagePath);
    if (!file) {
        ShowReadFailure(ReadError{"cannot open the package: " + file.Error()});
        return false;
    }
    auto package = ReadTrailerAndTexts(*file);
    if (!package) {
        ShowReadFailure(package.Error());
        return false;
    }
    Package_ = std::move(*package);
    auto stored = ReadStoredOptions(Context.Options, Package_);
    if (stored) {
        stored = ShowOptions(Package_.Header, Package_.ExtraData, OptionControls);
    }
    if (!stored) {
        ShowReadFailure(stored.Error());
        return false;
    }
    const QString title = FromPackageText(Package_.ExtraData.Title);
    setWindowTitle(title);
    if (!configOnly) {
        const ColorRef window = TBackground::ChooseColors(Package_.Header, RunRandom());
        QPalette colour = palette();
        colour.setColor(QPalette::Window, QColor(static_cast<int>(window & 0xFF),
                                                 static_cast<int>((window >> 8) & 0xFF),
                                                 static_cast<int>((window >> 16) & 0xFF)));
        setPalette(colour);
        if (auto tables = ReadTables(*file, Package_); !tables) {
            ShowReadFailure(tables.Error());
            return false;
        }
        if (auto painted = Background.Paint(Package_, size()); !painted) {
            ShowReadFailure(ReadError{"background picture: " + painted.Error().Detail});
            return false;
        }
        ReduceToOneRandomSound(Package_, RunRandom());
    }
    return true;
}

void TSSWindow::ShowReadFailure(const ReadError& error) {
    Context.Host.ShowCursor(true);
    const std::string_view message = error.Message();
    std::cerr << "glimmer-saver: " << error.Detail << "\n" << message << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QMessageBox box(QMessageBox::Critical, windowTitle(),
                        QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size())),
                        QMessageBox::Ok);
        box.exec();
    }
    Terminate = true;
    ExitStatus = 1;
}

bool TSSWindow::FollowHostWindow(NativeWindowId window) {
    Context.Host.WatchWindow(window, [this](std::optional<QSize> size) {
        if (!size) {
            // The host went away: the run ends as if the host had ended it.
            close();
            RemoveTempFolder();
            std::exit(0);
        }
        if (*size != HostSize) {
            HostSize = *size;
            resize(BoundedHostSize(*size));
        }
    });
    // Asked after the watch has begun, so that a window gone in between is seen here. A move of
    // the host's window reports its size as well; only a new size is followed (a /p preview
    // keeps its own first size until then).
    const auto size = Context.Host.WindowSize(window);
    if (!size) {
        return false;
    }
    HostSize = *size;
    return true;
}

void TSSWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!SaverActive_ || !Image32) {
        return;
    }
    Image32->setGeometry(rect());
    if (PreviewMode_) {
        Image32->SetPicture(StretchPreviewPicture(PreviewPicture, size()));
        return;
    }
    if (Loader && Loader->ScreenSize() != size()) {
        // A hosted run follows its window: items are composed at the new size from now on, the
        // one on screen too.
        Background.Paint(Package_, size());
        Loader->SetScreenSize(size());
        RelayoutShownItem();
    }
}

// Shows the picture item on screen again, composed at the window's size. A transition under way
// finishes at the old size and is laid out again when it ends; a clip keeps its place.
void TSSWindow::RelayoutShownItem() {
    if (!Slideshow_ || Closed || TransitionRunning || Slideshow_->State.VideoPlaying) {
        return;
    }
    if (SlideshowStartPending) {
        if (DesktopAtStart.isNull()) {
            Image32->SetPicture(Background.Bitmap());
        } else {
            ShowDesktopAtStart(Background.Bitmap());
        }
        return;
    }
    QImage picture = Background.Bitmap();
    if (const int shown = Slideshow_->State.WallpaperItem; shown >= 0) {
        auto composed = Loader->LoadImage(shown, false);
        if (composed && composed->What == ComposedItem::Kind::Picture) {
            picture = std::move(composed->Picture);
        }
    }
    Image32->SetPicture(picture);
}

void TSSWindow::InstallExitTest() {
    const PackageHeader& header = Package_.Header;
    Conditions = {header.ExitMouseMove, header.ExitMouseButton, header.ExitKeyboard,
                  header.ExitESC};
    ExitLink = Package_.ExtraData.Exitlink;
    // A held F2 must not end the run before it is let go.
    Context.Host.ReportHeldKeysAsPresses();
    ExitFilter = std::make_unique<TExitFilter>(
        Conditions, QCursor::pos(),
        [this](const ExitVerdict& verdict) { DeactivateScrSaver(verdict); });
    qApp->installEventFilter(ExitFilter.get());
}

void TSSWindow::showEvent(QShowEvent* event) {
    if (ExitFilter) {
        ExitFilter->SetStartCursorPos(QCursor::pos());
    }
    QWidget::showEvent(event);
    if (SlideshowStartPending && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
        // Without an expose (a window that starts fully covered) the show starts anyway.
        QTimer::singleShot(ExposeWaitMs, this, [this] { StartSlideshow(); });
    }
}

void TSSWindow::StartSlideshow() {
    if (!SlideshowStartPending || !Slideshow_ || Closed) {
        return;
    }
    SlideshowStartPending = false;
    if (windowHandle() != nullptr) {
        windowHandle()->removeEventFilter(this);
    }
    Slideshow_->Start();
    DesktopAtStart = QImage();  // the start has taken what it needs of it
    if (MediaStartPending && (Package_.Header.ItemCount <= 0 || Slideshow_->State.VideoPlaying)) {
        StartMediaWhenShown();  // nothing to wait for
    }
    if (MediaStartPending) {
        QTimer::singleShot(MediaStartLimitMs, this, [this] {
            if (!TransitionRunning) {
                StartPlaylist();
            }
        });
    }
}

bool TSSWindow::eventFilter(QObject* watched, QEvent* event) {
    if (SlideshowStartPending && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        // Once the window is on screen; the expose itself is handled first.
        QTimer::singleShot(0, this, [this] { StartSlideshow(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TSSWindow::DeactivateScrSaver(const ExitVerdict& verdict) {
    if (verdict.ShowCursor) {
        Context.Host.ShowCursor(true);
    }
    if (verdict.OpenBuilderPage) {
        ExitLink = BuilderPage;
    }
    if (verdict.SetWallpaper && SetCurrentImageAsWallpaper) {
        SetCurrentImageAsWallpaper();
    }
    FinishScreenSaver(verdict.Finish);
}

void TSSWindow::Suspend() {
    if (ExitFilter) {
        ExitFilter->SetSuspended(true);
    }
    if (Slideshow_) {
        Slideshow_->Stop();
    }
}

void TSSWindow::Resume() {
    if (Slideshow_) {
        Slideshow_->Resume();
    }
    if (ExitFilter) {
        ExitFilter->SetSuspended(false);
    }
}

void TSSWindow::FinishScreenSaver(bool finish) {
    if (Closed) {
        return;
    }
    if (finish && !TransitionRunning) {
        Suspend();
        if (ScreenSaver && !ScreenSaver->PasswordAccepted()) {
            finish = false;
        }
        Resume();
    }
    if (!finish) {
        return;
    }
    if (StopMedia) {
        StopMedia();
    }
    if (!TransitionRunning) {
        EndedByUser = true;
        close();
        return;
    }
    // The transition stops after its current frame; its completion finishes the run.
    TransitionAbort = true;
    SkipFinalPaint = true;
}

void TSSWindow::closeEvent(QCloseEvent* event) {
    if (Closed) {
        event->accept();
        return;
    }
    Closed = true;
    TransitionAbort = true;
    if (Slideshow_) {
        Slideshow_->Stop();
    }
    if (ExitFilter) {
        qApp->removeEventFilter(ExitFilter.get());
        ExitFilter.reset();
    }
    hide();
    Context.Host.ShowCursor(true);
    ScreenSaver.reset();
    if (MPlay != nullptr) {
        MPlay->OnNotify = nullptr;
    }
    StopPlayer();
    if (Playlist_) {
        Playlist_->DeleteCurrentFile();
    }
    if (!PreviewMode_) {
        // Only the user's leaving opens the link: a host's stop or a logout (a signal) does not.
        if (SaverActive_ && EndedByUser && !ExitLink.empty()) {
            Context.Links.Open(Windows1252ToUtf8(ExitLink));  // after the window has gone
        }
        if (!SaverActive_ && !Terminate) {
            WriteOptions();
        }
    }
    // The worker paints through this window's controls: let it end before they go.
    WaitForTransitionEnd();
    // The input that ends the run may be delivered to a further monitor's window right now: it
    // is hidden here and destroyed with this window, once the loop has ended.
    for (const auto& form : SecondForms) {
        form->hide();
    }
    RemoveTempFolder();
    event->accept();
}

void TSSWindow::WriteOptions() {
    auto written = Context.Options.Write(Package_.ExtraData.Title, CollectOptions(OptionControls));
    if (!written) {
        std::cerr << "glimmer-saver: " << written.Error().Detail << "\n";
        // A run ended by a signal must end now: no box waits for an answer then.
        if (!TerminationSignalReceived()) {
            QMessageBox::critical(this, windowTitle(),
                                  QString::fromStdString(written.Error().Detail));
        }
    }
}

}  // namespace glimmer
