#include "studio/Inspector.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "glimmer-pack/FieldValues.h"
#include "glimmer-pack/Manifest.h"
#include "package/RecordFields.h"
#include "transitions/EffectRegistry.h"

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
        Owner.SetField(section, Targets(section), key, on, tr("Edit %1").arg(key));
    });
    Refreshers.push_back([this, box, section, key] {
        const QSignalBlocker blocker(box);
        QJsonValue value = Owner.Field(section, -1, key);
        if (value.isUndefined()) {
            value = DefaultOf(section, key);
        }
        box->setChecked(value.isBool() ? value.toBool() : value.toInt() != 0);
    });
    return box;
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
    row(tr("&Display seconds"), NumberEdit(Section::Items, QStringLiteral("ItemSeconds"), 0,
                                           MaxDisplaySeconds, tr("as the saver")));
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
    form->addRow(FlagEdit(Section::Header, QStringLiteral("Loop"), tr("&Loop the sounds")));
    return box;
}

QWidget* Inspector::EffectsList() {
    auto* box = new QGroupBox(tr("Effects"), this);
    auto* layout = new QVBoxLayout(box);
    Effects = new QListWidget(box);
    Effects->setObjectName(QStringLiteral("Effects"));
    for (const EffectInfo& effect : EffectTable) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1  %2")
                .arg(effect.Number)
                .arg(QString::fromLatin1(effect.Name.data(),
                                         static_cast<qsizetype>(effect.Name.size()))),
            Effects);
        item->setData(Qt::UserRole, effect.Number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(Effects);
    connect(Effects, &QListWidget::itemChanged, this, [this] { CommitEffects(); });
    Refreshers.push_back([this] {
        const QSignalBlocker blocker(Effects);
        const QJsonValue value = Owner.Field(Section::Texts, -1, QStringLiteral("Effect"));
        // Left out or "all": every effect plays.
        const bool all = value.isUndefined() || value.toString() == QLatin1String("all");
        const QJsonArray chosen = value.toArray();
        for (int i = 0; i < Effects->count(); ++i) {
            QListWidgetItem* item = Effects->item(i);
            const bool on = all || chosen.contains(item->data(Qt::UserRole).toInt());
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    });
    return box;
}

int Inspector::CurrentEffect() const {
    const QListWidgetItem* item = Effects->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void Inspector::CommitEffects() {
    QJsonArray chosen;
    for (int i = 0; i < Effects->count(); ++i) {
        if (Effects->item(i)->checkState() == Qt::Checked) {
            chosen.append(Effects->item(i)->data(Qt::UserRole).toInt());
        }
    }
    const QJsonValue value =
        chosen.size() == Effects->count() ? QJsonValue(QStringLiteral("all")) : QJsonValue(chosen);
    Owner.SetField(Section::Texts, {-1}, QStringLiteral("Effect"), value, tr("Choose effects"));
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
