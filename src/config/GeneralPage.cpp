/*
 * Builds the General tab's three groups and keeps them in step with the shared OptionsModel. The
 * seconds spin box and the desktop box write their model field on each change, while all three
 * order buttons go through rbSequentialClick so the model can derive OrderTag. ShowModel goes the
 * other way, setting every control from the model with its signals blocked.
 */
#include "config/GeneralPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace glimmer {

GeneralPage::GeneralPage(OptionsModel& model, QWidget* parent)
    : OptionPage("tsGeneral", model, parent) {
    BuildDuration();
    BuildOrder();
    BuildStartup();
}

void GeneralPage::BuildDuration() {
    auto* duration =
        Group(this, "GroupBox3", QStringLiteral("Image Duration"), {8, 8, GroupWidth, 57});
    auto* before = Caption(duration, QStringLiteral("&Display each image for"), {16, 26});
    edSeconds = new QSpinBox(duration);
    edSeconds->setObjectName(QStringLiteral("edSeconds"));
    edSeconds->setRange(1, 60);
    // The spin box starts 8 pixels past the caption's right edge, so the caption must already be
    // sized to its text; Caption does that as it builds it.
    edSeconds->setGeometry(before->x() + before->width() + 8, 22, 49, 21);
    // Lets the caption's Alt+D mnemonic move focus to the spin box.
    before->setBuddy(edSeconds);
    Caption(duration, QStringLiteral("seconds"), {edSeconds->x() + edSeconds->width() + 8, 26});
    connect(edSeconds, &QSpinBox::valueChanged, this, [this](int value) { Model.Seconds = value; });
}

void GeneralPage::BuildOrder() {
    gbOrder = Group(this, "gbOrder", QStringLiteral("Item Order"), {8, 72, GroupWidth, 93});
    rbSequential = Choice<QRadioButton>(gbOrder, "rbSequential", QStringLiteral("&Sequential"), 22);
    rbRandom = Choice<QRadioButton>(gbOrder, "rbRandom", QStringLiteral("&Random"), 44);
    rbMixed = Choice<QRadioButton>(gbOrder, "rbMixed", QStringLiteral("&Mixed"), 66);
    for (QRadioButton* button : {rbSequential, rbRandom, rbMixed}) {
        // toggled fires for the button turning off as well as the one turning on; only the latter
        // calls the handler, so one click updates the model once.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                rbSequentialClick();
            }
        });
    }
}

void GeneralPage::BuildStartup() {
    auto* startup = Group(this, "GroupBox2", QStringLiteral("Startup"), {8, 172, GroupWidth, 49});
    cbDesktop = Choice<QCheckBox>(startup, "cbDesktop",
                                  QStringLiteral("S&tart image painting on Desktop"), 22);
    connect(cbDesktop, &QCheckBox::toggled, this, [this](bool on) { Model.Desktop = on; });
}

void GeneralPage::ShowModel() {
    {
        const QSignalBlocker block(edSeconds);
        edSeconds->setValue(Model.Seconds);
    }
    ShowChecked(rbSequential, Model.Order == OrderButton::Sequential);
    ShowChecked(rbRandom, Model.Order == OrderButton::Random);
    ShowChecked(rbMixed, Model.Order == OrderButton::Mixed);
    ShowChecked(cbDesktop, Model.Desktop);
}

void GeneralPage::rbSequentialClick() {
    // Random and Mixed are tested first; with no button checked the order is None, which
    // OrderClicked tags 0, the same as Sequential.
    Model.Order = rbRandom->isChecked()       ? OrderButton::Random
                  : rbMixed->isChecked()      ? OrderButton::Mixed
                  : rbSequential->isChecked() ? OrderButton::Sequential
                                              : OrderButton::None;
    Model.OrderClicked();
}

}  // namespace glimmer
