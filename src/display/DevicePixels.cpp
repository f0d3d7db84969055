/*
 * Converts logical sizes, rectangles and pictures to device pixels by multiplying by the screen's
 * ratio and rounding.
 */
#include "display/DevicePixels.h"

#include <QtMath>
#include <cmath>

namespace glimmer {

namespace {

int Scaled(int value, qreal ratio) {
    // lround rounds halves away from zero: 3 at ratio 1.5 is 4.5, giving 5.
    return static_cast<int>(std::lround(value * ratio));
}

}  // namespace

QSize DeviceSize(QSize logical, qreal ratio) {
    return logical * ratio;
}

Rect ToDevicePixels(const Rect& logical, qreal ratio) {
    if (ratio == 1.0) {
        return logical;
    }
    return {Scaled(logical.Left, ratio), Scaled(logical.Top, ratio), Scaled(logical.Right, ratio),
            Scaled(logical.Bottom, ratio)};
}

QImage AtDevicePixelRatio(const QImage& picture, qreal from, qreal to) {
    if (qFuzzyCompare(from, to) || picture.isNull() || from <= 0 || to <= 0) {
        return picture;
    }
    // The logical size comes first: 200 x 100 at ratio 2 is 100 x 50, which ratio 1.5 makes 150 x
    // 75.
    const QSize logical = picture.size() / from;
    return picture.scaled(DeviceSize(logical, to), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace glimmer
