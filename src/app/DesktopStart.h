// The desktop start of a full-screen run: the desktop as the user left it, asked for before any
// window of the run shows (a window of ours would cover a part of it), shown under the run's
// windows until the first item comes out of it, and the part under a window given to the item
// loader for that item.
//
// A source that reads the screen at once (X11's root window) answers inside Ask, so the run goes
// on without a turn of the event loop. One that asks another program (the desktop portal) answers
// later: Ask then returns, the run waits in its event loop, and the answer or the end of the
// wait, whichever comes first, continues it; an answer after that is dropped.
#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "display/DesktopCapture.h"

class QWidget;

namespace glimmer {

class DesktopSource;
class ImageControl;

class DesktopStart : public QObject {
    Q_OBJECT

public:
    // How long the run waits for a source that answers later before it starts from its
    // background: long enough for a portal that answers without asking the user.
    static constexpr std::chrono::milliseconds AnswerWait{2000};

    DesktopStart();

    // Asks source for the desktop; then is called once, when it has answered or the wait is
    // over, and never after Cancel.
    void Ask(DesktopSource& source, std::function<void()> then);
    bool Waiting() const { return static_cast<bool>(Then); }
    void Cancel();

    // Whether a desktop is kept.
    bool Kept() const { return !Desktop.isNull(); }
    // The run has started from it: it is no longer needed.
    void Forget() { Desktop = QImage(); }

    // Every target shows the part of the desktop that lay under it, over composed (at ratio
    // device pixels per logical pixel) where the desktop gives nothing.
    void ShowOn(const std::vector<ImageControl*>& targets, const QImage& composed,
                qreal ratio) const;
    // The desktop as it lies under image, for an item composed out of it; nothing when no
    // desktop is kept.
    std::optional<KeptDesktop> Under(const QWidget& image) const;

private:
    void Answer(QImage desktop);

    QImage Desktop;
    std::function<void()> Then;
    QTimer Wait;
    int Asked = 0;  // the request an answer belongs to
};

}  // namespace glimmer
