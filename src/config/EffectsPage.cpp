/*
 * Builds the Effects tab: a checkable list of every registered effect, with the preview box and
 * the select buttons beside it, and a speed slider below. Checking a line or moving the slider
 * writes straight into the model. The select buttons change the model and then mirror it back into
 * the controls. Selecting or clicking a line asks the preview for a run, and the preview finds the
 * effect through SelectedEffect.
 */
#include "config/EffectsPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "config/EffectPreview.h"
#include "transitions/EffectRegistry.h"

namespace glimmer {

EffectsPage::EffectsPage(OptionsModel& model, QWidget* parent)
    : OptionPage("tsEffects", model, parent) {
    BuildSelection();
    BuildSpeed();
}

void EffectsPage::BuildSelection() {
    auto* selection =
        Group(this, "GroupBox9", QStringLiteral("Selection"), {8, 4, GroupWidth, 174});
    BuildEffectList(selection);
    Panel3 = new EffectPreview([this] { return SelectedEffect(); }, selection);
    Panel3->move(242, 18);
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), selection);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectAll->setGeometry(242, 122, 121, 21);
    btnSelectNone = new QPushButton(QStringLiteral("Select None"), selection);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    btnSelectNone->setGeometry(242, 145, 121, 21);
    connect(btnSelectAll, &QPushButton::clicked, this, &EffectsPage::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &EffectsPage::btnSelectNoneClick);
}

void EffectsPage::BuildEffectList(QWidget* selection) {
    lbEffects = new QListWidget(selection);
    lbEffects->setObjectName(QStringLiteral("lbEffects"));
    lbEffects->setGeometry(10, 18, 220, 148);
    lbEffects->setUniformItemSizes(true);
    lbEffects->setSelectionMode(QAbstractItemView::SingleSelection);
    // One line per registered effect, in registry order; a line's row is its index into
    // Model.Effects.
    for (const EffectInfo& effect : Effects()) {
        auto* item = new QListWidgetItem(
            QString::fromLatin1(effect.Name.data(), static_cast<qsizetype>(effect.Name.size())),
            lbEffects);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 16));
    }
    connect(lbEffects, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = lbEffects->row(item);
        // Only rows 0 to EffectCount − 1 write to the model.
        if (row >= 0 && row < EffectCount) {
            Model.Effects[static_cast<std::size_t>(row)] = item->checkState() == Qt::Checked;
        }
    });
    // Both signals request a preview: clicked covers a click on the line already selected, and
    // selection changes cover the keyboard. A click on a new line fires both, and the second
    // Request repeats the same abort and sets the same flag.
    connect(lbEffects, &QListWidget::clicked, this, [this] { lbEffectsClick(); });
    connect(lbEffects, &QListWidget::itemSelectionChanged, this, [this] { lbEffectsClick(); });
}

void EffectsPage::BuildSpeed() {
    auto* speed = Group(this, "GroupBox6", QStringLiteral("Speed"), {8, 184, GroupWidth, 57});
    auto* smooth = Caption(speed, QStringLiteral("Smooth"), {16, 26});
    tbEffectSpeed = new QSlider(Qt::Horizontal, speed);
    tbEffectSpeed->setObjectName(QStringLiteral("tbEffectSpeed"));
    // The speed has ten steps, 1 to 10, and each page step moves by one.
    tbEffectSpeed->setRange(1, 10);
    tbEffectSpeed->setPageStep(1);
    tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
    tbEffectSpeed->setTickInterval(1);
    // "Smooth", the slider and "Fast" are laid out left to right, eight pixels apart.
    tbEffectSpeed->setGeometry(smooth->x() + smooth->width() + 8, 18, 250, 30);
    Caption(speed, QStringLiteral("Fast"), {tbEffectSpeed->x() + tbEffectSpeed->width() + 8, 26});
    connect(tbEffectSpeed, &QSlider::valueChanged, this,
            [this](int value) { Model.EffectSpeed = value; });
}

int EffectsPage::SelectedEffect() const {
    const QList<QListWidgetItem*> selected = lbEffects->selectedItems();
    // Rows count from 1 so that 0 can mean no selection: the first line gives 1, the fifth gives
    // 5.
    return selected.isEmpty() ? 0 : lbEffects->row(selected.front()) + 1;
}

void EffectsPage::ShowModel() {
    {
        // Blocking signals stops the mirroring of the model from writing back into it through the
        // valueChanged and itemChanged handlers.
        const QSignalBlocker block(tbEffectSpeed);
        tbEffectSpeed->setValue(Model.EffectSpeed);
    }
    const QSignalBlocker block(lbEffects);
    for (int i = 0; i < EffectCount; ++i) {
        lbEffects->item(i)->setCheckState(
            Model.Effects[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
}

void EffectsPage::btnSelectAllClick() {
    // ShowModel after the change redraws every check mark from what the model now holds.
    Model.SelectAllEffects();
    ShowModel();
}

void EffectsPage::btnSelectNoneClick() {
    Model.SelectNoEffects();
    ShowModel();
}

void EffectsPage::lbEffectsClick() {
    Panel3->Request();
}

}  // namespace glimmer
