/*
 * Places a clip's panel by position mode. The panel covers the whole screen, sits centred at
 * natural size, or takes the fitted rectangle at FitRect's place or at a random one. Apart from
 * the whole-screen mode, each panel is one pixel longer than its clip size on each side.
 */
#include "display/VideoPanel.h"

#include "core/Random.h"
#include "gfx/Blend.h"

namespace glimmer {

namespace {

// The panel of a clip reduced (or enlarged) to the screen: the fitted rectangle, one larger.
QRect FittedPanel(QSize video, QSize screen) {
    const Rect fitted =
        FitRect(screen.width(), screen.height(), video.width() + 1, video.height() + 1);
    // The rectangle is fitted from the enlarged size, then one pixel is added again to each
    // length.
    return {fitted.Left, fitted.Top, fitted.Width() + 1, fitted.Height() + 1};
}

}  // namespace

QRect PositionVideoPanel(int mode, QSize video, QSize screen, RandomGenerator& random) {
    const int sw = screen.width();
    const int sh = screen.height();
    const bool fits = sw >= video.width() && sh >= video.height();
    const QSize natural(video.width() + 1, video.height() + 1);
    if (mode == 1) {
        return {0, 0, sw, sh};
    }
    if ((mode == 2 || mode == 4) && fits) {
        return {sw / 2 - natural.width() / 2, sh / 2 - natural.height() / 2, natural.width(),
                natural.height()};
    }
    if (mode == 0 || mode == 2 || mode == 4) {
        return FittedPanel(video, screen);
    }
    if (fits) {
        // Here top is drawn before left, the reverse of the unfitted branch below.
        const int top = random.Next(sh - natural.height());
        const int left = random.Next(sw - natural.width());
        return {left, top, natural.width(), natural.height()};
    }
    const QSize size = FittedPanel(video, screen).size();
    const int left = random.Next(sw - size.width());
    const int top = random.Next(sh - size.height());
    return {left, top, size.width(), size.height()};
}

}  // namespace glimmer
