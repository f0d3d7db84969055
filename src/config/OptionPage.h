// A tab page of the options panel, and the designed pieces the pages are built from.
//
// Each page builds its own controls, shows the options model in them, and writes a user's change
// back into the model, where the model applies its rule between the controls (radio groups and
// their tags, the exit boxes' at-least-one rule); the page then shows what the model decided.
// The panel composes the pages and never reaches into their controls.
//
// Everything runs on the GUI thread. A page does not own the model; the main window does, and it
// outlives the panel and its pages.
#pragma once

#include <QRect>
#include <QWidget>

#include "config/OptionsModel.h"

class QAbstractButton;
class QGroupBox;
class QLabel;

namespace glimmer {

class OptionPage : public QWidget {
public:
    // Shows the model in the page's controls without raising their handlers.
    virtual void ShowModel() = 0;

protected:
    // name: the page's designed name. The parent must already carry the dialog's font: the
    // captions size themselves to their text as they are built.
    OptionPage(const char* name, OptionsModel& model, QWidget* parent);

    static constexpr int LineHeight = 17;  // check boxes, radio buttons and labels
    static constexpr int GroupWidth = 375;

    static QGroupBox* Group(QWidget* parent, const char* name, const QString& title,
                            QRect geometry);

    // A check box or radio button on one line of a group, 16 pixels from its left edge.
    template <typename Button>
    static Button* Choice(QWidget* parent, const char* name, const QString& caption, int top,
                          int width = 340) {
        auto* button = new Button(caption, parent);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(16, top, width, LineHeight);
        return button;
    }

    // A label as wide as its text.
    static QLabel* Caption(QWidget* parent, const QString& text, QPoint place);

    // Checks or unchecks a button without raising its handlers.
    static void ShowChecked(QAbstractButton* button, bool checked);

    OptionsModel& Model;
};

}  // namespace glimmer
