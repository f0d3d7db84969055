// The saver's effects: every effect of the transition engine as a row with its number and name,
// checked when the saver plays it, and beside the rows a small box where the engine itself plays
// the effect of the row under the pointer, or else of the selected row, again and again while it
// stays there. The box is the configuration dialog's effect preview, so what the maker sees is
// what the runtime draws.
#pragma once

#include <QJsonValue>
#include <QWidget>

class QListWidget;
class QTimer;

namespace glimmer {
class EffectPreview;
}

namespace glimmer::studio {

class EffectList : public QWidget {
    Q_OBJECT

public:
    explicit EffectList(QWidget* parent = nullptr);

    // The manifest's "Effect" value: left out or "all" checks every row, an array its numbers.
    void SetChosen(const QJsonValue& value);
    // "all" when every row is checked, else the checked numbers in order.
    QJsonValue Chosen() const;
    // The effect of the selected row (1 to 116); 0 when none is selected.
    int CurrentEffect() const;
    // The effect the box plays: the row under the pointer, else the selected one; 0 for none.
    int ShownEffect() const;
    EffectPreview& Player() { return *Box; }

signals:
    // The user checked or cleared a row.
    void ChosenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Hover(int effect);
    // Plays the shown effect again once the last showing has ended.
    void Replay();

    QListWidget* Rows = nullptr;
    EffectPreview* Box = nullptr;
    QTimer* Again = nullptr;
    int Hovered = 0;
    int Played = 0;  // the effect the box was last asked to play
    bool Started = false;
};

}  // namespace glimmer::studio
