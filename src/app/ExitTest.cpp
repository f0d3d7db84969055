#include "app/ExitTest.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <cstdlib>

namespace glimmer {

ExitVerdict JudgeInput(const InputEvent& input, const ExitConditions& conditions,
                       QPoint startCursorPos) {
    ExitVerdict verdict;
    switch (input.Kind) {
        case InputKind::MouseMove: {
            const bool moved =
                std::abs(input.Position.x() - startCursorPos.x()) > MouseMoveThreshold ||
                std::abs(input.Position.y() - startCursorPos.y()) > MouseMoveThreshold;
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
    if (conditions.Escape && pressed && input.Key == Qt::Key_Escape) {
        verdict.Finish = true;
    }
    if (verdict.Finish && pressed && input.Key == Qt::Key_F1) {
        verdict.OpenBuilderPage = true;
    }
    if (verdict.Finish && pressed && input.Key == Qt::Key_F2) {
        verdict.Finish = false;
        verdict.SetWallpaper = true;
    }
    return verdict;
}

TExitFilter::TExitFilter(const ExitConditions& conditions, QPoint startCursorPos,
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

bool TExitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!Suspended) {
        const InputEvent input = ToInput(watched, event);
        if (input.Kind != InputKind::Other) {
            Handler(JudgeInput(input, Conditions, StartCursorPos));
        }
    }
    return false;
}

}  // namespace glimmer
