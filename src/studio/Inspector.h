// The inspector: the fields of the selected items (one or many at once; a field the selection
// does not share shows empty and is set on all of them when edited) and of the whole saver.
// Each edit is one undo step of the project; editing a text commits on Return or on leaving it.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "studio/project/Project.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QSpinBox;

namespace glimmer::studio {

class EffectList;

class Inspector : public QWidget {
    Q_OBJECT

public:
    explicit Inspector(Project& project, QWidget* parent = nullptr);

    // The items the item fields apply to.
    void SetSelection(std::vector<int> rows);
    // The effect highlighted in the effects list (1 to 116); 0 when none is.
    int CurrentEffect() const;

private:
    QWidget* ItemFields();
    QWidget* SaverFields();
    QWidget* EffectsList();
    QLineEdit* TextEdit(Section section, const QString& key);
    QSpinBox* NumberEdit(Section section, const QString& key, int low, int high,
                         const QString& special = {});
    QCheckBox* FlagEdit(Section section, const QString& key, const QString& label);
    // A field whose numbers mean one choice each: labels[i] for low + i.
    QComboBox* ChoiceEdit(Section section, const QString& key, int low, const QStringList& labels);
    // A colour field ("#RRGGBB"), chosen in the colour dialog.
    QPushButton* ColorEdit(Section section, const QString& key);
    QJsonValue Shared(Section section, const QString& key) const;
    void Refresh();
    void CommitEffects();
    std::vector<int> Targets(Section section) const;
    // The value the runtime uses for a field left out of the manifest.
    static QJsonValue DefaultOf(Section section, const QString& key);

    Project& Owner;
    std::vector<int> Rows;
    std::vector<std::function<void()>> Refreshers;
    EffectList* Effects = nullptr;
    QWidget* ItemBox = nullptr;
};

}  // namespace glimmer::studio
