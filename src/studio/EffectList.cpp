/*
 * Shows every entry of EffectTable as a checkable row that carries its effect number in
 * Qt::UserRole, next to an EffectPreview box that plays one effect. Hovered is set from the row
 * under the pointer (itemEntered) and cleared when the pointer leaves the viewport, and it takes
 * precedence over the selected row in ShownEffect. While the widget is visible a repeating timer
 * calls Replay, which asks the box to play again only when the shown effect has changed or its
 * transition has stopped running. SetChosen and Chosen translate between the check states and the
 * manifest's "Effect" value.
 */
#include "studio/EffectList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "config/EffectPreview.h"
#include "transitions/EffectRegistry.h"

namespace glimmer::studio {

namespace {

// The pause between two showings of the same effect, so that its end can be seen.
constexpr int ReplayInterval = 1200;  // ms

}  // namespace

EffectList::EffectList(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Rows = new QListWidget(this);
    setFocusProxy(Rows);
    Rows->setObjectName(QStringLiteral("Effects"));
    // Without mouse tracking itemEntered fires only while a button is held, so hovering would not
    // change the preview.
    Rows->setMouseTracking(true);
    // Leave events go to the viewport, not to the list, so the filter sits there in order to clear
    // Hovered when the pointer goes.
    Rows->viewport()->installEventFilter(this);
    for (const EffectInfo& effect : EffectTable) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1  %2")
                .arg(effect.Number)
                .arg(QString::fromLatin1(effect.Name.data(),
                                         static_cast<qsizetype>(effect.Name.size()))),
            Rows);
        // Every lookup reads the effect number from here, never from the row's text or index.
        item->setData(Qt::UserRole, effect.Number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(Rows, 1);
    // The box gets a function rather than a number, so whenever it asks it reads the hovered or
    // selected effect as it is at that moment.
    Box = new EffectPreview([this] { return ShownEffect(); }, this);
    // Pins the box at the size it starts with, so the layout cannot stretch the preview.
    Box->setFixedSize(Box->size());
    auto* side = new QVBoxLayout;
    side->addWidget(Box);
    side->addStretch(1);
    layout->addLayout(side);
    Again = new QTimer(this);
    Again->setInterval(ReplayInterval);
    connect(Again, &QTimer::timeout, this, &EffectList::Replay);
    // itemChanged fires for check changes; SetChosen blocks the list's signals, so only the user's
    // clicks reach ChosenChanged.
    connect(Rows, &QListWidget::itemChanged, this, [this] { emit ChosenChanged(); });
    connect(Rows, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { Hover(item->data(Qt::UserRole).toInt()); });
    // A hovered row wins over the selection, so moving the selection while hovering leaves the
    // preview alone.
    connect(Rows, &QListWidget::currentRowChanged, this, [this] {
        if (Hovered == 0) {
            Replay();
        }
    });
}

bool EffectList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Rows->viewport() && event->type() == QEvent::Leave) {
        Hover(0);
    }
    return QWidget::eventFilter(watched, event);
}

void EffectList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Start runs on the first show only; every later show just resumes the paused box.
    if (!Started) {
        Started = true;
        Box->Start();
    }
    Box->Resume();
    Again->start();
}

void EffectList::hideEvent(QHideEvent* event) {
    Again->stop();
    Box->Pause();
    QWidget::hideEvent(event);
}

void EffectList::Hover(int effect) {
    // itemEntered can repeat for the same row; returning here keeps the showing that is already
    // under way.
    if (effect == Hovered) {
        return;
    }
    Hovered = effect;
    Replay();
}

void EffectList::Replay() {
    const int effect = ShownEffect();
    if (effect == 0) {
        return;
    }
    // Another effect cuts the one playing short; the same one waits for its showing to end.
    if (effect != Played || !Box->CurrentTransition.Running()) {
        Played = effect;
        Box->Request();
    }
}

void EffectList::SetChosen(const QJsonValue& value) {
    const QSignalBlocker blocker(Rows);
    // A left-out key or "all" checks everything; any other non-array value yields an empty array
    // from toArray, so every row is cleared. For example, [3, 7] checks rows 3 and 7 only.
    const bool all = value.isUndefined() || value.toString() == QLatin1String("all");
    const QJsonArray chosen = value.toArray();
    for (int i = 0; i < Rows->count(); ++i) {
        QListWidgetItem* item = Rows->item(i);
        const bool on = all || chosen.contains(item->data(Qt::UserRole).toInt());
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

QJsonValue EffectList::Chosen() const {
    QJsonArray chosen;
    for (int i = 0; i < Rows->count(); ++i) {
        if (Rows->item(i)->checkState() == Qt::Checked) {
            chosen.append(Rows->item(i)->data(Qt::UserRole).toInt());
        }
    }
    // With every row checked this returns "all", with none an empty array; so SetChosen given an
    // array of every number gives "all" back.
    return chosen.size() == Rows->count() ? QJsonValue(QStringLiteral("all")) : QJsonValue(chosen);
}

int EffectList::CurrentEffect() const {
    const QListWidgetItem* item = Rows->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

int EffectList::ShownEffect() const {
    return Hovered != 0 ? Hovered : CurrentEffect();
}

}  // namespace glimmer::studio
