#include "app/RunMessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace glimmer {

namespace {

// The look of the wallpaper message drawn on the picture: dark text on white with a dark edge,
// which reads on any picture.
const QColor TextColour(Qt::black);
const QColor BoxColour(Qt::white);
const QColor EdgeColour(0x40, 0x40, 0x40);

// The message takes at most two thirds of the window's width before its lines wrap.
constexpr int WidthShare = 2;
constexpr int WidthParts = 3;

// A key as the keyboard knows it, so that its press and release match whatever the layout.
int KeyCode(const QKeyEvent& key) {
    return key.nativeScanCode() != 0 ? static_cast<int>(key.nativeScanCode()) : key.key();
}

}  // namespace

RunMessage::RunMessage(QWidget& window, const QString& text, const QFont& font,
                       std::function<void()> closed)
    : QWidget(&window), Text(text + QStringLiteral("\n\n") + Hint()), Closed(std::move(closed)) {
    setObjectName(QStringLiteral("RunMessage"));
    setFont(font);
    PlaceInWindow();
    raise();
    show();
    // Ahead of every other filter, the run's exit test too: the message sees the input first.
    qApp->installEventFilter(this);
}

RunMessage::~RunMessage() {
    qApp->removeEventFilter(this);
}

QString RunMessage::Hint() {
    return QStringLiteral("Press a key or click to go on.");
}

// In the middle of the window, as wide as the text needs up to two thirds of the window.
void RunMessage::PlaceInWindow() {
    const QWidget& window = *parentWidget();
    const QFontMetrics metrics(font());
    const int padding = (metrics.height() + 1) / 2;
    const int widest = std::max(metrics.height(), window.width() * WidthShare / WidthParts);
    const QRect text =
        metrics.boundingRect(QRect(0, 0, widest, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, Text);
    const QSize size = text.size() + QSize(2 * padding, 2 * padding);
    setGeometry(QRect(
        QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size));
}

void RunMessage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), EdgeColour);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), BoxColour);
    const int padding = (fontMetrics().height() + 1) / 2;
    painter.setPen(TextColour);
    painter.drawText(rect().adjusted(padding, padding, -padding, -padding),
                     Qt::TextWordWrap | Qt::AlignLeft, Text);
}

// Input reaches the filter once for the window and once for the widget under it; the window's
// copy is the one followed.
bool RunMessage::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (isVisible() && !key.isAutoRepeat()) {
                hide();
                ClosingKey = KeyCode(key);
            }
            break;
        }
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (ClosingKey && !key.isAutoRepeat() && KeyCode(key) == *ClosingKey) {
                Finish();
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (isVisible()) {
                hide();
                Finish();
            }
            break;
        default:
            break;
    }
    return false;
}

// The run hears input again once the event that closed the message has been handled: the exit
// test, which sees it after this filter, must not take it.
void RunMessage::Finish() {
    qApp->removeEventFilter(this);
    ClosingKey.reset();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Closed) {
                std::exchange(Closed, nullptr)();
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

}  // namespace glimmer
