// The Behavior tab of the options panel: which user input ends the show.
#pragma once

#include "config/OptionPage.h"

class QCheckBox;

namespace glimmer {

class BehaviorPage : public OptionPage {
public:
    BehaviorPage(OptionsModel& model, QWidget* parent);

    void ShowModel() override;

    // The user clicked one of the four exit boxes (already toggled); at least one stays checked.
    void cbExitKeyboardClick(QCheckBox* box);

private:
    ExitBox Which(const QCheckBox* box) const;

    QCheckBox* cbExitMouseMove = nullptr;
    QCheckBox* cbExitMouseButton = nullptr;
    QCheckBox* cbExitKeyboard = nullptr;
    QCheckBox* cbExitEscape = nullptr;
};

}  // namespace glimmer
