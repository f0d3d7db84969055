/*
 * Holds the shared model reference and the static helpers each page uses to build groups, labels
 * and buttons and to show a checked state.
 */
#include "config/OptionPage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

namespace glimmer {

OptionPage::OptionPage(const char* name, OptionsModel& model, QWidget* parent)
    : QWidget(parent), Model(model) {
    setObjectName(QLatin1String(name));
}

QGroupBox* OptionPage::Group(QWidget* parent, const char* name, const QString& title,
                             QRect geometry) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

QLabel* OptionPage::Caption(QWidget* parent, const QString& text, QPoint place) {
    auto* label = new QLabel(text, parent);
    label->move(place);
    // Sizing after the move makes the label's width follow its text in the parent's font, which
    // callers use to place the next control.
    label->adjustSize();
    return label;
}

void OptionPage::ShowChecked(QAbstractButton* button, bool checked) {
    // Blocked so the page's toggled handlers don't run and rewrite the model while it is being
    // shown.
    const QSignalBlocker block(button);
    // Radio buttons are unchecked from code too, which an exclusive group refuses.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

}  // namespace glimmer
