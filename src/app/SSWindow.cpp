/*
 * The screen saver's main window: building it lets the mode component's Dispatch pick a run
 * through its events (full-screen, preview or configuration), and FormCreate then reads the
 * package for that run and starts it. Most public methods pass straight to the full-screen run
 * when there is one, and otherwise do nothing or close the window. Terminate only records an end
 * state and exit status, which FormCreate and closeEvent check later. closeEvent takes the runs
 * down in a fixed order so that nothing paints through controls that are already gone.
 */
#include "app/SSWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>

#include "app/ConfigurationRun.h"
#include "app/FullScreenMedia.h"
#include "app/FullScreenRun.h"
#include "app/PreviewRun.h"
#include "config/ConfigPanel.h"
#include "config/StoredOptions.h"
#include "core/Random.h"
#include "display/ImageControl.h"
#include "package/TempFolder.h"
#include "package/Windows1252.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

const char* const BuilderPage = GLIMMER_BUILDER_PAGE;

namespace {

// Package texts are Windows-1252 bytes, so they are converted to UTF-8 before they become a
// QString.
QString FromPackageText(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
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
    // The panel must exist before the mode component, which is handed it.
    Panel = new ConfigPanel(OptionControls, Data, Context.Links, BuilderPage, this);

    TScreenSaver::Events events;
    events.OnMainSaverActive = [this] { ScreenSaverMainSaverActive(); };
    events.OnPreviewActive = [this] { ScreenSaverPreviewActive(); };
    events.OnConfigBoxActive = [this] { ScreenSaverConfigBoxActive(); };
    ScreenSaver = std::make_unique<TScreenSaver>(context.Arguments, context.Host, *this, *Panel,
                                                 std::move(events));
    // Dispatch raises at most the events set above, so after it FullScreen, Preview or
    // Configuration may already exist; a requested end yields status 0 for a password change and 1
    // otherwise.
    ScreenSaver->Dispatch();
    if (ScreenSaver->TerminateRequested()) {
        Terminate(context.Arguments.Mode == SaverMode::PasswordChange ? 0 : 1);
    }
    // After a requested end, FormCreate returns at once.
    FormCreate();
}

TSSWindow::~TSSWindow() = default;

void TSSWindow::ScreenSaverMainSaverActive() {
    FullScreen = std::make_unique<FullScreenRun>(*this, *Image32, Context, *ScreenSaver, Data);
}

void TSSWindow::ScreenSaverPreviewActive() {
    Preview = std::make_unique<PreviewRun>(*this, *Image32, Context, *ScreenSaver);
}

void TSSWindow::ScreenSaverConfigBoxActive() {
    Configuration = std::make_unique<ConfigurationRun>(*Panel, OptionControls, Context.Options);
    // Reads only the texts and options, not the slideshow's tables.
    if (ReadData(true)) {
        Configuration->ShowPackage();
    }
}

void TSSWindow::FormCreate() {
    if (State == WindowState::Terminated) {
        return;
    }
    // The host's window is watched from the moment ours is in it, before the slow start-up
    // work: a host that goes meanwhile still ends the run.
    if (const auto host = ScreenSaver->EmbeddedIn(); host && !FollowHostWindow(*host)) {
        // Gone before the watch began: the run ends as if the host had ended it.
        Terminate(0);
        return;
    }
    if (Preview) {
        Preview->Show();
    } else if (FullScreen) {
        // Seeded before the read, because ReadSlideshowParts draws the run's one sound from the
        // same generator.
        RunRandom().SeedFromClock();
        if (ReadData(false)) {
            FullScreen->Start();
        }
    } else {
        Image32->hide();
        if (Configuration) {
            Configuration->FormCreate();
        }
    }
}

void TSSWindow::ShowWhenReady() {
    if (FullScreen) {
        // The full-screen run may hold the window back until it has the desktop.
        FullScreen->ShowWindow();
    } else {
        show();
    }
}

bool TSSWindow::ReadData(bool configOnly) {
    auto file = PackageFile::Open(Context.PackagePath);
    if (!file) {
        ShowReadFailure(file.Error().WithContext("cannot open the package"));
        return false;
    }
    auto read = ReadTextsAndOptions(*file);
    // A failure of the first read skips the slideshow parts, and the one error shown is the first
    // one.
    if (read && !configOnly && FullScreen) {
        read = ReadSlideshowParts(*file);
    }
    if (!read) {
        ShowReadFailure(read.Error());
        return false;
    }
    return true;
}

Expected<Ok, Error> TSSWindow::ReadTextsAndOptions(PackageFile& file) {
    TRY_ASSIGN(Data, ReadTrailerAndTexts(file));
    TRY(ReadStoredOptions(Context.Options, Data));
    TRY(ShowOptions(Data.Header, Data.ExtraData, OptionControls));
    setWindowTitle(FromPackageText(Data.ExtraData.Title));
    return Ok{};
}

// What only a full-screen run reads: the background's and the window's colours, the tables, the
// background and the one sound of the run. The package stays as it is from here on.
Expected<Ok, Error> TSSWindow::ReadSlideshowParts(PackageFile& file) {
    FullScreen->ChooseColors();
    TRY(ReadTables(file, Data));
    TRY(FullScreen->PaintBackground());
    // Done after the tables are read; the package is not changed after this.
    ReduceToOneRandomSound(Data, RunRandom());
    return Ok{};
}

void TSSWindow::ShowReadFailure(const Error& error) {
    Context.Host.ShowCursor(true);
    const std::string_view message = FailureMessage;
    std::cerr << "glimmer-saver: " << error.Detail << "\n" << message << "\n";
    // With the offscreen platform no box is shown; the detail and message reach standard error
    // either way.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QMessageBox box(QMessageBox::Critical, windowTitle(),
                        QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size())),
                        QMessageBox::Ok);
        box.exec();
    }
    Terminate(1);
}

// The window is not closed here; FormCreate stops on this state, and closeEvent then skips writing
// the configuration's options.
void TSSWindow::Terminate(int status) {
    State = WindowState::Terminated;
    ExitStatus = status;
}

bool TSSWindow::FollowHostWindow(NativeWindowId window) {
    Context.Host.WatchWindow(window, [this](std::optional<QSize> size) {
        // A missing size means the host's window has gone; the process exits with 0 right after
        // the close and the temp folder's removal.
        if (!size) {
            // The host went away: the run ends as if the host had ended it.
            close();
            RemoveTempFolder();
            std::exit(0);
        }
        if (*size != HostSize) {
            HostSize = *size;
            // HostSize keeps the unbounded size, so a repeated report of that size is not followed
            // again.
            resize(BoundedHostSize(*size));
        }
    });
    // Asked after the watch has begun, so that a window gone in between is seen here. A move of
    // the host's window reports its size as well; only a new size is followed.
    const auto size = Context.Host.WindowSize(window);
    if (!size) {
        return false;
    }
    HostSize = *size;
    return true;
}

void TSSWindow::FinishScreenSaver(bool finish) {
    if (FullScreen) {
        FullScreen->FinishScreenSaver(finish);
    } else if (finish && State != WindowState::Closed) {
        close();
    }
}

void TSSWindow::LoadImage(int index, bool fromDesktop) {
    // Items are ignored until the slideshow exists.
    if (FullScreen && FullScreen->ActiveShow() != nullptr) {
        FullScreen->LoadImage(index, fromDesktop);
    }
}

void TSSWindow::SetCurrentImageAsWallpaper() {
    if (FullScreen) {
        FullScreen->SetCurrentImageAsWallpaper();
    }
}

void TSSWindow::MPlayNotify(MediaNotification value) {
    if (FullScreen) {
        FullScreen->MPlayNotify(value);
    }
}

Slideshow* TSSWindow::ActiveShow() {
    return FullScreen ? FullScreen->ActiveShow() : nullptr;
}

const std::vector<ImageControl*>& TSSWindow::Targets() const {
    // A static empty list lets a reference be returned when there is no full-screen run.
    static const std::vector<ImageControl*> none;
    return FullScreen ? FullScreen->Targets() : none;
}

const QWidget& TSSWindow::VideoPanel() const {
    // Callers must ask only once the full-screen run has started, since Media is null before that.
    return FullScreen->Media()->VideoPanel();
}

const Playlist* TSSWindow::ActivePlaylist() const {
    return FullScreen && FullScreen->Media() ? FullScreen->Media()->ActivePlaylist() : nullptr;
}

QWidget& TSSWindow::CfgBox() {
    return *Panel;
}

void TSSWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Preview) {
        Preview->WindowResized();
    } else if (FullScreen) {
        FullScreen->WindowResized();
    }
}

void TSSWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FullScreen) {
        FullScreen->WindowShown();
    }
}

void TSSWindow::closeEvent(QCloseEvent* event) {
    // A second close is accepted at once and does no teardown again.
    if (State == WindowState::Closed) {
        event->accept();
        return;
    }
    // Read before State is overwritten: a terminated run writes no options.
    const bool terminated = State == WindowState::Terminated;
    State = WindowState::Closed;
    if (FullScreen) {
        FullScreen->Stop();
    }
    if (Preview) {
        Preview->Stop();
    }
    hide();
    Context.Host.ShowCursor(true);
    // The mode component goes after the window is hidden and before the run releases its media and
    // opens any exit link.
    ScreenSaver.reset();
    if (FullScreen) {
        FullScreen->Release();
    }
    if (Configuration && !terminated) {
        Configuration->WriteOptions(Data.ExtraData.Title, *this);
    }
    // The worker paints through this window's controls: let it end before they go.
    WaitForTransitionEnd();
    if (FullScreen) {
        // Only after the transitions have ended, since they may still paint on the further
        // monitors' windows.
        FullScreen->HideFurtherMonitors();
    }
    RemoveTempFolder();
    event->accept();
}

}  // namespace glimmer
