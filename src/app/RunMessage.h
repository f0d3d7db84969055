// A message to the user drawn inside a full-screen run's window, where a separate message box
// would not reach the user: on Wayland the compositor keeps the keyboard with the run's
// full-screen window (or the run's window lies in the overlay layer, above every other window),
// so a box could be neither seen nor closed with the keyboard.
//
// It asks for nothing: any key or click closes it, and that input does not end the run. The run
// ignores input from the moment the message shows (the F2 that opened it is let go meanwhile)
// until the message has been closed and the key that closed it let go; then the closed callback
// runs. No local event loop: the run goes on under the normal one. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QEvent;

namespace glimmer {

class RunMessage final : public QWidget {
    Q_OBJECT

public:
    // Shows text over the middle of window, in font; window owns the message.
    RunMessage(QWidget& window, const QString& text, const QFont& font,
               std::function<void()> closed);
    ~RunMessage() override;
    RunMessage(const RunMessage&) = delete;
    RunMessage& operator=(const RunMessage&) = delete;

    // The line under the text that says how to go on.
    static QString Hint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceInWindow();
    void Finish();

    QString Text;
    std::function<void()> Closed;
    // The key whose press closed the message, until it is let go.
    std::optional<int> ClosingKey;
};

}  // namespace glimmer
