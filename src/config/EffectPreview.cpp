#include "config/EffectPreview.h"

#include <QPointer>
#include <QTimer>

#include "config/BuiltInPictures.h"
#include "display/ImageControl.h"

namespace glimmer {

namespace {

constexpr int PreviewInterval = 200;  // ms between the preview clock's ticks
constexpr int PreviewFrameDelay = 10;
constexpr int PreviewSteps = 32;  // the speed setting does not apply to the preview

}  // namespace

EffectPreview::EffectPreview(std::function<int()> selectedEffect, QWidget* parent)
    : QFrame(parent), SelectedEffect(std::move(selectedEffect)) {
    setObjectName(QStringLiteral("Panel3"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    resize(PreviewPictureSize + QSize(2, 2));
    ImgPreviewTrans = new ImageControl(this);
    ImgPreviewTrans->setObjectName(QStringLiteral("ImgPreviewTrans"));
    ImgPreviewTrans->setGeometry(QRect(QPoint(1, 1), PreviewPictureSize));
    tmrPreviewTrans = new QTimer(this);
    tmrPreviewTrans->setObjectName(QStringLiteral("tmrPreviewTrans"));
    tmrPreviewTrans->setInterval(PreviewInterval);
    connect(tmrPreviewTrans, &QTimer::timeout, this, [this] { tmrPreviewTransTimer(); });
}

void EffectPreview::Request() {
    CurrentTransition.Abort();
    PreviewRequested = true;
}

// The pictures are drawn in the device pixels of the screen the box is on, again when the box
// moves to a screen of another scale.
bool EffectPreview::DrawPictures() {
    const qreal ratio = ImgPreviewTrans->devicePixelRatioF();
    if (!ImgPT1.isNull() && PicturesRatio == ratio) {
        return false;
    }
    PicturesRatio = ratio;
    ImgPT1 = PreviewPictureOne(ratio);
    ImgPT2 = PreviewPictureTwo(ratio);
    return true;
}

void EffectPreview::Start() {
    DrawPictures();
    ImgPreviewTrans->resize(PreviewPictureSize);
    ImgPreviewTrans->SetPicture(ImgPT2);
    ClockOn = true;
    tmrPreviewTrans->start();
}

void EffectPreview::Pause() {
    tmrPreviewTrans->stop();
}

void EffectPreview::Resume() {
    if (ClockOn) {
        tmrPreviewTrans->start();
    }
}

void EffectPreview::tmrPreviewTransTimer() {
    if (CurrentTransition.Running()) {
        return;
    }
    if (DrawPictures()) {
        // The box moved to a screen of another scale: it shows the picture it ended on.
        ImgPreviewTrans->SetPicture(PreviewToggle ? ImgPT1 : ImgPT2);
    }
    if (!PreviewRequested) {
        return;
    }
    const int effect = SelectedEffect();
    if (effect <= 0) {
        return;  // the request waits for a selected line
    }
    PreviewRequested = false;
    // Like the slideshow's, every preview reseeds the run's generator.
    TransitionOptions options(TransitionSeed::FromClock());
    QPointer<EffectPreview> self(this);
    options.OnComplete = [self](const TransitionReport& report) {
        if (self) {
            self->FinishedPreviews.push_back(report);
        }
    };
    CurrentTransition = StartTransition(*ImgPreviewTrans, PreviewToggle ? ImgPT2 : ImgPT1, effect,
                                        PreviewFrameDelay, PreviewSteps, false, std::move(options));
    PreviewToggle = !PreviewToggle;
}

}  // namespace glimmer
