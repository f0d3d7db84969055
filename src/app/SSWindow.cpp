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
#include "app/TransitionLog.h"

#include "core/Random.h"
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

// Counts a media command that may wait for the player in a local event loop; the slideshow's
// clock holds its ticks meanwhile, so that no item change reaches the player in the middle.
class MediaCommand {
public:
    explicit MediaCommand(int& waits) : Waits(waits) { ++Waits; }
    ~MediaCommand() { --Waits; }
    MediaCommand(const MediaCommand&) = delete;
    MediaCommand& operator=(const MediaCommand&) = delete;

private:
    int& Waits;
};

// How long the first item waits for the window to be exposed.
constexpr int ExposeWaitMs = 1000;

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
    if (PreviewMode_) {
        ShowPreviewPicture();
        if (Context.Arguments.HostWindow) {
            FollowHostWindow(static_cast<NativeWindowId>(*Context.Arguments.HostWindow));
        }
    } else if (SaverActive_) {
        StartFullScreenRun();
    } else {
        Image32->hide();
        Panel->FormCreate();
    }
}

void TSSWindow::ShowPreviewPicture() {
    Image32->setGeometry(rect());
    Image32->SetPicture(LoadPreviewImage(Context.PackagePath, size()));
}

void TSSWindow::StartFullScreenRun() {
    RunRandom().SeedFromClock();
    if (!ReadData(false)) {
        return;
    }
    Image32->setGeometry(rect());
    Image32->SetPicture(Background.Bitmap());
    ImageTargets = {Image32};
    const auto hostWindow =
        Context.Arguments.HostedWindow ? Context.Arguments.HostedWindow : Context.Host.RootWindow();
    if (ScreenSaver->Hosted()) {
        // The host ends a hosted run; it has no exit test of its own.
        if (hostWindow) {
            FollowHostWindow(*hostWindow);
        }
    } else {
        InstallExitTest();
        SetCurrentImageAsWallpaper = [this] { ApplyWallpaper(); };
        CoverFurtherMonitors();
    }
    // The desktop as the user left it, read before our window covers it.
    if (Package_.Header.DesktopStart) {
        Desktop = MakeX11DesktopSource();
    }
    Loader = std::make_unique<ItemLoader>(Package_, Background, size(), RunRandom());
    StartPlaylist();
    TSlideshow::Hooks hooks;
    hooks.LoadImage = [this](int index, bool fromDesktop) { LoadImage(index, fromDesktop); };
    hooks.FinishPending = [this] { FinishScreenSaver(true); };
    hooks.Busy = [this] { return MediaWaits > 0; };
    Slideshow_ = std::make_unique<TSlideshow>(Package_, RunRandom(), std::move(hooks));
    // The first item is presented once the window is on screen: a clip started in a window that
    // is not yet on screen would play without a picture.
    SlideshowStartPending = true;
}

void TSSWindow::StartPlaylist() {
    if (!Context.Player || !HasSomethingToPlay(Package_)) {
        return;
    }
    MPlay = Context.Player();
    if (MPlay == nullptr) {
        return;
    }
    MPlay->OnNotify = [this](MediaNotification value) { MPlayNotify(value); };
    StopMedia = [this] { StopPlayer(); };
    Playlist_ = std::make_unique<TPlaylist>(Package_, *MPlay, RunRandom());
    const MediaCommand command(MediaWaits);
    Playlist_->Start();
}

void TSSWindow::StopPlayer() {
    if (MPlay == nullptr) {
        return;
    }
    const std::string file = MPlay->FileName();
    MPlay->Close();
    if (!file.empty()) {
        RemoveTempFile(file);
    }
}

void TSSWindow::MPlayNotify(MediaNotification value) {
    if (Closed || !Slideshow_) {
        return;
    }
    if (value != MediaNotification::Successful) {
        // A clip that fails while it plays ends its item; otherwise the clock, stopped for the
        // clip, would never start again. A sound that fails leaves the playlist where it is.
        if (value == MediaNotification::Failure && Slideshow_->State.VideoPlaying) {
            CloseClip();
            Slideshow_->VideoEnded();
        }
        return;
    }
    const bool clipEnded = Slideshow_->State.VideoPlaying;
    if (clipEnded) {
        CloseClip();
    } else {
        MPlay->Close();
    }
    {
        const MediaCommand command(MediaWaits);
        Playlist_->PlayNext();
    }
    if (clipEnded && !Closed) {
        Slideshow_->VideoEnded();  // the next item follows at once
    }
}

// The clip's end: its panel and its file go. The caller restarts the clock.
void TSSWindow::CloseClip() {
    LogRunEvent("video_end");
    StopPlayer();
    PanelDisplay->hide();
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
        form->show();
        ImageTargets.push_back(image);
        SecondForms.push_back(std::move(form));
    }
}

void TSSWindow::LoadImage(int index, bool fromDesktop) {
    PresentationState& state = Slideshow_->State;
    auto composed = Loader->LoadImage(index, fromDesktop, Desktop.get());
    if (!composed) {
        return;  // a failed item is skipped; the show goes on
    }
    if (composed->What == ComposedItem::Kind::Video) {
        if (PlayVideoItem(*composed)) {
            state.VideoPlaying = true;
            state.WallpaperItem = -1;
            state.ShownItem = index;
            Package_.Header.DesktopStart = false;
            state.PaintDirect = false;
        }
        return;
    }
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
                    self->Slideshow_->RestartTimer();
                }
            };
        StartTransition(*target, composed->Picture, composed->Effect, 9, steps, false,
                        std::move(options));
    }
    state.PaintDirect = false;
}

// Plays a video item in the panel; false when it cannot be played, which leaves the show as a
// broken picture would.
bool TSSWindow::PlayVideoItem(const ComposedItem& item) {
    auto broken = [&] {
        MPlay->Close();
        RemoveTempFile(item.VideoFile);
        return false;
    };
    if (MPlay == nullptr) {
        RemoveTempFile(item.VideoFile);
        return false;
    }
    // Every screen shows what lies behind the clip, not the picture before it.
    for (ImageControl* image : ImageTargets) {
        image->SetPicture(item.Picture);
    }
    // This cuts off a sound of the playlist without a notification; the clip's end moves the
    // playlist on.
    MPlay->SetDisplay(nullptr, {});
    MPlay->Close();
    const MediaCommand command(MediaWaits);
    if (!MPlay->Open(item.VideoFile) || Closed) {
        return broken();
    }
    const std::optional<QSize> video = MPlay->VideoSize();
    if (!video || Closed) {
        return broken();  // a clip without a picture is a broken item
    }
    PanelDisplay->setEnabled(false);
    PanelDisplay->setGeometry(PositionVideoPanel(item.Mode, *video, size(), RunRandom()));
    MPlay->SetDisplay(PanelDisplay, PanelDisplay->rect());
    MPlay->Play();
    PanelDisplay->show();
    PanelDisplay->raise();
    Slideshow_->Stop();
    return true;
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

void TSSWindow::FollowHostWindow(NativeWindowId window) {
    Context.Host.WatchWindow(window, [this](std::optional<QSize> size) {
        if (!size) {
            // The host went away: the run ends as if the host had ended it.
            close();
            RemoveTempFolder();
            std::exit(0);
        }
        if (!PreviewMode_) {
            resize(*size);
        }
    });
}

void TSSWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!SaverActive_ || !Image32) {
        return;
    }
    Image32->setGeometry(rect());
    if (Loader && Loader->ScreenSize() != size()) {
        // A hosted run follows its window: later items are composed at the new size.
        Background.Paint(Package_, size());
        Loader->SetScreenSize(size());
    }
}

void TSSWindow::InstallExitTest() {
    const PackageHeader& header = Package_.Header;
    Conditions = {header.ExitMouseMove, header.ExitMouseButton, header.ExitKeyboard,
                  header.ExitESC};
    ExitLink = Package_.ExtraData.Exitlink;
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
        if (SaverActive_ && !ExitLink.empty()) {
            Context.Links.Open(Windows1252ToUtf8(ExitLink));  // after the window has gone
        }
        if (!SaverActive_ && !Terminate) {
            WriteOptions();
        }
    }
    // The worker paints through this window's controls: let it end before they go.
    WaitForTransitionEnd();
    SecondForms.clear();
    RemoveTempFolder();
    event->accept();
}

void TSSWindow::WriteOptions() {
    auto written = Context.Options.Write(Package_.ExtraData.Title, CollectOptions(OptionControls));
    if (!written) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(written.Error().Detail));
    }
}

}  // namespace glimmer
