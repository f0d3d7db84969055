// Small widgets the dialogs are built from: a label that reports clicks (links, the banner) and a
// tab control whose tabs all have one fixed size.
#pragma once

#include <QLabel>
#include <QTabWidget>

namespace glimmer {

// A label that acts on a left click, released over it.
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

    // Blue, underlined, with the hand cursor.
    void MakeLink();

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Shows text on the label in one line of at most maxWidth pixels, in the label's font: a longer
// text ends in "…" where it would be cut off, and then shows whole as the label's tool tip. The
// label takes the width of what it shows.
void SetElidedText(QLabel* label, const QString& text, int maxWidth);

// A tab control with tabs of tabSize whatever their captions, highlighted under the mouse.
class TabControl : public QTabWidget {
public:
    TabControl(QSize tabSize, QWidget* parent = nullptr);
};

}  // namespace glimmer
