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

// The box reaches this far beyond the text on every side.
constexpr int BoxPadding = 5;

// The distance of the text from the screen's edges: the margin plus the box's padding. The margin
// comes from the package; bounded so that no sum below can overflow.
int TextMargin(const CaptionStyle& caption) {
    return std::clamp(caption.Margin, -1000000, 1000000) + BoxPadding;
}

// The top left corner of a text block of size text on a screen of size screen: at the margin
// from the corners and edges that the caption's position names (0-2 top left, right, centre;
// 3-5 the same at the bottom), centred otherwise.
QPoint TextOrigin(const CaptionStyle& caption, QSize text, QSize screen) {
    const int m = TextMargin(caption);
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

// The room for the text along a screen side of length side: the side less the margin at both
// ends, but at least half of what the box leaves (a margin made for a larger screen gives way)
// and never more (a negative margin would put the box off the screen).
int TextRoom(int side, int margin) {
    const int most = std::max(0, side - 2 * BoxPadding);
    return std::clamp(side - 2 * margin, most / 2, most);
}

QString Ellipsis() {
    return QString(QChar(0x2026));
}

QString ChopTrailingSpaces(QString text) {
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

QString ChopLeadingSpaces(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    return text.mid(first);
}

// The longest start of text that fits in width with "…" after it, and the "…". A surrogate pair
// stays whole.
QString CutWithEllipsis(const QString& text, const QFontMetrics& metrics, int width) {
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle) + Ellipsis()) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (low > 0 && text.at(low - 1).isHighSurrogate()) {
        --low;
    }
    return ChopTrailingSpaces(text.left(low)) + Ellipsis();
}

// The index of the last space of text before which the text fits in width, or -1.
qsizetype LastFittingBreak(const QString& text, const QFontMetrics& metrics, int width) {
    qsizetype fitting = -1;
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0;
         at = text.indexOf(QLatin1Char(' '), at + 1)) {
        const QString head = ChopTrailingSpaces(text.left(at));
        if (head.isEmpty()) {
            continue;
        }
        if (metrics.horizontalAdvance(head) > width) {
            break;
        }
        fitting = at;
    }
    return fitting;
}

// One line of text broken into lines no wider than width: at spaces, and a word that alone is
// wider is cut with "…". A line that fits is returned as it is.
QStringList WrapLine(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList wrapped;
    QString rest = line;
    while (metrics.horizontalAdvance(rest) > width) {
        const qsizetype fitting = LastFittingBreak(rest, metrics, width);
        if (fitting >= 0) {
            wrapped << ChopTrailingSpaces(rest.left(fitting));
            rest = ChopLeadingSpaces(rest.mid(fitting));
            continue;
        }
        const QString lead = ChopLeadingSpaces(rest);
        const qsizetype wordEnd = lead.indexOf(QLatin1Char(' '));
        wrapped << CutWithEllipsis(wordEnd < 0 ? lead : lead.left(wordEnd), metrics, width);
        rest = wordEnd < 0 ? QString() : ChopLeadingSpaces(lead.mid(wordEnd));
        if (rest.isEmpty()) {
            return wrapped;
        }
    }
    wrapped << rest;
    return wrapped;
}

// Drops the lines beyond count; the last line kept says with "…" that text follows.
void KeepLines(QStringList& lines, qsizetype count, const QFontMetrics& metrics, int width) {
    if (lines.size() <= count) {
        return;
    }
    lines.resize(count);
    const QString last = ChopTrailingSpaces(lines.back());
    lines.back() = metrics.horizontalAdvance(last + Ellipsis()) <= width
                       ? last + Ellipsis()
                       : CutWithEllipsis(last, metrics, width);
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

CaptionLayout LayOutCaption(const CaptionStyle& caption, const QFontMetrics& metrics,
                            QSize screen) {
    const int margin = TextMargin(caption);
    const int width = TextRoom(screen.width(), margin);
    const int lineHeight = metrics.height();
    CaptionLayout layout;
    for (const QString& line : SplitLines(caption.Text)) {
        layout.Lines << WrapLine(line, metrics, width);
    }
    const int height = TextRoom(screen.height(), margin);
    KeepLines(layout.Lines, std::max(1, height / std::max(1, lineHeight)), metrics, width);
    int textWidth = 0;
    for (const QString& line : layout.Lines) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    }
    layout.Text = QSize(textWidth, lineHeight * static_cast<int>(layout.Lines.size()));
    const QPoint at = TextOrigin(caption, layout.Text, screen);
    // Only a margin that gave way or a negative one moves the text here.
    layout.Origin = QPoint(
        std::clamp(at.x(), BoxPadding,
                   std::max(BoxPadding, screen.width() - BoxPadding - layout.Text.width())),
        std::clamp(at.y(), BoxPadding,
                   std::max(BoxPadding, screen.height() - BoxPadding - layout.Text.height())));
    return layout;
}

void RenderText(QImage& picture, const CaptionStyle& caption, qreal ratio) {
    if (picture.isNull() || caption.Text.isEmpty()) {
        return;
    }
    const QFont font = CaptionFont(caption.FontName, caption.Style, caption.Size, false);
    const QFontMetrics metrics(font);
    if (ratio <= 0) {
        ratio = 1.0;
    }
    // Laid out in logical pixels; drawn at the picture's own resolution.
    const CaptionLayout layout = LayOutCaption(caption, metrics, picture.size() / ratio);
    const QStringList& lines = layout.Lines;
    const int lineHeight = metrics.height();
    const QSize text = layout.Text;
    const QPoint at = layout.Origin;
    if (!caption.Transparent) {
        QPainter painter(&picture);
        painter.scale(ratio, ratio);
        painter.fillRect(QRect(at - QPoint(BoxPadding, BoxPadding),
                               text + QSize(2 * BoxPadding, 2 * BoxPadding)),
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
