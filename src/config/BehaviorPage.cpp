/*
 * Builds the Behavior tab with one group of four exit check boxes, 22 pixels apart. Every click
 * goes to a single handler, which writes the toggled state into the model, lets the model react
 * through ExitBoxClicked, and then shows the box again from the model. The model can therefore
 * overrule the click. ShowModel copies all four model values onto the boxes.
 */
#include "config/BehaviorPage.h"

#include <QCheckBox>
#include <QGroupBox>

namespace glimmer {

BehaviorPage::BehaviorPage(OptionsModel& model, QWidget* parent)
    : OptionPage("tsBehavior", model, parent) {
    auto* exits =
        Group(this, "GroupBox12", QStringLiteral("Exit Conditions"), {8, 8, GroupWidth, 113});
    cbExitMouseMove =
        Choice<QCheckBox>(exits, "cbExitMouseMove", QStringLiteral("&Mouse Move"), 20);
    cbExitMouseButton =
        Choice<QCheckBox>(exits, "cbExitMouseButton", QStringLiteral("Mouse &Button Click"), 42);
    cbExitKeyboard =
        Choice<QCheckBox>(exits, "cbExitKeyboard", QStringLiteral("&Keyboard Button"), 64);
    cbExitEscape = Choice<QCheckBox>(exits, "cbExitEscape", QStringLiteral("&ESC Button"), 86);
    for (QCheckBox* box : {cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape}) {
        // The lambda captures the box, so one handler serves all four boxes.
        connect(box, &QCheckBox::clicked, this, [this, box] { cbExitKeyboardClick(box); });
    }
}

void BehaviorPage::ShowModel() {
    ShowChecked(cbExitMouseMove, Model.ExitMouseMove);
    ShowChecked(cbExitMouseButton, Model.ExitMouseButton);
    ShowChecked(cbExitKeyboard, Model.ExitKeyboard);
    ShowChecked(cbExitEscape, Model.ExitEscape);
}

ExitBox BehaviorPage::Which(const QCheckBox* box) const {
    // Any pointer that matches none of the first three boxes, null included, counts as the Escape
    // box.
    return box == cbExitMouseMove     ? ExitBox::MouseMove
           : box == cbExitMouseButton ? ExitBox::MouseButton
           : box == cbExitKeyboard    ? ExitBox::Keyboard
                                      : ExitBox::Escape;
}

void BehaviorPage::cbExitKeyboardClick(QCheckBox* box) {
    const ExitBox which = Which(box);
    Model.Exit(which) = box->isChecked();
    Model.ExitBoxClicked(which);
    // Shows the box again from the model, because ExitBoxClicked may have changed the value the
    // click set.
    ShowChecked(box, Model.Exit(which));
}

}  // namespace glimmer
