// The options panel's effect preview: a 119 by 95 box that plays the effect chosen in the list
// once, from the picture it shows to the other of two built-in pictures.
//
// Everything runs on the GUI thread. A click in the list only asks for a preview (and asks a
// running one to stop after its current frame); the preview clock starts the asked-for preview
// at its first tick with no transition running, so a preview never starts over another.
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>
#include <vector>

#include "transitions/TransitionEngine.h"

class QTimer;

namespace glimmer {

class ImageControl;

class EffectPreview : public QFrame {
public:
    // selectedEffect gives the effect of the selected list line, or 0 with no line selected.
    EffectPreview(std::function<int()> selectedEffect, QWidget* parent = nullptr);

    // The list was clicked: stop a running preview after its frame, start the new one soon.
    void Request();
    // Shows the second picture and starts the preview clock (FormCreate).
    void Start();
    // The clock runs only while the box is shown.
    void Pause();
    void Resume();

    void tmrPreviewTransTimer();

    ImageControl* ImgPreviewTrans = nullptr;
    QImage ImgPT1;
    QImage ImgPT2;
    QTimer* tmrPreviewTrans = nullptr;
    bool PreviewRequested = false;
    bool PreviewToggle = false;          // false: the next preview ends on ImgPT1, true: on ImgPT2
    TransitionHandle CurrentTransition;  // the last preview started

    // What each finished preview did, oldest first.
    std::vector<TransitionReport> FinishedPreviews;

private:
    // Draws the two pictures for the box's screen when they are not yet drawn for it; true when
    // it drew them.
    bool DrawPictures();

    std::function<int()> SelectedEffect;
    qreal PicturesRatio = 0;
    bool ClockOn = false;
};

}  // namespace glimmer
