// The inspector: the fields of the selected items (one or many at once; a field the selection
// does not share shows empty and is set on all of them when edited) and of the whole saver.
// Each edit is one undo step of the project; editing a text commits on Return or on leaving it.
#pragma once

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "studio/SoundList.h"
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
    // makePlayer makes the player the sound list plays through (none: it plays nothing).
    explicit Inspector(Project& project, QWidget* parent = nullptr,
                       MediaPlayerMaker makePlayer = {});

    // The items the item fields apply to.
    void SetSelection(std::vector<int> rows);
    // The effect highlighted in the effects list (1 to 116); 0 when none is.
    int CurrentEffect() const;
    // Commits what is typed in the field being edited, as leaving it would: called before the
    // project is saved, built, played or closed, which a key can do without leaving the field.
    void CommitPendingEdit();

private:
    QWidget* ItemFields();
    QWidget* SaverFields();
    QWidget* SoundsBox(MediaPlayerMaker makePlayer);
    QWidget* EffectsList();
    QLineEdit* TextEdit(Section section, const QString& key);
    QSpinBox* NumberEdit(Section section, const QString& key, int low, int high,
                         const QString& special = {});
    QCheckBox* FlagEdit(Section section, const QString& key, const QString& label);
    // A field whose numbers mean one choice each: labels[i] for low + i.
    QComboBox* ChoiceEdit(Section section, const QString& key, int low, const QStringList& labels);
    // A colour field ("#RRGGBB"), chosen in the colour dialog.
    QPushButton* ColorEdit(Section section, const QString& key);
    // A field that is a sum of bits: one check box per bit, each set or cleared on every item of
    // the selection without touching the other bits; a box is partly checked when they differ.
    QWidget* BitsEdit(Section section, const QString& key,
                      const std::vector<std::pair<int, QString>>& bits);
    // The background picture: its file, chosen or cleared, and the swatch of the background.
    QWidget* BackgroundPictureEdit();
    // The effect speed, with the time a transition takes at it on this screen.
    QWidget* SpeedEdit();
    QJsonValue Shared(Section section, const QString& key) const;
    void Refresh();
    void CommitEffects();
    std::vector<int> Targets(Section section) const;

    Project& Owner;
    std::vector<int> Rows;
    std::vector<std::function<void()>> Refreshers;
    // The text and number fields, each with what commits its edit.
    std::vector<std::pair<QWidget*, std::function<void()>>> Commits;
    EffectList* Effects = nullptr;
    QWidget* ItemBox = nullptr;
};

}  // namespace glimmer::studio
