/*
 * Computes where an item's picture lands on the composed screen for its position mode. PlaceItem
 * picks the case; Centred and AtRandom keep the natural size, and the fitted cases start from
 * FitRect's rectangle. Random offsets come from the caller's generator, x drawn before y.
 */
#include "display/Placement.h"

#include <cstdint>
#include <cstdlib>

#include "core/Random.h"
#include "gfx/Blend.h"

namespace glimmer {

namespace {

Rect Centred(int cw, int ch, int iw, int ih) {
    // These are integer halves of the free space, so a larger picture gets a negative offset and
    // is cut evenly: with cw 100 and iw 150, x is -25 and the picture covers -25..125.
    const int x = (cw - iw) / 2;
    const int y = (ch - ih) / 2;
    return {x, y, x + iw, y + ih};
}

Rect AtRandom(int cw, int ch, int iw, int ih, RandomGenerator& random) {
    const int dx = cw - iw;
    const int dy = ch - ih;
    // When the picture is larger, dx is negative and the drawn offset is negated, so the picture
    // starts left of (or above) the screen edge.
    const int x = random.Next(std::abs(dx)) * (dx > 0 ? 1 : -1);
    const int y = random.Next(std::abs(dy)) * (dy > 0 ? 1 : -1);
    return {x, y, x + iw, y + ih};
}

Rect FittedAtRandom(int cw, int ch, int iw, int ih, RandomGenerator& random) {
    Rect r = FitRect(cw, ch, iw, ih);
    if (r.Left > 0) {
        // Left is the margin on each side, so the new left is drawn from twice it. Right moves by
        // the same amount, which keeps the width: Left 20, Right 80 and x 5 give 5..65.
        const int x = random.Next(2 * r.Left);
        r.Right += x - r.Left;
        r.Left = x;
    }
    if (r.Top > 0) {
        const int y = random.Next(2 * r.Top);
        r.Bottom += y - r.Top;
        r.Top = y;
    }
    return r;
}

}  // namespace

Rect PlaceItem(int mode, int cw, int ch, int iw, int ih, RandomGenerator& random) {
    if (iw <= 0 || ih <= 0) {
        // A picture without pixels has no aspect ratio; it covers the screen, as FitRect says.
        return {0, 0, cw, ch};
    }
    switch (mode) {
        case 1:
            return {0, 0, cw, ch};
        case 0: {
            // CW / IW > CH / IH, compared exactly.
            if (static_cast<std::int64_t>(cw) * ih > static_cast<std::int64_t>(ch) * iw) {
                // The screen is relatively wider, so the height fills it and the width is scaled.
                // A 1000x1000 picture on a 1920x1080 screen gets w 1080, placed at 420..1500.
                const int w = static_cast<int>(static_cast<std::int64_t>(iw) * ch / ih);
                // The halves are taken separately, so an odd w gives a width one pixel short.
                return {cw / 2 - w / 2, 0, w / 2 + cw / 2, ch};
            }
            const int h = static_cast<int>(static_cast<std::int64_t>(ih) * cw / iw);
            return {0, ch / 2 - h / 2, cw, h / 2 + ch / 2};
        }
        case 2:
            return Centred(cw, ch, iw, ih);
        case 3:
            return AtRandom(cw, ch, iw, ih, random);
        case 4:
            if (ih > ch || iw > cw) {
                return FitRect(cw, ch, iw, ih);
            }
            return Centred(cw, ch, iw, ih);
        case 5:
            if (cw >= iw && ch >= ih) {
                return AtRandom(cw, ch, iw, ih, random);
            }
            return FittedAtRandom(cw, ch, iw, ih, random);
        default:
            return FittedAtRandom(cw, ch, iw, ih, random);
    }
}

}  // namespace glimmer
