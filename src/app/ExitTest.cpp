/*
 * Decides which input ends a full-screen run and passes each decision to a handler.
 * ExitFilter::eventFilter sees every event first and does four things in order. It records the
 * pointer's first reported place when no start position is known yet. ToInput turns the event into
 * an InputEvent. FollowHeldKeys marks repeats of held keys. Unless the filter is suspended,
 * JudgeInput's verdict goes to the handler. The filter returns false for every event, so normal
 * handling always goes on.
 */
#include "app/ExitTest.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <cstdlib>

namespace glimmer {

// The verdict starts all false; the event kind sets Finish or ShowCursor, then Escape, F1 and F2
// adjust it.
ExitVerdict JudgeInput(const InputEvent& input, const ExitConditions& conditions,
                       QPoint startCursorPos) {
    ExitVerdict verdict;
    const bool keyEvent = input.Kind == InputKind::KeyPress || input.Kind == InputKind::KeyRelease;
    // A repeated key yields the empty verdict, so holding any key never finishes the run and never
    // sets the wallpaper twice.
    if (keyEvent && input.AutoRepeat) {
        return verdict;
    }
    switch (input.Kind) {
        case InputKind::MouseMove: {
            // A move counts only past the threshold on one axis. From a start of (100,100),
            // (106,100) is moved (6 > 5), while (105,105) is not.
            const bool moved =
                std::abs(input.Position.x() - startCursorPos.x()) > MouseMoveThreshold ||
                std::abs(input.Position.y() - startCursorPos.y()) > MouseMoveThreshold;
            // A move that does not end the run only brings the cursor back; an unmoved report
            // leaves Finish false.
            if (moved && !conditions.MouseMove) {
                verdict.ShowCursor = true;
            } else {
                verdict.Finish = moved;
            }
            break;
        }
        case InputKind::KeyPress:
        case InputKind::KeyRelease:
            verdict.Finish = conditions.Keyboard;
            break;
        case InputKind::ButtonPress:
        case InputKind::Activation:
            verdict.Finish = conditions.MouseButton;
            break;
        case InputKind::Other:
            break;
    }
    const bool pressed = input.Kind == InputKind::KeyPress;
    // Escape ends the run on its own condition, even when the Keyboard condition is off.
    if (conditions.Escape && pressed && input.Key == Qt::Key_Escape) {
        verdict.Finish = true;
    }
    // F1 and F2 act only on a press that already finishes the run, so with no key conditions set
    // they do nothing.
    if (verdict.Finish && pressed && input.Key == Qt::Key_F1) {
        verdict.OpenBuilderPage = true;
    }
    if (verdict.Finish && pressed && input.Key == Qt::Key_F2) {
        // F2 cancels the finish, so the run goes on showing the picture just made the wallpaper.
        verdict.Finish = false;
        verdict.SetWallpaper = true;
    }
    return verdict;
}

std::optional<QPoint> CursorPosAtStart() {
    // On Wayland the position is unknown here; ExitFilter then takes the first place reported over
    // a window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return std::nullopt;
    }
    return QCursor::pos();
}

ExitFilter::ExitFilter(const ExitConditions& conditions, std::optional<QPoint> startCursorPos,
                       VerdictHandler handler)
    : Conditions(conditions), StartCursorPos(startCursorPos), Handler(std::move(handler)) {}

namespace {

// Input reaches the filter twice, once for the window and once for the widget under it; only
// the window's copy is judged. Activation changes come to the application or the window.
InputEvent ToInput(QObject* watched, QEvent* event) {
    const bool toWindow = watched->isWindowType();
    InputEvent input;
    switch (event->type()) {
        case QEvent::MouseMove:
            if (toWindow) {
                input.Kind = InputKind::MouseMove;
                input.Position = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (toWindow) {
                input.Kind =
                    event->type() == QEvent::KeyPress ? InputKind::KeyPress : InputKind::KeyRelease;
                input.Key = static_cast<QKeyEvent*>(event)->key();
                input.AutoRepeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
            }
            break;
        case QEvent::MouseButtonPress:
            if (toWindow) {
                const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
                if (button == Qt::LeftButton || button == Qt::RightButton ||
                    button == Qt::MiddleButton) {
                    input.Kind = InputKind::ButtonPress;
                }
            }
            break;
        // Only a loss of activation counts: the run's own window is activated when it shows.
        case QEvent::ApplicationDeactivate:
            input.Kind = InputKind::Activation;
            break;
        case QEvent::WindowDeactivate:
            if (toWindow) {
                input.Kind = InputKind::Activation;
            }
            break;
        default:
            break;
    }
    return input;
}

}  // namespace

void ExitFilter::FollowHeldKeys(QEvent* event, InputEvent& input) {
    if (input.Kind == InputKind::Activation) {
        // Keys released while another program has the keyboard never reach us.
        HeldKeys.clear();
        return;
    }
    if (input.Kind != InputKind::KeyPress && input.Kind != InputKind::KeyRelease) {
        return;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Some events carry no scan code (0); the Qt key then stands in, so the press and its release
    // still match.
    const quint32 code =
        key->nativeScanCode() != 0 ? key->nativeScanCode() : static_cast<quint32>(key->key());
    if (input.Kind == InputKind::KeyPress) {
        // A press of a code already in HeldKeys is treated as a repeat even when the platform did
        // not flag it.
        input.AutoRepeat = input.AutoRepeat || HeldKeys.count(code) != 0;
        HeldKeys.insert(code);
    } else if (!input.AutoRepeat) {
        HeldKeys.erase(code);
    }
}

bool ExitFilter::TakeFirstPointerPlace(QObject* watched, QEvent* event) {
    // Once a start exists, or the event is a widget's copy, nothing is taken.
    if (StartCursorPos || !watched->isWindowType()) {
        return false;
    }
    if (event->type() != QEvent::Enter && event->type() != QEvent::MouseMove) {
        return false;
    }
    // Returning true makes eventFilter skip judging this event, so the report that sets the start
    // is never a move.
    StartCursorPos = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
    return true;
}

bool ExitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (TakeFirstPointerPlace(watched, event)) {
        return false;
    }
    InputEvent input = ToInput(watched, event);
    // Keys are followed while suspended too: a key may be let go under the password question.
    FollowHeldKeys(event, input);
    if (!Suspended && input.Kind != InputKind::Other) {
        // Until the pointer has been seen, no move can be measured: the pointer has not moved
        // over the run's windows.
        Handler(JudgeInput(input, Conditions, StartCursorPos.value_or(input.Position)));
    }
    return false;
}

}  // namespace glimmer
