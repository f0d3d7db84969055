#include "gfx/Blend.h"

#include <QPainter>
#include <cmath>
#include <cstdint>

namespace glimmer {

Rect FitRect(int areaW, int areaH, int picW, int picH) {
    if (areaW == 0 || areaH == 0 || picW == 0 || picH == 0) {
        return {0, 0, areaW, areaH};
    }
    // picW / picH >= areaW / areaH, compared exactly by cross-multiplying.
    const std::int64_t pw = picW;
    const std::int64_t ph = picH;
    int width = areaW;
    int height = areaH;
    if (pw * areaH >= static_cast<std::int64_t>(areaW) * ph) {
        height = static_cast<int>(
            std::nearbyint(static_cast<double>(ph * areaW) / static_cast<double>(pw)));
    } else {
        width = static_cast<int>(
            std::nearbyint(static_cast<double>(pw * areaH) / static_cast<double>(ph)));
    }
    const int dx = (areaW - width) / 2;
    const int dy = (areaH - height) / 2;
    return {dx, dy, dx + width, dy + height};
}

namespace {

// Scales source into rect and returns the part of the result that lies in clip (clip inside
// rect), as a picture of clip's size.
QImage ScaledPart(const QImage& source, const Rect& rect, const QRect& clip,
                  QImage::Format format) {
    QImage part(clip.size(), format);
    if (part.isNull()) {
        return part;
    }
    part.fill(Qt::black);
    if (source.isNull() || source.width() == 0 || source.height() == 0) {
        return part;
    }
    QPainter painter(&part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.translate(-clip.left(), -clip.top());
    painter.drawImage(rect.ToQRect(), source);
    return part;
}

void DrawScaled(const QImage& picture, QImage& target, const Rect& rect) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect.ToQRect(), picture);
}

// (p a + t (255 - a)) / 255, rounded.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t t, std::uint32_t a) {
    return (p * a + t * (255 - a) + 127) / 255;
}

}  // namespace

void BlendPicture(const QImage& picture, QImage& target, const Rect& rect, const QImage* mask) {
    if (rect.IsEmpty() || target.isNull()) {
        return;
    }
    const QRect visible = rect.ToQRect() & target.rect();
    if (visible.isEmpty()) {
        return;
    }
    const QImage opaque =
        picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    if (mask == nullptr) {
        DrawScaled(opaque, target, rect);
        return;
    }
    const QImage scaled = ScaledPart(opaque, rect, visible, QImage::Format_RGB32);
    const QImage opacity =
        ScaledPart(mask->hasAlphaChannel() ? mask->convertToFormat(QImage::Format_RGB32) : *mask,
                   rect, visible, QImage::Format_RGB32);
    if (scaled.isNull() || opacity.isNull()) {
        // Out of memory for the work pictures: the picture is still shown, without its mask.
        DrawScaled(opaque, target, rect);
        return;
    }
    const bool targetIs32 = target.depth() == 32;
    if (!targetIs32) {
        DrawScaled(opaque, target, rect);
        return;
    }
    for (int y = 0; y < visible.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(opacity.constScanLine(y));
        auto* t = reinterpret_cast<QRgb*>(target.scanLine(visible.top() + y)) + visible.left();
        for (int x = 0; x < visible.width(); ++x) {
            const std::uint32_t a = qBlue(m[x]);
            if (a == 0) {
                continue;
            }
            if (a == 255) {
                t[x] = (t[x] & 0xFF000000u) | (p[x] & 0x00FFFFFFu);
                continue;
            }
            const std::uint32_t r = Mix(qRed(p[x]), qRed(t[x]), a);
            const std::uint32_t g = Mix(qGreen(p[x]), qGreen(t[x]), a);
            const std::uint32_t b = Mix(qBlue(p[x]), qBlue(t[x]), a);
            t[x] = (t[x] & 0xFF000000u) | r << 16 | g << 8 | b;
        }
    }
}

void ApplyItemEffect(QImage& picture, int effect) {
    if (picture.isNull()) {
        return;
    }
    if (effect == 1) {
        picture = std::move(picture).mirrored(true, false);
        return;
    }
    if (effect != 2) {
        return;
    }
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) {
        picture = OpaquePicture(std::move(picture));
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // 0.3 b + 0.6 g + 0.1 r = (3 b + 6 g + r) / 10, rounded half to even.
            const int n = 3 * qBlue(line[x]) + 6 * qGreen(line[x]) + qRed(line[x]);
            int v = n / 10;
            const int remainder = n % 10;
            if (remainder > 5 || (remainder == 5 && (v & 1) != 0)) {
                ++v;
            }
            // The alpha byte stays: an RGB32 picture must keep it at 255, and the drawing
            // treats every item picture as opaque anyway.
            line[x] = (line[x] & 0xFF000000u) | (qRgb(v, v, v) & 0x00FFFFFFu);
        }
    }
}

void DrawGraphicFitted(const QImage& picture, QImage& canvas, const Rect& rect, int w, int h) {
    if (w <= 0 || h <= 0 || rect.IsEmpty() || canvas.isNull()) {
        return;
    }
    // Drawing into the canvas through a clip to the w x h area gives what drawing into a copy of
    // that area and copying it back gives, without the two copies.
    if (w >= canvas.width() && h >= canvas.height()) {
        BlendPicture(picture, canvas, rect, nullptr);
        return;
    }
    QImage area = canvas.copy(0, 0, w, h);
    BlendPicture(picture, area, rect, nullptr);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, area);
}

QImage OpaquePicture(QImage picture) {
    if (picture.isNull()) {
        return picture;
    }
    if (!picture.hasAlphaChannel()) {
        if (picture.format() != QImage::Format_RGB32) {
            picture.convertTo(QImage::Format_RGB32);
        }
        return picture;
    }
    QImage opaque(picture.size(), QImage::Format_RGB32);
    if (opaque.isNull()) {
        return opaque;
    }
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
    painter.end();
    return opaque;
}

}  // namespace glimmer
