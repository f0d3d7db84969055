#include "app/PreviewRun.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/FullScreenRun.h"
#include "app/RunContext.h"
#include "app/ScreenSaver.h"
#include "config/StoredOptions.h"
#include "core/Random.h"
#include "display/ImageControl.h"
#include "display/MiniatureView.h"
#include "display/PreviewImage.h"
#include "package/PackageReader.h"

namespace glimmer {

// The slideshow in miniature: a full-screen run that plays into an image control of a monitor's
// size, never on screen, and a view over the main window that shows it scaled down.
class PreviewRun::Miniature {
public:
    Miniature(QWidget& window, RunContext& context, TScreenSaver& screenSaver, QSize composition)
        : Stage(std::make_unique<QWidget>()), Context(context) {
        Stage->resize(composition);
        Image = new ImageControl(Stage.get());
        Run = std::make_unique<FullScreenRun>(*Stage, *Image, context, screenSaver, Data);
        View = std::make_unique<MiniatureView>(*Image, &window);
    }

    // The run's window goes after the run: a transition that ends later finds it gone and
    // leaves the run alone (the run has stopped it).
    ~Miniature() {
        View.reset();
        Run->Stop();
        Run.reset();
        Stage.reset();
    }

    Miniature(const Miniature&) = delete;
    Miniature& operator=(const Miniature&) = delete;

    // Reads the package as a full-screen run does and starts the slideshow; an error when the
    // package's slideshow cannot be read.
    Expected<Ok, Error> Start() {
        TRY_ASSIGN(auto file, PackageFile::Open(Context.PackagePath));
        TRY_ASSIGN(Data, ReadTrailerAndTexts(file));
        // The user's choices of effects and times, as the full-screen run will have them.
        TRY(ReadStoredOptions(Context.Options, Data));
        RunRandom().SeedFromClock();
        Run->ChooseColors();
        TRY(ReadTables(file, Data));
        TRY(Run->PaintBackground());
        Run->PlayAsMiniature();
        Run->Start();
        return Ok{};
    }

    // The host is now host; the run's screen is composition.
    void Resize(QSize host, QSize composition) {
        View->setGeometry(QRect(QPoint(0, 0), host));
        View->show();
        View->raise();
        if (Stage->size() != composition) {
            Stage->resize(composition);
            Run->WindowResized();
        }
    }

private:
    Package Data;
    std::unique_ptr<QWidget> Stage;  // the run's window, never shown
    ImageControl* Image = nullptr;   // fills Stage
    RunContext& Context;
    std::unique_ptr<FullScreenRun> Run;
    std::unique_ptr<MiniatureView> View;
};

PreviewRun::PreviewRun(QWidget& window, ImageControl& image, RunContext& context,
                       TScreenSaver& screenSaver)
    : Window(window), Image32(image), Context(context), ScreenSaver(screenSaver) {}

PreviewRun::~PreviewRun() = default;

void PreviewRun::Show() {
    PreviewPicture = ReadPreviewPicture(Context.PackagePath);
    WindowResized();
}

void PreviewRun::WindowResized() {
    const QSize host = Window.size();
    if (host.isEmpty()) {
        return;
    }
    if (ShowsPicture(host)) {
        ShowPicture(host);
    } else {
        ShowSlideshow(host);
    }
}

void PreviewRun::Stop() {
    Slideshow.reset();
}

// Up to twice the preview picture's size each way (the designed preview size when the package
// has no picture, which then shows black there), the picture still looks as the builder made it.
bool PreviewRun::ShowsPicture(QSize host) const {
    const QSize picture = PreviewPicture.isNull() ? PreviewSize : PreviewPicture.size();
    return host.width() <= 2 * picture.width() && host.height() <= 2 * picture.height();
}

void PreviewRun::ShowPicture(QSize host) {
    Slideshow.reset();
    Image32.setGeometry(QRect(QPoint(0, 0), host));
    Image32.SetPicture(StretchPreviewPicture(PreviewPicture, host));
    Image32.show();
}

// A package whose slideshow cannot be read shows its preview picture (or black) instead, with no
// message: a preview has no room for one.
void PreviewRun::ShowSlideshow(QSize host) {
    if (!Slideshow && !SlideshowUnreadable) {
        Slideshow =
            std::make_unique<Miniature>(Window, Context, ScreenSaver, CompositionSize(host));
        if (!Slideshow->Start()) {
            Slideshow.reset();
            SlideshowUnreadable = true;
        }
    }
    if (!Slideshow) {
        ShowPicture(host);
        return;
    }
    Slideshow->Resize(host, CompositionSize(host));
    Image32.hide();
}

// The monitor's size cut to the host's shape, so that the miniature fills the host without
// distorting the pictures, and is as wide or as tall as the monitor.
QSize PreviewRun::CompositionSize(QSize host) const {
    const QScreen* monitor =
        QGuiApplication::screenAt(Window.mapToGlobal(QPoint(host.width() / 2, host.height() / 2)));
    if (monitor == nullptr) {
        monitor = Window.screen();
    }
    const QSize screen = monitor != nullptr ? monitor->size() : host;
    return host.scaled(screen, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace glimmer
