#include "studio/Inspector.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "glimmer-pack/FieldValues.h"
#include "glimmer-pack/Manifest.h"
#include "package/RecordFields.h"
#include "studio/EffectList.h"

namespace glimmer::studio {

namespace {

template <typename Record>
std::optional<std::int64_t> NumberOf(const Record& record,
                                     std::span<const NumberField<Record>> fields,
                                     const QString& key) {
    for (const auto& field : fields) {
        if (pack::Key(field.Name) == key) {
            return GetNumber(record, field);
        }
    }
    return std::nullopt;
}

}  // namespace

Inspector::Inspector(Project& project, QWidget* parent) : QWidget(parent), Owner(project) {
    auto* layout = new QVBoxLayout(this);
    ItemBox = ItemFields();
    layout->addWidget(ItemBox);
    layout->addWidget(SaverFields());
    layout->addWidget(EffectsList(), 1);
    connect(&Owner, &Project::FieldChanged, this, [this] { Refresh(); });
    connect(&Owner, &Project::EntriesChanged, this, [this] { Refresh(); });
    SetSelection({});
}

QJsonValue Inspector::DefaultOf(Section section, const QString& key) {
    std::optional<std::int64_t> number;
    if (section == Section::Items) {
        number = NumberOf(pack::DefaultItemRecord(), ItemNumberFields(), key);
    } else if (section == Section::Header) {
        number = NumberOf(DefaultOptionsHeader(), HeaderNumberFields(), key);
    }
    return number ? QJsonValue(static_cast<double>(*number)) : QJsonValue(QString());
}

std::vector<int> Inspector::Targets(Section section) const {
    return section == Section::Items ? Rows : std::vector<int>{-1};
}

QLineEdit* Inspector::TextEdit(Section section, const QString& key) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(key);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, section, key] {
        // Left empty over a mixed selection: nothing was typed, nothing changes.
        if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
            return;
        }
        Owner.SetField(section, Targets(section), key, edit->text(), tr("Edit %1").arg(key));
    });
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
    connect(spin, &QSpinBox::editingFinished, this, [this, spin, section, key] {
        if (Targets(section).empty()) {
            return;
        }
        const QJsonValue current = Owner.Field(section, Targets(section).front(), key);
        const QJsonValue value(spin->value());
        if ((current.isUndefined() ? DefaultOf(section, key) : current) == value) {
            return;
        }
        Owner.SetField(section, Targets(section), key, value, tr("Edit %1").arg(key));
    });
    Refreshers.push_back([this, spin, section, key] {
        const QSignalBlocker blocker(spin);
        const QJsonValue value = Owner.Field(section, Targets(section).front(), key);
        spin->setValue((value.isUndefined() ? DefaultOf(section, key) : value).toInt());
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
        if (!Targets(section).empty()) {
            Owner.SetField(section, Targets(section), key, value, tr("Edit %1").arg(key));
        }
    });
    Refreshers.push_back([this, box, section, key] {
        const QSignalBlocker blocker(box);
        const QJsonValue value = Shared(section, key);
        box->setChecked(value.isBool() ? value.toBool() : value.toInt() != 0);
    });
    return box;
}

QJsonValue Inspector::Shared(Section section, const QString& key) const {
    const std::vector<int> targets = Targets(section);
    const QJsonValue value = Owner.Field(section, targets.empty() ? -1 : targets.front(), key);
    return value.isUndefined() ? DefaultOf(section, key) : value;
}

QComboBox* Inspector::ChoiceEdit(Section section, const QString& key, int low,
                                 const QStringList& labels) {
    auto* box = new QComboBox(this);
    box->setObjectName(key);
    box->addItems(labels);
    connect(box, &QComboBox::activated, this, [this, section, key, low](int index) {
        if (!Targets(section).empty()) {
            Owner.SetField(section, Targets(section), key, low + index, tr("Edit %1").arg(key));
        }
    });
    Refreshers.push_back([this, box, section, key, low] {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(Shared(section, key).toInt() - low);
    });
    return box;
}

QPushButton* Inspector::ColorEdit(Section section, const QString& key) {
    auto* button = new QPushButton(this);
    button->setObjectName(key);
    connect(button, &QPushButton::clicked, this, [this, button, section, key] {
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
            colour = QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
        }
        button->setText(colour.name().toUpper());
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, colour);
        button->setPalette(palette);
    });
    return button;
}

QWidget* Inspector::ItemFields() {
    auto* box = new QGroupBox(tr("Selected items"), this);
    auto* form = new QFormLayout(box);
    auto row = [&](const QString& label, QWidget* field) {
        auto* name = new QLabel(label, box);
        name->setBuddy(field);
        form->addRow(name, field);
    };
    row(tr("&Caption"), TextEdit(Section::Items, QStringLiteral("Caption")));
    row(tr("Caption si&ze"), NumberEdit(Section::Items, QStringLiteral("CaptionSize"), 1, 1000));
    row(tr("Caption &font"), TextEdit(Section::Items, QStringLiteral("CaptionFont")));
    row(tr("Caption colour"), ColorEdit(Section::Items, QStringLiteral("CaptionColor")));
    row(tr("Caption style"), NumberEdit(Section::Items, QStringLiteral("CaptionStyle"), 0, 15));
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
    row(tr("&Display seconds"), NumberEdit(Section::Items, QStringLiteral("ItemSeconds"), 0,
                                           MaxDisplaySeconds, tr("as the saver")));
    row(tr("Size"), ChoiceEdit(Section::Items, QStringLiteral("ItemStretch"), -1,
                               {tr("as the saver"), tr("fitted"), tr("stretched"), tr("own size"),
                                tr("own size, random place"), tr("fitted when too large"),
                                tr("fitted when too large, random place")}));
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
        name->setBuddy(field);
        form->addRow(name, field);
    };
    row(tr("&Title"), TextEdit(Section::Texts, QStringLiteral("Title")));
    row(tr("&About text"), TextEdit(Section::Texts, QStringLiteral("AboutText")));
    row(tr("&Web site"), TextEdit(Section::Texts, QStringLiteral("Website")));
    row(tr("Seconds per &item"),
        NumberEdit(Section::Header, QStringLiteral("Seconds"), 1, MaxDisplaySeconds));
    row(tr("Effect &speed"), NumberEdit(Section::Header, QStringLiteral("EffectSpeed"), 1, 10));
    row(tr("Order"), ChoiceEdit(Section::Header, QStringLiteral("DisplayOrder"), 0,
                                {tr("as listed"), tr("random"), tr("mixed, each once a round")}));
    row(tr("Size"),
        ChoiceEdit(Section::Header, QStringLiteral("Stretch"), 0,
                   {tr("fitted"), tr("stretched"), tr("own size"), tr("own size, random place"),
                    tr("fitted when too large"), tr("fitted when too large, random place")}));
    row(tr("Background"), ColorEdit(Section::Header, QStringLiteral("BackColor1")));
    row(tr("Second colour"), ColorEdit(Section::Header, QStringLiteral("BackColor2")));
    row(tr("Gradient"),
        NumberEdit(Section::Header, QStringLiteral("GradientKind"), 0, 8, tr("plain")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("IntroFirstItem"),
                          tr("First item only once, first")));
    form->addRow(
        FlagEdit(Section::Header, QStringLiteral("ExitMouseMove"), tr("A mouse move ends it")));
    form->addRow(FlagEdit(Section::Header, QStringLiteral("Loop"), tr("&Loop the sounds")));
    return box;
}

QWidget* Inspector::EffectsList() {
    auto* box = new QGroupBox(tr("Effects"), this);
    auto* layout = new QVBoxLayout(box);
    Effects = new EffectList(box);
    layout->addWidget(Effects);
    connect(Effects, &EffectList::ChosenChanged, this, [this] { CommitEffects(); });
    Refreshers.push_back(
        [this] { Effects->SetChosen(Owner.Field(Section::Texts, -1, QStringLiteral("Effect"))); });
    return box;
}

int Inspector::CurrentEffect() const {
    return Effects->CurrentEffect();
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
