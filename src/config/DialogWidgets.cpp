/*
 * Implements the click-reporting label, single-line eliding for labels, and a tab control whose
 * bar gives every tab one fixed size.
 */
#include "config/DialogWidgets.h"

#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

namespace glimmer {

namespace {

class FixedTabBar : public QTabBar {
public:
    FixedTabBar(QSize size, QWidget* parent) : QTabBar(parent), TabSize(size) {
        setAttribute(Qt::WA_Hover);
        setExpanding(false);
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(false);
    }

protected:
    // Both size hints return the same fixed size, so no caption can widen or shrink its tab.
    QSize tabSizeHint(int) const override { return TabSize; }
    QSize minimumTabSizeHint(int) const override { return TabSize; }

private:
    QSize TabSize;
};

}  // namespace

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    // Texts come from the package: never interpret them as markup.
    setTextFormat(Qt::PlainText);
}

void ClickLabel::MakeLink() {
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release counts only over the label, so pressing and then dragging off before releasing
    // emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

void SetElidedText(QLabel* label, const QString& text, int maxWidth) {
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth);
    label->setText(shown);
    // The tool tip is cleared when the whole text fits.
    label->setToolTip(shown == text ? QString() : text);
    label->adjustSize();
    // After adjustSize, the width is capped at maxWidth.
    label->resize(std::min(label->width(), maxWidth), label->height());
}

TabControl::TabControl(QSize tabSize, QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FixedTabBar(tabSize, this));
}

}  // namespace glimmer
