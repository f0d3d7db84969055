/*
 * Unit tests of JudgeInput, driven by one table in which each case pairs an input event and a set
 * of exit conditions with the verdict expected for it. Every case is judged against the same start
 * point of (100, 100). The small helpers build the events, and their fourth field marks a key
 * event as auto-repeat. Each of the verdict's four fields is compared on its own, and the case
 * name is attached so that a failure points to its row.
 */
#include <gtest/gtest.h>

#include "app/ExitTest.h"

namespace glimmer {
namespace {

// The fields are given in the order mouse move, mouse button, keyboard, Escape, so each constant
// turns on only the condition it is named after.
constexpr ExitConditions OnlyMouseMove{true, false, false, false};
constexpr ExitConditions OnlyButton{false, true, false, false};
constexpr ExitConditions OnlyKeyboard{false, false, true, false};
constexpr ExitConditions OnlyEscape{false, false, false, true};
constexpr ExitConditions KeyboardAndEscape{false, false, true, true};

InputEvent Move(int x, int y) {
    // Only the position matters for a move, so the key is left at 0.
    return {InputKind::MouseMove, QPoint(x, y), 0};
}
InputEvent Press(int key) {
    return {InputKind::KeyPress, {}, key};
}
InputEvent Release(int key) {
    return {InputKind::KeyRelease, {}, key};
}
// What the keyboard sends while a key is held.
InputEvent RepeatedPress(int key) {
    // The trailing true marks the event as a repeat, which every repeat case below expects
    // JudgeInput to ignore.
    return {InputKind::KeyPress, {}, key, true};
}
InputEvent RepeatedRelease(int key) {
    return {InputKind::KeyRelease, {}, key, true};
}
InputEvent Other(InputKind kind) {
    return {kind, {}, 0};
}
// Every flag after finish defaults to false, so Verdict(true) means finish and nothing else, and
// Verdict(false) means no effect at all.
ExitVerdict Verdict(bool finish, bool showCursor = false, bool builderPage = false,
                    bool wallpaper = false) {
    return {finish, showCursor, builderPage, wallpaper};
}

TEST(ExitTest, VerdictsFollowTheExitConditions) {
    struct Case {
        const char* Name;
        InputEvent Input;
        ExitConditions Conditions;
        ExitVerdict Expected;
    };
    // Moves are measured from here. (105, 105), which is 5 on each axis, stays, while (106, 100)
    // or (100, 94), which is 6 on one axis, finishes. Without mouse-move exit, (400, 400) only
    // shows the cursor and (101, 101) does nothing.
    const QPoint start(100, 100);
    // With keyboard exit, F1 finishes and opens the builder page, and an F2 press sets the
    // wallpaper without finishing while its release finishes. Escape counts only when pressed.
    // Activation finishes under button exit, and Other does nothing even with every condition on.
    const std::vector<Case> cases = {
        {"move 5 right and 5 down", Move(105, 105), OnlyMouseMove, Verdict(false)},
        {"move 6 right", Move(106, 100), OnlyMouseMove, Verdict(true)},
        {"move 6 up", Move(100, 94), OnlyMouseMove, Verdict(true)},
        {"large move without mouse-move exit", Move(400, 400), OnlyKeyboard, Verdict(false, true)},
        {"small move without mouse-move exit", Move(101, 101), OnlyKeyboard, Verdict(false)},
        {"key with keyboard exit", Press(Qt::Key_A), OnlyKeyboard, Verdict(true)},
        {"key release with keyboard exit", Release(Qt::Key_A), OnlyKeyboard, Verdict(true)},
        {"system key with keyboard exit", Press(Qt::Key_Alt), OnlyKeyboard, Verdict(true)},
        {"key without keyboard exit", Press(Qt::Key_A), OnlyEscape, Verdict(false)},
        {"Escape pressed with Escape exit", Press(Qt::Key_Escape), OnlyEscape, Verdict(true)},
        {"Escape released with Escape exit", Release(Qt::Key_Escape), OnlyEscape, Verdict(false)},
        {"F1 with Escape exit only", Press(Qt::Key_F1), OnlyEscape, Verdict(false)},
        {"F2 with Escape exit only", Press(Qt::Key_F2), OnlyEscape, Verdict(false)},
        {"F1 with keyboard exit", Press(Qt::Key_F1), OnlyKeyboard, Verdict(true, false, true)},
        {"F2 pressed with keyboard exit", Press(Qt::Key_F2), OnlyKeyboard,
         Verdict(false, false, false, true)},
        {"F2 released with keyboard exit", Release(Qt::Key_F2), KeyboardAndEscape, Verdict(true)},
        {"held key repeats with keyboard exit", RepeatedPress(Qt::Key_A), OnlyKeyboard,
         Verdict(false)},
        {"held key's repeated release with keyboard exit", RepeatedRelease(Qt::Key_A), OnlyKeyboard,
         Verdict(false)},
        {"held F2 repeats: no second wallpaper", RepeatedPress(Qt::Key_F2), OnlyKeyboard,
         Verdict(false)},
        {"held F2's repeated release", RepeatedRelease(Qt::Key_F2), KeyboardAndEscape,
         Verdict(false)},
        {"held F1 repeats", RepeatedPress(Qt::Key_F1), OnlyKeyboard, Verdict(false)},
        {"held Escape repeats with Escape exit", RepeatedPress(Qt::Key_Escape), OnlyEscape,
         Verdict(false)},
        {"button with button exit", Other(InputKind::ButtonPress), OnlyButton, Verdict(true)},
        {"button without button exit", Other(InputKind::ButtonPress), OnlyKeyboard, Verdict(false)},
        {"deactivation with button exit", Other(InputKind::Activation), OnlyButton, Verdict(true)},
        {"anything else", Other(InputKind::Other), {true, true, true, true}, Verdict(false)},
    };
    // EXPECT rather than ASSERT lets every row run, so one broken case does not hide the others.
    for (const Case& c : cases) {
        const ExitVerdict verdict = JudgeInput(c.Input, c.Conditions, start);
        EXPECT_EQ(verdict.Finish, c.Expected.Finish) << c.Name;
        EXPECT_EQ(verdict.ShowCursor, c.Expected.ShowCursor) << c.Name;
        EXPECT_EQ(verdict.OpenBuilderPage, c.Expected.OpenBuilderPage) << c.Name;
        EXPECT_EQ(verdict.SetWallpaper, c.Expected.SetWallpaper) << c.Name;
    }
}

}  // namespace
}  // namespace glimmer
