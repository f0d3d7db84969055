// The exit test of a full-screen run: which user input ends it under the user's exit conditions.
//
// JudgeInput is the verdict alone, for one input event; ExitFilter is the application-wide event
// filter that sees every mouse move, key press and release, button press and activation change
// before normal handling, turns it into an input event and hands the verdict on. It never
// consumes an event.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <set>

namespace glimmer {

enum class InputKind { MouseMove, KeyPress, KeyRelease, ButtonPress, Activation, Other };

struct InputEvent {
    InputKind Kind = InputKind::Other;
    QPoint Position;          // screen coordinates of a mouse move
    int Key = 0;              // Qt::Key of a key event
    bool AutoRepeat = false;  // a key event the keyboard repeats while the key is held
};

struct ExitConditions {
    bool MouseMove = false;
    bool MouseButton = false;
    bool Keyboard = false;
    bool Escape = false;
};

struct ExitVerdict {
    bool Finish = false;
    bool ShowCursor = false;       // a move beyond the threshold with mouse moves not ending it
    bool OpenBuilderPage = false;  // F1: the exit link becomes the builder's web page
    bool SetWallpaper = false;     // F2 pressed: the picture on screen becomes the wallpaper
};

// A move ends the run when it leaves the start position by more than this in x or in y.
// Only a key's real press and release count: the repeats of a held key have no verdict.
inline constexpr int MouseMoveThreshold = 5;

ExitVerdict JudgeInput(const InputEvent& input, const ExitConditions& conditions,
                       QPoint startCursorPos);

// Where the pointer is as the run starts, where the platform tells: a Wayland client learns it
// only once the pointer is over one of its windows.
std::optional<QPoint> CursorPosAtStart();

class ExitFilter : public QObject {
    Q_OBJECT

public:
    using VerdictHandler = std::function<void(const ExitVerdict&)>;

    // conditions are read at every event, so the caller may change them. Without a start
    // position, the first place where the pointer is reported over a window of the run becomes
    // the start, and that report is no move.
    ExitFilter(const ExitConditions& conditions, std::optional<QPoint> startCursorPos,
               VerdictHandler handler);

    // Taken when the window shows; moves are measured from here and it is never updated.
    void SetStartCursorPos(std::optional<QPoint> position) { StartCursorPos = position; }

    // While suspended (during the password question) every event is ignored.
    void SetSuspended(bool suspended) { Suspended = suspended; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the repeats of a held key: a press of a key already down is one, whatever the
    // platform says (a desktop may repeat a held key as presses alone).
    void FollowHeldKeys(QEvent* event, InputEvent& input);
    // Takes the pointer's first reported place as the start when there is none yet.
    bool TakeFirstPointerPlace(QObject* watched, QEvent* event);

    const ExitConditions& Conditions;
    std::optional<QPoint> StartCursorPos;
    VerdictHandler Handler;
    bool Suspended = false;
    std::set<quint32> HeldKeys;  // native scan codes (or Qt keys) pressed and not yet released
};

}  // namespace glimmer
