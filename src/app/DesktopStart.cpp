#include "app/DesktopStart.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <utility>

#include "display/DevicePixels.h"
#include "display/ImageControl.h"
#include "platform/DesktopSource.h"

namespace glimmer {

namespace {

// Where the top left of widget lies in the desktop's own pixels (what a desktop capture holds):
// its screen keeps its place, and the logical pixels within it are ratio device pixels each.
QPoint DevicePlaceOnDesktop(const QWidget& widget) {
    const QPoint global = widget.mapToGlobal(QPoint(0, 0));
    const QScreen* screen = widget.screen();
    if (screen == nullptr) {
        return global;
    }
    const QPoint corner = screen->geometry().topLeft();
    return corner + (global - corner) * widget.devicePixelRatioF();
}

}  // namespace

DesktopStart::DesktopStart() {
    Wait.setSingleShot(true);
    Wait.setInterval(AnswerWait);
    connect(&Wait, &QTimer::timeout, this, [this] { Answer(QImage()); });
}

void DesktopStart::Ask(DesktopSource& source, std::function<void()> then) {
    Then = std::move(then);
    const int request = ++Asked;
    Wait.start();
    QPointer<DesktopStart> self(this);
    source.Request([self, request](QImage desktop) {
        if (self && self->Asked == request) {
            self->Answer(std::move(desktop));
        }
    });
}

void DesktopStart::Cancel() {
    Wait.stop();
    Then = nullptr;
    ++Asked;  // a later answer belongs to no request
}

void DesktopStart::Answer(QImage desktop) {
    if (!Then) {
        return;  // the wait was over, or the run has closed
    }
    Wait.stop();
    Desktop = std::move(desktop);
    std::exchange(Then, nullptr)();
}

void DesktopStart::ShowOn(const std::vector<ImageControl*>& targets, const QImage& composed,
                          qreal ratio) const {
    for (ImageControl* image : targets) {
        QImage picture = AtDevicePixelRatio(composed, ratio, image->devicePixelRatioF()).copy();
        KeptDesktop under(Desktop, DevicePlaceOnDesktop(*image));
        CaptureDesktop(picture, under);
        image->SetPicture(picture);
    }
}

std::optional<KeptDesktop> DesktopStart::Under(const QWidget& image) const {
    if (Desktop.isNull()) {
        return std::nullopt;
    }
    return KeptDesktop(Desktop, DevicePlaceOnDesktop(image));
}

}  // namespace glimmer
