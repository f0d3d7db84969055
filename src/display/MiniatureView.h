// A screen in miniature: a widget that shows what an image control off screen shows, scaled
// smoothly to the widget's own size. A preview plays the slideshow at a monitor's size into such
// an image control and shows it here.
//
// The image control is never on screen, so it asks no one to repaint; the view looks at its
// picture at a preview's frame rate instead and repaints only when it has changed. GUI thread
// only; the image control must outlive the view.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace glimmer {

class ImageControl;

class MiniatureView final : public QWidget {
public:
    MiniatureView(const ImageControl& screen, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LookAtScreen();

    const ImageControl& Screen;
    QTimer Sampling;
    qint64 ScaledKey = 0;  // the screen picture's key when Scaled was made
    QImage Scaled;         // the screen picture at the view's size
};

}  // namespace glimmer
