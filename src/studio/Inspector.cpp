/*
 * Builds the property panel out of four parts: a group for the selected items, a group for
 * saver-wide settings, the sound list and the effect list. Each field maker creates a widget,
 * connects its edit signal to a commit that writes through Owner.SetField with an undo text, and
 * adds a refresher to Refreshers that reads the value back from Owner. Refresh runs every
 * refresher when the project reports a field or entry change, or when the selection changes.
 * Targets gives the records a field edits: the selected rows for Section::Items, else just -1.
 * Over several items with differing values, text and number fields show "(differs)" and write
 * nothing until the user types.
 */
#include "studio/Inspector.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/FrameDelay.h"
#include "package/RecordFields.h"
#include "studio/BackgroundSwatch.h"
#include "studio/EffectList.h"
#include "transitions/EffectRegistry.h"
#include "transitions/TransitionEngine.h"

namespace glimmer::studio {

Inspector::Inspector(Project& project, QWidget* parent, MediaPlayerMaker makePlayer)
    : QWidget(parent), Owner(project) {
    auto* layout = new QVBoxLayout(this);
    // ItemBox must be assigned before SetSelection and Refresh, both of which enable or disable
    // it.
    ItemBox = ItemFields();
    layout->addWidget(ItemBox);
    layout->addWidget(SaverFields());
    layout->addWidget(SoundsBox(std::move(makePlayer)));
    // The stretch factor of 1 gives the effect list all the height left over.
    layout->addWidget(EffectsList(), 1);
    // A field reached by its Alt key may lie outside the scrolled part: bring it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || !isAncestorOf(now)) {
            return;
        }
        // Climbs from this widget's parent to the nearest enclosing scroll area, if there is one.
        for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
                scroll->ensureWidgetVisible(now);
                return;
            }
        }
    });
    connect(&Owner, &Project::FieldChanged, this, [this] { Refresh(); });
    connect(&Owner, &Project::EntriesChanged, this, [this] { Refresh(); });
    // Runs at the end, once every refresher is registered, so the fields are filled from the
    // project with no item selected.
    SetSelection({});
}

std::vector<int> Inspector::Targets(Section section) const {
    // Sections other than Items have a single record, addressed as row -1.
    return section == Section::Items ? Rows : std::vector<int>{-1};
}

QLineEdit* Inspector::TextEdit(Section section, const QString& key) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(key);
    const auto commit = [this, edit, section, key] {
        // Left empty over a mixed selection: nothing was typed, nothing changes.
        if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
            return;
        }
        // Only the items whose text differs: leaving an unset field empty writes nothing.
        std::vector<int> changed;
        for (const int target : Targets(section)) {
            if (Owner.Field(section, target, key).toString() != edit->text()) {
                changed.push_back(target);
            }
        }
        if (!changed.empty()) {
            // One undo step that covers only the differing items: with captions "a", "b", "a" and
            // "a" typed, only the second item is written.
            Owner.SetField(section, changed, key, edit->text(), tr("Edit %1").arg(key));
        }
    };
    connect(edit, &QLineEdit::editingFinished, this, commit);
    // Registered so CommitPendingEdit can write this field while it still has focus.
    Commits.emplace_back(edit, commit);
    Refreshers.push_back([this, edit, section, key] {
        const QSignalBlocker blocker(edit);
        const std::vector<int> targets = Targets(section);
        QString shared;
        bool mixed = false;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const QString value = Owner.Field(section, targets[i], key).toString();
            if (i == 0) {
                shared = value;
            } else if (value != shared) {
                mixed = true;
            }
        }
        edit->setPlaceholderText(mixed ? tr("(differs)") : QString());
        // While the user is typing, a refresh that would leave the same text untouched does not
        // reset the edit's text and cursor.
        if (!edit->hasFocus() || edit->text() != (mixed ? QString() : shared)) {
            edit->setText(mixed ? QString() : shared);
        }
    });
    return edit;
}

QSpinBox* Inspector::NumberEdit(Section section, const QString& key, int low, int high,
                                const QString& special) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(key);
    spin->setRange(low, high);
    spin->setSpecialValueText(special);
    // Over a selection whose values differ the field shows none until one is typed or stepped to.
    const auto untouched = std::make_shared<bool>(false);
    const auto commit = [this, spin, section, key, untouched] {
        // The values differ and the user has not touched the field, so leaving it writes nothing.
        if (*untouched) {
            return;
        }
        const QJsonValue value(spin->value());
        std::vector<int> changed;
        for (const int target : Targets(section)) {
            // Compared through FieldOrDefault, the same reading the refresher shows, so the commit
            // and the display agree on what counts as unchanged.
            if (Owner.FieldOrDefault(section, target, key) != value) {
                changed.push_back(target);
            }
        }
        if (!changed.empty()) {
            Owner.SetField(section, changed, key, value, tr("Edit %1").arg(key));
        }
    };
    connect(spin, &QSpinBox::editingFinished, this, commit);
    // Any change the user types or steps ends the untouched state; the refresher's own setValue
    // runs under a signal blocker, so it does not clear the flag.
    connect(spin, &QSpinBox::valueChanged, this, [untouched] { *untouched = false; });
    if (auto* text = spin->findChild<QLineEdit*>()) {
        connect(text, &QLineEdit::textEdited, this, [untouched] { *untouched = false; });
    }
    Commits.emplace_back(spin, commit);
    Refreshers.push_back([this, spin, section, key, untouched] {
        const QSignalBlocker blocker(spin);
        const std::vector<int> targets = Targets(section);
        // targets is never empty here, because Refresh puts -1 in place of an empty selection
        // before the refreshers run.
        const QJsonValue first = Owner.FieldOrDefault(section, targets.front(), key);
        const bool mixed = std::any_of(targets.begin(), targets.end(), [&](int target) {
            return Owner.FieldOrDefault(section, target, key) != first;
        });
        spin->setValue(first.toInt());
        *untouched = mixed;
        if (auto* text = spin->findChild<QLineEdit*>()) {
            text->setPlaceholderText(mixed ? tr("(differs)") : QString());
        }
        if (mixed) {
            // Cleared after setValue so the box shows only the placeholder: with ItemSeconds 5 and
            // 8 it holds 5 internally, displays blank, and leaving it without typing writes
            // nothing.
            spin->clear();
        }
    });
    return spin;
}

QCheckBox* Inspector::FlagEdit(Section section, const QString& key, const QString& label) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(key);
    connect(box, &QCheckBox::toggled, this, [this, section, key](bool on) {
        // The header's flags are written true or false, an item's as 0 or 1, as init and the
        // field tables have them.
        const QJsonValue value =
            section == Section::Header ? QJsonValue(on) : QJsonValue(on ? 1 : 0);
        // The Items targets are empty when no item is selected, and then nothing is written.
        if (!Targets(section).empty()) {
            Owner.SetField(section, Targets(section), key, value, tr("Edit %1").arg(key));
        }
    });
    Refreshers.push_back([this, box, section, key] {
        const QSignalBlocker blocker(box);
        // Shared reads only the first target, so a mixed selection shows the first item's state.
        const QJsonValue value = Shared(section, key);
        // Either stored form is accepted: a bool, or a number where anything non-zero means
        // checked.
        box->setChecked(value.isBool() ? value.toBool() : value.toInt() != 0);
    });
    return box;
}

QJsonValue Inspector::Shared(Section section, const QString& key) const {
    const std::vector<int> targets = Targets(section);
    return Owner.FieldOrDefault(section, targets.empty() ? -1 : targets.front(), key);
}

QComboBox* Inspector::ChoiceEdit(Section section, const QString& key, int low,
                                 const QStringList& labels) {
    auto* box = new QComboBox(this);
    box->setObjectName(key);
    box->addItems(labels);
    // activated fires only for a user's choice, not for the refresher's setCurrentIndex. The
    // stored value is low plus the index: for ItemStretch, where low is -1, index 0 writes -1 and
    // index 2 writes 1.
    connect(box, &QComboBox::activated, this, [this, section, key, low](int index) {
        if (!Targets(section).empty()) {
            Owner.SetField(section, Targets(section), key, low + index, tr("Edit %1").arg(key));
        }
    });
    Refreshers.push_back([this, box, section, key, low] {
        const QSignalBlocker blocker(box);
        // The reverse of the mapping above: a stored 1 with low -1 selects index 2.
        box->setCurrentIndex(Shared(section, key).toInt() - low);
    });
    return box;
}

QPushButton* Inspector::ColorEdit(Section section, const QString& key) {
    auto* button = new QPushButton(this);
    button->setObjectName(key);
    connect(button, &QPushButton::clicked, this, [this, button, section, key] {
        // The dialog opens at the colour of the button's text, which the refresher sets as
        // "#RRGGBB".
        auto* dialog = new QColorDialog(QColor(button->text()), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, this,
                [this, section, key](const QColor& colour) {
                    if (!Targets(section).empty()) {
                        Owner.SetField(section, Targets(section), key, colour.name().toUpper(),
                                       tr("Edit %1").arg(key));
                    }
                });
        dialog->open();
    });
    Refreshers.push_back([this, button, section, key] {
        const QJsonValue value = Shared(section, key);
        // Stored colours are numbers with red lowest; the manifest writes them "#RRGGBB".
        QColor colour;
        if (value.isString()) {
            colour = QColor(value.toString());
        } else {
            const int number = value.toInt();
            // For example, the number 255 gives red 255, green 0 and blue 0, which is shown as
            // "#FF0000".
            colour = QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
        }
        button->setText(colour.name().toUpper());
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, colour);
        button->setPalette(palette);
    });
    return button;
}

QWidget* Inspector::BitsEdit(Section section, const QString& key,
                             const std::vector<std::pair<int, QString>>& bits) {
    auto* field = new QWidget(this);
    field->setObjectName(key);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [bit, label] : bits) {
        auto* box = new QCheckBox(label, field);
        box->setObjectName(key + QString::number(bit));
        layout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, section, key, bit](bool on) {
            // The macro turns the writes, one per item and each with an empty undo text, into a
            // single undo step. Every item keeps its other bits: styles 2 and 6 both become 6 when
            // Italic (4) is turned on.
            Owner.Undo().beginMacro(tr("Edit %1").arg(key));
            for (const int target : Targets(section)) {
                const int value = Owner.FieldOrDefault(section, target, key).toInt();
                Owner.SetField(section, {target}, key, on ? value | bit : value & ~bit, {});
            }
            Owner.Undo().endMacro();
        });
        Refreshers.push_back([this, box, section, key, bit] {
            const QSignalBlocker blocker(box);
            int set = 0;
            const std::vector<int> targets = Targets(section);
            for (const int target : targets) {
                set += (Owner.FieldOrDefault(section, target, key).toInt() & bit) != 0 ? 1 : 0;
            }
            // With three targets and the bit set in one of them, set is 1, so the box is mixed and
            // shows partly checked.
            const bool mixed = set > 0 && set < static_cast<int>(targets.size());
            // Partly checked only while they differ: a click then sets the bit on all of them.
            box->setTristate(mixed);
            box->setCheckState(mixed     ? Qt::PartiallyChecked
                               : set > 0 ? Qt::Checked
                                         : Qt::Unchecked);
        });
    }
    layout->addStretch(1);
    return field;
}

QWidget* Inspector::BackgroundPictureEdit() {
    const QString key = QStringLiteral("background");
    auto* field = new QWidget(this);
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new BackgroundSwatch(Owner, field);
    auto* name = new QLabel(field);
    name->setObjectName(QStringLiteral("BackgroundFile"));
    name->setWordWrap(true);
    auto* choose = new QPushButton(tr("C&hoose…"), field);
    choose->setObjectName(QStringLiteral("ChooseBackground"));
    auto* clear = new QPushButton(tr("No picture"), field);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(choose);
    buttons->addWidget(clear);
    layout->addWidget(swatch);
    layout->addWidget(name);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, [this, key] {
        // The file dialog opens in the project's folder.
        auto* dialog = new QFileDialog(this, tr("Background Picture"), Owner.Folder());
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this, key](const QString& file) {
            // The picture is stored under the name RelativeName gives for the chosen file.
            Owner.SetField(Section::Top, {-1}, key, Owner.RelativeName(file),
                           tr("Choose the background picture"));
        });
        dialog->open();
    });
    connect(clear, &QPushButton::clicked, this, [this, key] {
        // Passes Undefined; the refresher's toString reads that as an empty name and disables this
        // button.
        Owner.SetField(Section::Top, {-1}, key, QJsonValue(QJsonValue::Undefined),
                       tr("Remove the background picture"));
    });
    Refreshers.push_back([this, swatch, name, clear, key] {
        const QString file = Owner.Field(Section::Top, -1, key).toString();
        clear->setEnabled(!file.isEmpty());
        if (file.isEmpty()) {
            name->setText(tr("No picture: the colours alone."));
        } else if (!swatch->PictureError().isEmpty()) {
            name->setText(tr("%1 cannot be shown: %2").arg(file, swatch->PictureError()));
        } else {
            name->setText(file);
        }
    });
    return field;
}

QWidget* Inspector::SpeedEdit() {
    const QString key = QStringLiteral("EffectSpeed");
    auto* field = new QWidget(this);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    QSpinBox* speed = NumberEdit(Section::Header, key, 1, 10);
    auto* duration = new QLabel(field);
    duration->setObjectName(QStringLiteral("TransitionSeconds"));
    layout->addWidget(speed);
    layout->addWidget(duration, 1);
    field->setFocusProxy(speed);
    const auto show = [this, duration, key](int value) {
        // The runtime's own rule: the steps follow the speed and the window's width, and each
        // step is a frame of at least the slideshow's frame delay.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // When there is no primary screen, a width of 1920 is assumed.
        const int width = screen != nullptr ? screen->geometry().width() : 1920;
        // Steps times the frame delay, in seconds: for instance 50 steps at a 20 ms delay gives 50
        // × 20 / 1000 = 1.00 s.
        const double seconds = StepsForSpeed(value, width) * SlideshowFrameDelayMs / 1000.0;
        duration->setText(tr("%1 s a transition on this screen").arg(seconds, 0, 'f', 2));
        duration->setToolTip(tr("At least this long on a screen %1 pixels wide; effects whose "
                                "pieces start one after another take longer.")
                                 .arg(width));
    };
    // Updates the label live as the user steps the speed.
    connect(speed, &QSpinBox::valueChanged, this, show);
    // The speed field's own refresher was registered earlier inside NumberEdit, so this one reads
    // the already refreshed value; that setValue ran under a signal blocker and did not update the
    // label.
    Refreshers.push_back([speed, show] { show(speed->value()); });
    return field;
}

QWidget* Inspector::ItemFields() {
    auto* box = new QGroupBox(tr("Selected items"), this);
    auto* form = new QFormLayout(box);
    // Links each label to its field, so the label's Alt key focuses that field.
    auto row = [&](const QString& label, QWidget* field) {
        auto* name = new QLabel(label, box);
        name->setBuddy(field);
        form->addRow(name, field);
    };
    row(tr("&Caption"), TextEdit(Section::Items, QStringLiteral("Caption")));
    row(tr("Caption si&ze"), NumberEdit(Section::Items, QStringLiteral("CaptionSize"), 1, 1000));
    row(tr("Caption &font"), TextEdit(Section::Items, QStringLiteral("CaptionFont")));
    row(tr("Caption colour"), ColorEdit(Section::Items, QStringLiteral("CaptionColor")));
    // The bits are listed in display order, not in bit order.
    row(tr("Caption style"),
        BitsEdit(
            Section::Items, QStringLiteral("CaptionStyle"),
            {{2, tr("Bold")}, {4, tr("Italic")}, {1, tr("Underlined")}, {8, tr("Struck out")}}));
    row(tr("Caption place"),
        ChoiceEdit(Section::Items, QStringLiteral("CaptionPosition"), 0,
                   {tr("top left"), tr("top right"), tr("top centre"), tr("bottom left"),
                    tr("bottom right"), tr("bottom centre"), tr("middle")}));
    row(tr("Caption margin"),
        NumberEdit(Section::Items, QStringLiteral("CaptionMargin"), 0, 10000));
    form->addRow(FlagEdit(Section::Items, QStringLiteral("CaptionTransparent"),
                          tr("Caption straight on the picture (else in a box)")));
    row(tr("Box colour"), ColorEdit(Section::Items, QStringLiteral("CaptionBoxColor")));
    form->addRow(FlagEdit(Section::Items, QStringLiteral("CaptionShadow"), tr("Caption shadow")));
    // At the minimum value of 0 the box shows "as the saver" in place of the number.
    row(tr("&Display seconds"), NumberEdit(Section::Items, QStringLiteral("ItemSeconds"), 0,
                                           MaxDisplaySeconds, tr("as the saver")));
    // Here low is -1, so the first choice, "as the saver", stores -1.
    row(tr("Size"), ChoiceEdit(Section::Items, QStringLiteral("ItemStretch"), -1,
                               {tr("as the saver"), tr("fitted"), tr("stretched"), tr("own size"),
                                tr("own size, random place"), tr("fitted when too large"),
                                tr("fitted when too large, random place")}));
    // The minimum of -1 is shown as "none".
    row(tr("Mask"), NumberEdit(Section::Items, QStringLiteral("MaskIndex"), -1, 9999, tr("none")));
    row(tr("Look"), ChoiceEdit(Section::Items, QStringLiteral("ItemEffect"), 0,
                               {tr("as it is"), tr("mirrored"), tr("grey")}));
    return box;
}

QWidget* Inspector::SaverFields() {
    auto* box = new QGroupBox(tr("Screen saver"), this);
    auto* form = new QFormLayout(box);
    auto row = [&](const QString& label, QWidget* field) {
        auto* name = new QLabel(label, box);
        // A label's Alt key focuses only a buddy that takes focus itself, so a field made of
        // several widgets names the one that does.
        name->setBuddy(field->focusProxy() != nullptr ? field->focusProxy() : field);
        form->addRow(name, field);
    };
    row(tr("&Title"), TextEdit(Section::Texts, QStringLiteral("Title")));
    row(tr("&About text"), TextEdit(Section::Texts, QStringLiteral("AboutText")));
    row(tr("&Web site"), TextEdit(Section::Texts, QStringLiteral("Website")));
    row(tr("Seconds per &item"),
        NumberEdit(Section::Header, QStringLiteral("Seconds"), 1, MaxDisplaySeconds));
    row(tr("Effect &speed"), SpeedEdit());
    row(tr("Order"), ChoiceEdit(Section::Header, QStringLiteral("DisplayOrder"), 0,
                                {tr("as listed"), tr("random"), tr("mixed, each once a round")}));
    row(tr("Size"),
        ChoiceEdit(Section::Header, QStringLiteral("Stretch"), 0,
                   {tr("fitted"), tr("stretched"), tr("own size"), tr("own size, random place"),
                    tr("fitted when too large"), tr("fitted when too large, random place")}));
    row(tr("Background"), ColorEdit(Section::Header, QStringLiteral("BackColor1")));
    row(tr("Second colour"), ColorEdit(Section::Header, QStringLiteral("BackColor2")));
    // 0 is shown as "plain".
    row(tr("Gradient"),
        NumberEdit(Section::Header, QStringLiteral("GradientKind"), 0, 8, tr("plain")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("RandomColors"),
                          tr("Random colours at every start")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("RandomGradient"),
                          tr("Random gradient at every start")));
    row(tr("Picture"), BackgroundPictureEdit());
    row(tr("Picture &mode"),
        ChoiceEdit(Section::Header, QStringLiteral("BackPictureMode"), 0,
                   {tr("tiled"), tr("fitted to the screen"), tr("centred (fitted when larger)")}));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("RenewBackground"),
                          tr("New background before every item")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("IntroFirstItem"),
                          tr("First item only once, first")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("DesktopStart"),
                          tr("Start from a picture of the desktop")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("Loop"), tr("&Loop the sounds")));
    form->addRow(
        FlagEdit(Section::Header, QStringLiteral("ShuffleMelody"), tr("Sounds in random order")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("PlayOneRandom"),
                          tr("Only one sound, chosen at random")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("Mute"), tr("Silent")));
    form->addRow(
        FlagEdit(Section::Header, QStringLiteral("ExitMouseMove"), tr("A mouse move ends it")));
    form->addRow(
        FlagEdit(Section::Header, QStringLiteral("ExitMouseButton"), tr("A mouse click ends it")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("ExitKeyboard"), tr("Any key ends it")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("ExitESC"),
                          tr("The Esc key ends it (even when other keys do not)")));
    form->addRow(new QLabel(tr("Hide these pages of the user's settings:"), box));
    // Each tab flag is a header field named by its key, with its own checkbox.
    for (const auto& [key, label] : std::initializer_list<std::pair<const char*, QString>>{
             {"HideGeneralTab", tr("General")},
             {"HidePositionTab", tr("Position")},
             {"HideEffectsTab", tr("Effects")},
             {"HideSoundTab", tr("Sound")},
             {"HideBehaviorTab", tr("Behaviour")}}) {
        form->addRow(FlagEdit(Section::Header, QString::fromLatin1(key), label));
    }
    return box;
}

QWidget* Inspector::SoundsBox(MediaPlayerMaker makePlayer) {
    auto* box = new QGroupBox(tr("Sounds"), this);
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(tr("Pla&ylist, in the order it plays:"), box);
    auto* list = new SoundList(Owner, std::move(makePlayer), box);
    // The label's Alt key focuses the playlist itself, not the surrounding widget.
    label->setBuddy(list->List());
    layout->addWidget(label);
    layout->addWidget(list);
    return box;
}

QWidget* Inspector::EffectsList() {
    auto* box = new QGroupBox(tr("Effects"), this);
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(tr("Pic&k the effects that may change one item into the next:"), box);
    Effects = new EffectList(box);
    // The focus proxy is the effect rows, so the label's Alt key lands on the list.
    label->setBuddy(Effects->focusProxy());
    layout->addWidget(label);
    layout->addWidget(Effects);
    // Each check or uncheck writes the whole "Effect" value as one undo step.
    connect(Effects, &EffectList::ChosenChanged, this, [this] { CommitEffects(); });
    Refreshers.push_back(
        [this] { Effects->SetChosen(Owner.Field(Section::Texts, -1, QStringLiteral("Effect"))); });
    return box;
}

int Inspector::CurrentEffect() const {
    return Effects->CurrentEffect();
}

void Inspector::CommitPendingEdit() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return;
    }
    // A spin box takes focus through its inner line edit, so the ancestor test also catches the
    // widget that holds focus.
    for (const auto& [widget, commit] : Commits) {
        if (widget == focus || widget->isAncestorOf(focus)) {
            commit();
        }
    }
}

void Inspector::CommitEffects() {
    Owner.SetField(Section::Texts, {-1}, QStringLiteral("Effect"), Effects->Chosen(),
                   tr("Choose effects"));
}

void Inspector::SetSelection(std::vector<int> rows) {
    Rows = std::move(rows);
    ItemBox->setEnabled(!Rows.empty());
    Refresh();
}

void Inspector::Refresh() {
    // Rows past the list's end (after a removal) are dropped.
    std::erase_if(Rows, [&](int row) { return row >= Owner.Count(Section::Items); });
    if (Rows.empty()) {
        ItemBox->setEnabled(false);
    }
    // The real selection is restored after the refreshers run, so an edit made while no item is
    // selected still finds Targets empty and writes nothing.
    const std::vector<int> saved = Rows;
    if (Rows.empty()) {
        Rows = {-1};  // shows the fields empty
    }
    for (const auto& refresh : Refreshers) {
        refresh();
    }
    Rows = saved;
}

}  // namespace glimmer::studio
