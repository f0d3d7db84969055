/*
 * Builds the size and position radio groups and ties them to the model: any size change goes
 * through rbSizeResizeClick and any position change through rbPosCenterClick, each setting the
 * model's field and letting it recompute its tags. The position group's enabled state comes from
 * the model's PositionEnabled, both after a size click and in ShowModel.
 */
#include "config/PositionPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace glimmer {

PositionPage::PositionPage(OptionsModel& model, QWidget* parent)
    : OptionPage("tsPosition", model, parent) {
    BuildSize();
    BuildPosition();
}

void PositionPage::BuildSize() {
    gbSize = Group(this, "gbSize", QStringLiteral("Item Size"), {8, 8, GroupWidth, 125});
    rbSizeResize =
        Choice<QRadioButton>(gbSize, "rbSizeResize", QStringLiteral("&Resize to fit screen *"), 20);
    rbSizeResizeBig = Choice<QRadioButton>(
        gbSize, "rbSizeResizeBig", QStringLiteral("Resize &only if too big to fit screen *"), 42);
    rbSizeStretch =
        Choice<QRadioButton>(gbSize, "rbSizeStretch", QStringLiteral("&Stretch to fit screen"), 64);
    rbSizeNone =
        Choice<QRadioButton>(gbSize, "rbSizeNone", QStringLiteral("&Do not change size"), 86);
    Caption(gbSize, QStringLiteral("* Maintains aspect ratio"), {16, 106});
    for (QRadioButton* button : {rbSizeResize, rbSizeResizeBig, rbSizeStretch, rbSizeNone}) {
        // Only the button turning on calls the handler, so a switch between two buttons runs it
        // once.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbSizeResizeClick();
            }
        });
    }
}

void PositionPage::BuildPosition() {
    gbPosition =
        Group(this, "gbPosition", QStringLiteral("Item Position"), {8, 140, GroupWidth, 69});
    rbPosCenter = Choice<QRadioButton>(gbPosition, "rbPosCenter", QStringLiteral("&Center"), 20);
    rbPosRandom =
        Choice<QRadioButton>(gbPosition, "rbPosRandom", QStringLiteral("R&andom position"), 42);
    for (QRadioButton* button : {rbPosCenter, rbPosRandom}) {
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbPosCenterClick();
            }
        });
    }
}

void PositionPage::ShowModel() {
    ShowChecked(rbSizeResize, Model.Size == SizeButton::Resize);
    ShowChecked(rbSizeResizeBig, Model.Size == SizeButton::ResizeBig);
    ShowChecked(rbSizeStretch, Model.Size == SizeButton::Stretch);
    ShowChecked(rbSizeNone, Model.Size == SizeButton::None);
    ShowChecked(rbPosCenter, Model.Position == PositionButton::Center);
    ShowChecked(rbPosRandom, Model.Position == PositionButton::Random);
    // Needed here too because ShowChecked blocks the toggled signals, so the size handler does not
    // run while the model is shown.
    gbPosition->setEnabled(Model.PositionEnabled);
}

void PositionPage::rbSizeResizeClick() {
    // Resize is the fallback when no size button is checked.
    Model.Size = rbSizeStretch->isChecked()     ? SizeButton::Stretch
                 : rbSizeNone->isChecked()      ? SizeButton::None
                 : rbSizeResizeBig->isChecked() ? SizeButton::ResizeBig
                                                : SizeButton::Resize;
    // Recomputes SizeTag and PositionEnabled: Stretch gives tag 1 and disables the position group,
    // None gives tag 2 and enables it.
    Model.SizeClicked();
    // The position buttons keep their checked state while disabled.
    gbPosition->setEnabled(Model.PositionEnabled);
}

void PositionPage::rbPosCenterClick() {
    // Center is chosen whenever Random isn't checked.
    Model.Position = rbPosRandom->isChecked() ? PositionButton::Random : PositionButton::Center;
    Model.PositionClicked();
}

}  // namespace glimmer
