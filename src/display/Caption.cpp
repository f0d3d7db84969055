#include "display/Caption.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "gfx/Gradient.h"
#include "package/PackageFormat.h"
#include "package/Windows1252.h"

namespace glimmer {

namespace {

// Sizes beyond this are no caption anyone wants; the bound keeps rendering buffers small.
constexpr int MaxPointSize = 1000;

QStringList SplitLines(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

int PixelSize(int points) {
    const int clamped = std::clamp(points <= 0 ? 8 : points, 1, MaxPointSize);
    return std::max(1, MulDiv(clamped, 96, 72));
}

// Draws one line at (x, y) (its top left, in logical pixels) in colour, without antialiasing, at
// the device pixels of ratio.
void DrawPlainLine(QImage& picture, const QFont& font, int x, int y, const QString& line,
                   QRgb color, qreal ratio) {
    QPainter painter(&picture);
    painter.scale(ratio, ratio);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(color));
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), line);
}

// Draws one line at (x, y) in colour with 2 x 2 supersampling: the line is drawn in white at
// twice the size, and each 2 x 2 block's average is the colour's coverage of one pixel. Only the
// part of the line that lies on the picture is drawn.
void DrawSmoothLine(QImage& picture, const QFont& doubleFont, int x, int y, const QString& line,
                    QRgb color) {
    const QFontMetrics metrics(doubleFont);
    const QRect bounds = metrics.boundingRect(line);
    // The line's extent at double size from its top-left origin, including overhangs.
    const int right = std::max(metrics.horizontalAdvance(line), bounds.right() + 1);
    const int left = std::min(0, bounds.left());
    const QRect lineArea(x + (left - 1) / 2, y, (right - left) / 2 + 2, (metrics.height() + 1) / 2);
    const QRect visible = lineArea & picture.rect();
    if (visible.isEmpty()) {
        return;
    }
    QImage coverage(visible.size() * 2, QImage::Format_RGB32);
    if (coverage.isNull()) {
        return;
    }
    coverage.fill(Qt::black);
    {
        QPainter painter(&coverage);
        painter.setFont(doubleFont);
        painter.setPen(Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.drawText(
            QPoint(2 * (x - visible.left()), 2 * (y - visible.top()) + metrics.ascent()), line);
    }
    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    for (int row = 0; row < visible.height(); ++row) {
        const auto* upper = reinterpret_cast<const QRgb*>(coverage.constScanLine(2 * row));
        const auto* lower = reinterpret_cast<const QRgb*>(coverage.constScanLine(2 * row + 1));
        auto* target =
            reinterpret_cast<QRgb*>(picture.scanLine(visible.top() + row)) + visible.left();
        for (int column = 0; column < visible.width(); ++column) {
            const int sum = qRed(upper[2 * column]) + qRed(upper[2 * column + 1]) +
                            qRed(lower[2 * column]) + qRed(lower[2 * column + 1]);
            const int a = (sum + 2) / 4;
            if (a == 0) {
                continue;
            }
            const QRgb t = target[column];
            auto mix = [a](int c, int under) { return (c * a + under * (255 - a) + 127) / 255; };
            target[column] =
                (t & 0xFF000000u) | static_cast<QRgb>(qRgb(mix(red, qRed(t)), mix(green, qGreen(t)),
                                                           mix(blue, qBlue(t))) &
                                                      0x00FFFFFFu);
        }
    }
}

// The top left corner of a text block of size text on a screen of size screen: at the margin
// from the corners and edges that the caption's position names (0-2 top left, right, centre;
// 3-5 the same at the bottom), centred otherwise.
QPoint TextOrigin(const CaptionStyle& caption, QSize text, QSize screen) {
    // The margin comes from the package; bounded so that no sum below can overflow.
    const int m = std::clamp(caption.Margin, -1000000, 1000000) + 5;
    int x = (screen.width() - text.width()) / 2;
    if (caption.Position == 0 || caption.Position == 3) {
        x = m;
    } else if (caption.Position == 1 || caption.Position == 4) {
        x = screen.width() - text.width() - m;
    }
    int y = (screen.height() - text.height()) / 2;
    if (caption.Position >= 0 && caption.Position <= 2) {
        y = m;
    } else if (caption.Position >= 3 && caption.Position <= 5) {
        y = screen.height() - text.height() - m;
    }
    return {x, y};
}

}  // namespace

QFont CaptionFont(const QString& fontName, int style, int size, bool antialiased) {
    QFont font(fontName.isEmpty() ? QStringLiteral("Verdana") : fontName);
    font.setPixelSize(PixelSize(size));
    font.setUnderline((style & 1) != 0);
    font.setBold((style & 2) != 0);
    font.setItalic((style & 4) != 0);
    font.setStrikeOut((style & 8) != 0);
    font.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
    return font;
}

void RenderText(QImage& picture, const CaptionStyle& caption, qreal ratio) {
    if (picture.isNull() || caption.Text.isEmpty()) {
        return;
    }
    const QFont font = CaptionFont(caption.FontName, caption.Style, caption.Size, false);
    const QFontMetrics metrics(font);
    const QStringList lines = SplitLines(caption.Text);
    int textWidth = 0;
    for (const QString& line : lines) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    }
    const int lineHeight = metrics.height();
    const QSize text(textWidth, lineHeight * static_cast<int>(lines.size()));
    if (ratio <= 0) {
        ratio = 1.0;
    }
    const QPoint at = TextOrigin(caption, text, picture.size() / ratio);
    if (!caption.Transparent) {
        QPainter painter(&picture);
        painter.scale(ratio, ratio);
        painter.fillRect(QRect(at - QPoint(5, 5), text + QSize(10, 10)),
                         QColor::fromRgb(ToRgb(caption.BoxColor)));
    }
    const QRgb textColor = ToRgb(caption.TextColor);
    const QRgb black = qRgb(0, 0, 0);
    if (caption.Smooth) {
        // Supersampled in device pixels: the places are the logical ones times ratio.
        QFont doubleFont = font;
        doubleFont.setPixelSize(std::max(1, qRound(2 * ratio * font.pixelSize())));
        const auto device = [ratio](int logical) { return qRound(logical * ratio); };
        const int shadow = std::max(1, device(1));
        int top = at.y();
        for (const QString& line : lines) {
            if (caption.Shadow) {
                DrawSmoothLine(picture, doubleFont, device(at.x()) + shadow, device(top) + shadow,
                               line, black);
            }
            DrawSmoothLine(picture, doubleFont, device(at.x()), device(top), line, textColor);
            top += lineHeight;
        }
        return;
    }
    auto drawAll = [&](int dx, int dy, QRgb color) {
        int top = at.y() + dy;
        for (const QString& line : lines) {
            DrawPlainLine(picture, font, at.x() + dx, top, line, color, ratio);
            top += lineHeight;
        }
    };
    if (caption.Shadow) {
        drawAll(1, 1, black);
    }
    drawAll(0, 0, textColor);
}

void DrawItemCaption(QImage& picture, const ItemRecord& item, qreal ratio) {
    if (item.Caption.empty()) {
        return;
    }
    CaptionStyle caption;
    caption.Text = QString::fromStdString(Windows1252ToUtf8(item.Caption));
    caption.TextColor = item.CaptionColor;
    caption.BoxColor = item.CaptionBoxColor;
    caption.Position = item.CaptionPosition;
    caption.Margin = item.CaptionMargin;
    caption.Style = item.CaptionStyle;
    caption.Size = item.CaptionSize;
    caption.FontName = QString::fromStdString(Windows1252ToUtf8(item.CaptionFont));
    caption.Transparent = item.CaptionTransparent != 0;
    caption.Smooth = item.CaptionSmooth != 0;
    caption.Shadow = item.CaptionShadow != 0;
    RenderText(picture, caption, ratio);
}

}  // namespace glimmer
