// The Effects tab of the options panel: the check list of effects with its preview box, and the
// effect speed.
#pragma once

#include "config/OptionPage.h"

class QListWidget;
class QPushButton;
class QSlider;

namespace glimmer {

class EffectPreview;

class EffectsPage : public OptionPage {
public:
    EffectsPage(OptionsModel& model, QWidget* parent);

    void ShowModel() override;

    void btnSelectAllClick();
    void btnSelectNoneClick();
    // A click on a line, or the selected line moved with the keyboard.
    void lbEffectsClick();

    // The preview box, which the panel starts, pauses and resumes with the dialog.
    EffectPreview& Preview() { return *Panel3; }

private:
    void BuildSelection();
    void BuildEffectList(QWidget* selection);
    void BuildSpeed();
    // The effect of the selected list line, or 0 with no line selected.
    int SelectedEffect() const;

    QListWidget* lbEffects = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    EffectPreview* Panel3 = nullptr;
    QSlider* tbEffectSpeed = nullptr;
};

}  // namespace glimmer
