/*
 * Paints the program's built-in pictures with QPainter instead of loading image files. The two
 * preview landscapes are PreviewPictureSize scaled by ratio, and every coordinate is taken as a
 * fraction of the image's actual width and height, so each scene fills any size. The icon is drawn
 * on a 32-unit grid scaled to the requested side. DrawHills and DrawGlint build closed paths and
 * fill them, and both are shared by the previews and the icon.
 */
#include "config/BuiltInPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace glimmer {

namespace {

// A band of hills across width, its ridge at baseline, drawn in colour.
void DrawHills(QPainter& painter, double width, double height, double baseline, double swing,
               double phase, const QColor& colour) {
    // The path starts at the bottom-left corner, follows the ridge through 25 points and closes
    // along the bottom edge, so the whole band below the ridge is filled.
    QPainterPath hills;
    hills.moveTo(0, height);
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        const double x = width * i / steps;
        const double t = static_cast<double>(i) / steps;
        // The weights 0.6 and 0.4 add up to 1, so y stays within baseline plus or minus swing.
        // Since 6.3 is close to 2π, the first sine makes about one wave across the width and the
        // second about two. The phase shifts both waves, so bands drawn with different phases
        // differ in shape.
        const double y = baseline - swing * (0.6 * std::sin(6.3 * t + phase) +
                                             0.4 * std::sin(13.0 * t + 2.0 * phase));
        hills.lineTo(x, y);
    }
    hills.lineTo(width, height);
    hills.closeSubpath();
    painter.fillPath(hills, colour);
}

// A four-pointed glint centred at (x, y).
void DrawGlint(QPainter& painter, double x, double y, double radius, const QColor& colour) {
    QPainterPath star;
    // The four inner corners sit on the diagonals at this distance; for example, radius 6 gives
    // tips 6 units out and a waist of 1.32.
    const double waist = radius * 0.22;
    star.moveTo(x, y - radius);
    star.lineTo(x + waist, y - waist);
    star.lineTo(x + radius, y);
    star.lineTo(x + waist, y + waist);
    star.lineTo(x, y + radius);
    star.lineTo(x - waist, y + waist);
    star.lineTo(x - radius, y);
    star.lineTo(x - waist, y - waist);
    star.closeSubpath();
    painter.fillPath(star, colour);
}

}  // namespace

QImage PreviewPictureOne(qreal ratio) {
    // An opaque format is enough, because the first fill covers every pixel.
    QImage picture(PreviewPictureSize * ratio, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = picture.width();
    const double h = picture.height();
    QLinearGradient sky(0, 0, 0, h * 0.75);
    sky.setColorAt(0.0, QColor(62, 36, 110));
    sky.setColorAt(0.55, QColor(214, 92, 84));
    sky.setColorAt(1.0, QColor(252, 196, 98));
    painter.fillRect(picture.rect(), sky);
    // The glow has the same centre as the sun and fades to alpha 0 at 0.35 of the height.
    QRadialGradient glow(w * 0.62, h * 0.62, h * 0.35);
    glow.setColorAt(0.0, QColor(255, 240, 170, 230));
    glow.setColorAt(1.0, QColor(255, 200, 120, 0));
    painter.fillRect(picture.rect(), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 150));
    painter.drawEllipse(QPointF(w * 0.62, h * 0.62), h * 0.13, h * 0.13);
    // The far band is painted first, and the nearer, lower and darker band is painted over it.
    DrawHills(painter, w, h, h * 0.70, h * 0.07, 0.4, QColor(120, 52, 78));
    DrawHills(painter, w, h, h * 0.82, h * 0.06, 2.1, QColor(58, 26, 52));
    return picture;
}

QImage PreviewPictureTwo(qreal ratio) {
    QImage picture(PreviewPictureSize * ratio, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = picture.width();
    const double h = picture.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0.0, QColor(40, 110, 200));
    sky.setColorAt(1.0, QColor(170, 215, 245));
    painter.fillRect(picture.rect(), sky);
    QLinearGradient sea(0, h * 0.55, 0, h);
    sea.setColorAt(0.0, QColor(30, 120, 170));
    sea.setColorAt(1.0, QColor(12, 60, 110));
    // The sea covers the lower part of the sky, whose gradient runs to 0.6 of the height.
    painter.fillRect(QRectF(0, h * 0.55, w, h * 0.45), sea);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 250, 225));
    painter.drawEllipse(QPointF(w * 0.18, h * 0.2), h * 0.09, h * 0.09);
    painter.setBrush(QColor(255, 255, 255, 220));
    // Three semi-transparent ellipses overlap to form one cloud, and the overlaps come out more
    // opaque.
    for (const QPointF& puff : {QPointF(0.62, 0.18), QPointF(0.70, 0.14), QPointF(0.78, 0.19)}) {
        painter.drawEllipse(QPointF(w * puff.x(), h * puff.y()), h * 0.08, h * 0.06);
    }
    // A green headland reaching into the sea from the right.
    QPainterPath land;
    land.moveTo(w, h * 0.42);
    // The headland runs from the right edge at 0.42 of the height, curves to its tip at (0.46,
    // 0.62) of the image, and then drops straight to the bottom. The beach is painted over it from
    // that tip.
    land.cubicTo(w * 0.8, h * 0.40, w * 0.62, h * 0.52, w * 0.46, h * 0.62);
    land.lineTo(w * 0.46, h);
    land.lineTo(w, h);
    land.closeSubpath();
    painter.fillPath(land, QColor(70, 160, 80));
    QPainterPath beach;
    beach.moveTo(w * 0.46, h * 0.62);
    beach.cubicTo(w * 0.5, h * 0.75, w * 0.42, h * 0.88, w * 0.36, h);
    beach.lineTo(w * 0.5, h);
    beach.cubicTo(w * 0.56, h * 0.86, w * 0.6, h * 0.72, w * 0.56, h * 0.58);
    beach.closeSubpath();
    painter.fillPath(beach, QColor(236, 214, 160));
    return picture;
}

QImage ProgramIcon(int side) {
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    // Filled with transparency first, so everything outside the rounded case stays see-through.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // After scaling, all coordinates below are in 32 units; for example, side 64 doubles every
    // length.
    painter.scale(side / 32.0, side / 32.0);
    // The stand, then the monitor's case, then its screen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 96, 110));
    // The stand reaches up to y 24 and the case, drawn next, starts below y 25, so the stand's top
    // is hidden under the case.
    painter.drawRect(QRectF(13, 24, 6, 4));
    painter.drawRoundedRect(QRectF(8, 27, 16, 3), 1.5, 1.5);
    painter.setBrush(QColor(44, 48, 60));
    painter.drawRoundedRect(QRectF(1, 3, 30, 22), 3, 3);
    const QRectF screen(3, 5, 26, 18);
    QLinearGradient sky(0, screen.top(), 0, screen.bottom());
    sky.setColorAt(0.0, QColor(62, 36, 110));
    sky.setColorAt(0.6, QColor(214, 92, 84));
    sky.setColorAt(1.0, QColor(252, 196, 98));
    painter.fillRect(screen, sky);
    // The clip and the shift apply only to the hills. Restoring them lets the glint, centred at
    // (21.5, 10.5) with radius 6, reach y 4.5, above the screen's top at 5 and onto the case.
    painter.save();
    painter.setClipRect(screen);
    painter.translate(screen.topLeft());
    // In the screen's own coordinates the ridge lies at 14.4 of its 18 units, give or take 2.
    DrawHills(painter, screen.width(), screen.height(), screen.height() * 0.8, 2.0, 1.0,
              QColor(58, 26, 52));
    painter.restore();
    DrawGlint(painter, 21.5, 10.5, 6.0, QColor(255, 255, 235));
    return icon;
}

}  // namespace glimmer
