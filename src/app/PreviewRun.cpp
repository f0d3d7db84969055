#include "app/PreviewRun.h"

#include "display/ImageControl.h"
#include "display/PreviewImage.h"

namespace glimmer {

PreviewRun::PreviewRun(ImageControl& image, std::string packagePath)
    : Image32(image), PackagePath(std::move(packagePath)) {}

void PreviewRun::Show() {
    PreviewPicture = ReadPreviewPicture(PackagePath);
    WindowResized();
}

void PreviewRun::WindowResized() {
    const QWidget& window = *Image32.parentWidget();
    Image32.setGeometry(window.rect());
    Image32.SetPicture(StretchPreviewPicture(PreviewPicture, window.size()));
}

}  // namespace glimmer
