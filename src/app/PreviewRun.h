// The preview run: the screen saver inside a host's window, filling it whatever its size and
// following its resizes. A host not much bigger than the package's preview picture shows that
// picture stretched over it; a larger one (a settings dialog's preview area) shows the slideshow
// in miniature: the full-screen run's items and transitions composed at the size of the monitor
// the host is on, scaled down to the host, so that it looks as it will on that monitor. Silent,
// and ended only by its host. GUI thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>

class QWidget;

namespace glimmer {

class ImageControl;
class TScreenSaver;
struct RunContext;

class PreviewRun {
public:
    // window is the main window and image fills it; they, context and screenSaver must outlive
    // the run.
    PreviewRun(QWidget& window, ImageControl& image, RunContext& context,
               TScreenSaver& screenSaver);
    ~PreviewRun();
    PreviewRun(const PreviewRun&) = delete;
    PreviewRun& operator=(const PreviewRun&) = delete;

    // Reads the preview picture and shows the preview at the window's size.
    void Show();

    // The window has changed size.
    void WindowResized();

    // The window closes: the slideshow stops.
    void Stop();

private:
    class Miniature;

    bool ShowsPicture(QSize host) const;
    void ShowPicture(QSize host);
    void ShowSlideshow(QSize host);
    QSize CompositionSize(QSize host) const;

    QWidget& Window;
    ImageControl& Image32;
    RunContext& Context;
    TScreenSaver& ScreenSaver;
    QImage PreviewPicture;                 // the preview picture at its own size
    std::unique_ptr<Miniature> Slideshow;  // while the host is large
    bool SlideshowUnreadable = false;      // the package's slideshow cannot be read
};

}  // namespace glimmer
