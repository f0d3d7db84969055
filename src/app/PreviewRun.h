// The preview run: the package's preview picture, stretched to the host's window and following
// its size. GUI thread only.
#pragma once

#include <QImage>
#include <string>

namespace glimmer {

class ImageControl;

class PreviewRun {
public:
    // image fills the main window; it must outlive the run.
    PreviewRun(ImageControl& image, std::string packagePath);

    // Reads the preview picture and shows it at the window's size.
    void Show();

    // The window has changed size.
    void WindowResized();

private:
    ImageControl& Image32;
    std::string PackagePath;
    QImage PreviewPicture;  // the preview picture at its own size
};

}  // namespace glimmer
