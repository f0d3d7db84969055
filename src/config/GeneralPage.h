// The General tab of the options panel: how long each picture shows, the item order and
// whether the show starts on the desktop.
#pragma once

#include "config/OptionPage.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace glimmer {

class GeneralPage : public OptionPage {
public:
    GeneralPage(OptionsModel& model, QWidget* parent);

    void ShowModel() override;

    // Any of the three order buttons was checked.
    void rbSequentialClick();

private:
    void BuildDuration();
    void BuildOrder();
    void BuildStartup();

    QSpinBox* edSeconds = nullptr;
    QGroupBox* gbOrder = nullptr;
    QRadioButton* rbSequential = nullptr;
    QRadioButton* rbRandom = nullptr;
    QRadioButton* rbMixed = nullptr;
    QCheckBox* cbDesktop = nullptr;
};

}  // namespace glimmer
