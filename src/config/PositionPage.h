// The Position tab of the options panel: how an item is sized to the screen and, for the sizes
// that can leave room around it, where it is placed.
#pragma once

#include "config/OptionPage.h"

class QGroupBox;
class QRadioButton;

namespace glimmer {

class PositionPage : public OptionPage {
public:
    PositionPage(OptionsModel& model, QWidget* parent);

    void ShowModel() override;

    // Any of the four size buttons was checked.
    void rbSizeResizeClick();
    // Either position button was checked.
    void rbPosCenterClick();

private:
    void BuildSize();
    void BuildPosition();

    QGroupBox* gbSize = nullptr;
    QRadioButton* rbSizeResize = nullptr;
    QRadioButton* rbSizeResizeBig = nullptr;
    QRadioButton* rbSizeStretch = nullptr;
    QRadioButton* rbSizeNone = nullptr;
    QGroupBox* gbPosition = nullptr;
    QRadioButton* rbPosCenter = nullptr;
    QRadioButton* rbPosRandom = nullptr;
};

}  // namespace glimmer
