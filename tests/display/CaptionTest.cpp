// Captions: place by position and margin, the box, the font, smooth and plain drawing, shadow;
// long captions wrapped, cut and kept inside the screen.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "display/Caption.h"
#include "gfx/TestPictures.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using test::Solid;

using test::opaque::Green;
constexpr QRgb BoxBlue = test::opaque::Blue;
constexpr QRgb TextWhite = test::opaque::White;

CaptionStyle Caption(int position, int margin) {
    CaptionStyle caption;
    caption.Text = QStringLiteral("Summer Lake");
    caption.TextColor = 0xFFFFFF;
    caption.BoxColor = 0xFF0000;  // blue
    caption.Position = position;
    caption.Margin = margin;
    caption.Size = 12;
    return caption;
}

// The bounding rectangle of the pixels of colour, right and bottom exclusive.
QRect Extent(const QImage& picture, QRgb color) {
    QRect extent;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == color) {
                extent |= QRect(x, y, 1, 1);
            }
        }
    }
    return extent;
}

struct PositionCase {
    int Position;
    // Expected box edges; -1 where the box is centred on that axis.
    int Left, Top, Right, Bottom;
};

class CaptionPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(CaptionPositions, PutTheBoxAtTheMarginOrCentred) {
    const PositionCase c = GetParam();
    QImage picture = Solid(1024, 768, Green);
    RenderText(picture, Caption(c.Position, 10));
    const QRect box = Extent(picture, BoxBlue) | Extent(picture, TextWhite);
    ASSERT_FALSE(box.isEmpty());
    const int right = box.right() + 1;
    const int bottom = box.bottom() + 1;
    if (c.Left >= 0) {
        EXPECT_EQ(box.left(), c.Left);
    }
    if (c.Right >= 0) {
        EXPECT_EQ(right, c.Right);
    }
    if (c.Left < 0 && c.Right < 0) {
        EXPECT_LE(std::abs(box.left() - (1024 - right)), 1) << "centred across";
    }
    if (c.Top >= 0) {
        EXPECT_EQ(box.top(), c.Top);
    }
    if (c.Bottom >= 0) {
        EXPECT_EQ(bottom, c.Bottom);
    }
    if (c.Top < 0 && c.Bottom < 0) {
        EXPECT_LE(std::abs(box.top() - (768 - bottom)), 1) << "centred down";
    }
    // Text lies 5 pixels inside the box on every side.
    const QRect text = Extent(picture, TextWhite);
    EXPECT_GE(text.left(), box.left() + 5);
    EXPECT_GE(text.top(), box.top() + 5);
    EXPECT_LE(text.right() + 1, right - 5);
    EXPECT_LE(text.bottom() + 1, bottom - 5);
}

// Margin 10 on 1024 x 768: the text keeps 15 pixels from the edges, the box 10.
INSTANTIATE_TEST_SUITE_P(
    SevenPlaces, CaptionPositions,
    testing::Values(PositionCase{0, 10, 10, -1, -1}, PositionCase{1, -1, 10, 1014, -1},
                    PositionCase{2, -1, 10, -1, -1}, PositionCase{3, 10, -1, -1, 758},
                    PositionCase{4, -1, -1, 1014, 758}, PositionCase{5, -1, -1, -1, 758},
                    PositionCase{6, -1, -1, -1, -1}, PositionCase{9, -1, -1, -1, -1}));

TEST(Caption, FontTakesItsStyleBitsAndPointsAt96Dpi) {
    const QFont font = CaptionFont(QString(), 3, 12, false);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.family(), QStringLiteral("Verdana"));
    const QFont styled = CaptionFont(QStringLiteral("DejaVu Serif"), 12, 30, false);
    EXPECT_TRUE(styled.italic());
    EXPECT_TRUE(styled.strikeOut());
    EXPECT_EQ(styled.pixelSize(), 40);
    // "Verdana" is not installed; fontconfig gives the closest face, DejaVu Sans on Debian.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
}

TEST(Caption, TwoLinesMakeTheBoxTwoLinesHigh) {
    QImage one = Solid(400, 300, Green);
    QImage two = Solid(400, 300, Green);
    CaptionStyle caption = Caption(0, 0);
    RenderText(one, caption);
    caption.Text = QStringLiteral("Summer\r\nLake");
    RenderText(two, caption);
    const int lineHeight = QFontMetrics(CaptionFont(QString(), 0, 12, false)).height();
    EXPECT_EQ(Extent(one, BoxBlue).height(), lineHeight + 10);
    EXPECT_EQ(Extent(two, BoxBlue).height(), 2 * lineHeight + 10);
}

// Counts the pixels of picture that are neither background nor one of the given colours.
int OtherColours(const QImage& picture, std::initializer_list<QRgb> colors) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (pixel != Green && std::find(colors.begin(), colors.end(), pixel) == colors.end()) {
                ++count;
            }
        }
    }
    return count;
}

TEST(Caption, SmoothTextBlendsItsEdgesPlainTextDoesNot) {
    CaptionStyle caption = Caption(6, 0);
    caption.Transparent = true;
    caption.Size = 20;
    QImage plain = Solid(400, 200, Green);
    RenderText(plain, caption);
    EXPECT_EQ(OtherColours(plain, {TextWhite}), 0);
    EXPECT_GT(Extent(plain, TextWhite).width(), 50);

    caption.Smooth = true;
    QImage smooth = Solid(400, 200, Green);
    RenderText(smooth, caption);
    EXPECT_GT(OtherColours(smooth, {TextWhite}), 20) << "edges blend white into green";
    // Same size and place as the plain text, within the supersampling's pixel.
    const QRect a = Extent(plain, TextWhite);
    const QRect b = Extent(smooth, TextWhite) | Extent(smooth, 0xFF80FF80u);
    EXPECT_LE(std::abs(a.left() - b.left()), 2);
    EXPECT_LE(std::abs(a.top() - b.top()), 3);
}

TEST(Caption, ShadowIsBlackOnePixelDownAndRight) {
    CaptionStyle caption = Caption(0, 20);
    caption.Transparent = true;
    caption.Shadow = true;
    QImage picture = Solid(300, 100, Green);
    RenderText(picture, caption);
    const QRect text = Extent(picture, TextWhite);
    const QRect shadow = Extent(picture, 0xFF000000u);
    ASSERT_FALSE(shadow.isEmpty());
    EXPECT_EQ(shadow.right(), text.right() + 1);
    EXPECT_EQ(shadow.bottom(), text.bottom() + 1);
    EXPECT_EQ(OtherColours(picture, {TextWhite, 0xFF000000u}), 0);
}

// The screen of the layout cases and the font every case measures with.
constexpr QSize Screen(640, 480);
const QString LongSentence = QStringLiteral(
    "The evening light over the old harbour, where the fishing boats come home one by one and "
    "the gulls follow them in");
const QString LongWord =
    QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(3);

QFontMetrics CaseMetrics() {
    return QFontMetrics(CaptionFont(QString(), 0, 12, false));
}

// The text block's box (5 pixels beyond the text) must lie inside the screen, margin from its
// edges.
void ExpectBoxInside(const CaptionLayout& layout, int margin, QSize screen) {
    const QRect box = QRect(layout.Origin, layout.Text).adjusted(-5, -5, 5, 5);
    EXPECT_GE(box.left(), margin);
    EXPECT_GE(box.top(), margin);
    EXPECT_LE(box.right() + 1, screen.width() - margin);
    EXPECT_LE(box.bottom() + 1, screen.height() - margin);
}

int Widest(const CaptionLayout& layout) {
    int widest = 0;
    for (const QString& line : layout.Lines) {
        widest = std::max(widest, CaseMetrics().horizontalAdvance(line));
    }
    return widest;
}

TEST(CaptionLayout, AShortCaptionKeepsItsLinesAndPlace) {
    const QFontMetrics metrics = CaseMetrics();
    CaptionStyle caption = Caption(4, 10);
    caption.Text = QStringLiteral("Summer Lake\r\nat dusk");
    const CaptionLayout layout = LayOutCaption(caption, metrics, Screen);
    EXPECT_EQ(layout.Lines, QStringList({"Summer Lake", "at dusk"}));
    const QSize text(metrics.horizontalAdvance(QStringLiteral("Summer Lake")),
                     2 * metrics.height());
    EXPECT_EQ(layout.Text, text);
    // Position 4, margin 10: the text ends 15 pixels from the right and bottom edges.
    EXPECT_EQ(layout.Origin, QPoint(640 - 15 - text.width(), 480 - 15 - text.height()));
}

TEST(CaptionLayout, ALongSentenceWrapsAtSpacesWithinTheMargins) {
    CaptionStyle caption = Caption(0, 20);
    caption.Text = QStringLiteral("Harbour\n") + LongSentence;
    const CaptionLayout layout = LayOutCaption(caption, CaseMetrics(), Screen);
    ASSERT_GE(layout.Lines.size(), 3);
    EXPECT_EQ(layout.Lines.front(), QStringLiteral("Harbour"));
    EXPECT_EQ(layout.Lines.mid(1).join(QLatin1Char(' ')), LongSentence) << "no word lost or cut";
    EXPECT_LE(Widest(layout), 640 - 2 * 25);
    // Greedy: each wrapped line is full, the next word would not have fitted on it.
    for (qsizetype i = 1; i + 1 < layout.Lines.size(); ++i) {
        const QString next = layout.Lines[i + 1].section(QLatin1Char(' '), 0, 0);
        EXPECT_GT(CaseMetrics().horizontalAdvance(layout.Lines[i] + ' ' + next), 640 - 50)
            << layout.Lines[i].toStdString();
    }
    EXPECT_EQ(layout.Origin, QPoint(25, 25));
    ExpectBoxInside(layout, 20, Screen);
}

TEST(CaptionLayout, AWordTooWideAloneIsCutWithAnEllipsis) {
    CaptionStyle caption = Caption(2, 10);
    caption.Text = QStringLiteral("See ") + LongWord + QStringLiteral(" here");
    const CaptionLayout layout = LayOutCaption(caption, CaseMetrics(), Screen);
    ASSERT_EQ(layout.Lines.size(), 3);
    EXPECT_EQ(layout.Lines[0], QStringLiteral("See"));
    EXPECT_TRUE(layout.Lines[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(LongWord.startsWith(layout.Lines[1].chopped(1)));
    EXPECT_GT(layout.Lines[1].size(), 20) << "the cut keeps as much of the word as fits";
    EXPECT_EQ(layout.Lines[2], QStringLiteral("here"));
    EXPECT_LE(Widest(layout), 640 - 30);
    ExpectBoxInside(layout, 10, Screen);
}

TEST(CaptionLayout, LinesBeyondTheScreenHeightAreDroppedWithAnEllipsis) {
    CaptionStyle caption = Caption(6, 0);
    caption.Size = 40;
    caption.Text = LongSentence + ' ' + LongSentence;
    const QSize small(320, 180);
    const QFontMetrics metrics(CaptionFont(QString(), 0, 40, false));
    const CaptionLayout layout = LayOutCaption(caption, metrics, small);
    EXPECT_EQ(layout.Lines.size(), (180 - 10) / metrics.height());
    EXPECT_TRUE(layout.Lines.back().endsWith(QChar(0x2026)));
    ExpectBoxInside(layout, 0, small);
}

struct EdgeCase {
    int Position;
    int Margin;
    int KeptMargin;  // the margin the box keeps: a negative one or one too large gives way
};

class CaptionNearEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(CaptionNearEdges, KeepTheBoxInsideTheScreen) {
    const EdgeCase c = GetParam();
    CaptionStyle caption = Caption(c.Position, c.Margin);
    for (const QString& text : {LongSentence, LongWord, QStringLiteral("Summer Lake")}) {
        caption.Text = text;
        const CaptionLayout layout = LayOutCaption(caption, CaseMetrics(), Screen);
        ExpectBoxInside(layout, c.KeptMargin, Screen);
    }
}

// Every position at margins 0 and 30, and margins that cannot be kept: negative (the box would
// leave the screen) and one that leaves the text less than half the screen (the box may then
// touch the screen's edge).
INSTANTIATE_TEST_SUITE_P(EveryPosition, CaptionNearEdges,
                         testing::Values(EdgeCase{0, 0, 0}, EdgeCase{1, 0, 0}, EdgeCase{2, 0, 0},
                                         EdgeCase{3, 0, 0}, EdgeCase{4, 0, 0}, EdgeCase{5, 0, 0},
                                         EdgeCase{6, 0, 0}, EdgeCase{0, 30, 30},
                                         EdgeCase{1, 30, 30}, EdgeCase{2, 30, 30},
                                         EdgeCase{3, 30, 30}, EdgeCase{4, 30, 30},
                                         EdgeCase{5, 30, 30}, EdgeCase{6, 30, 30},
                                         EdgeCase{0, -40, 0}, EdgeCase{4, -40, 0},
                                         EdgeCase{1, 250, 0}, EdgeCase{3, 250, 0}));

// Drawn: with a long caption in every position, everything the caption paints lies in its box,
// and the box inside the picture at its margin.
TEST(Caption, ALongCaptionPaintsNothingOutsideItsBoxInsideTheScreen) {
    for (const bool smooth : {false, true}) {
        for (int position = 0; position <= 6; ++position) {
            CaptionStyle caption = Caption(position, 10);
            caption.Text = LongSentence + QStringLiteral(" ") + LongWord;
            caption.Smooth = smooth;
            caption.Shadow = true;
            QImage picture = Solid(320, 240, Green);
            RenderText(picture, caption);
            const QRect box = Extent(picture, BoxBlue);
            ASSERT_GT(box.height(), 3 * CaseMetrics().height()) << "wrapped over lines";
            EXPECT_GE(box.left(), 10);
            EXPECT_GE(box.top(), 10);
            EXPECT_LE(box.right() + 1, 310);
            EXPECT_LE(box.bottom() + 1, 230);
            QImage outside = picture;
            QPainter(&outside).fillRect(box, QColor::fromRgb(Green));
            EXPECT_EQ(outside, Solid(320, 240, Green)) << "position " << position;
            // The text keeps the box's padding: its 5-pixel rim is box colour only (smooth
            // text's shadow may reach one pixel further, its descents half a pixel more).
            const int pad = smooth ? 3 : 5;
            QImage rim = picture.copy(box);
            QPainter(&rim).fillRect(QRect(QPoint(pad, pad), box.size() - QSize(2 * pad, 2 * pad)),
                                    QColor::fromRgb(BoxBlue));
            EXPECT_EQ(rim, Solid(box.width(), box.height(), BoxBlue))
                << "position " << position << " smooth " << smooth;
        }
    }
}

TEST(Caption, AnEmptyCaptionDrawsNothing) {
    QImage picture = Solid(100, 50, Green);
    CaptionStyle caption = Caption(0, 0);
    caption.Text.clear();
    RenderText(picture, caption);
    EXPECT_EQ(picture, Solid(100, 50, Green));
}

}  // namespace
}  // namespace glimmer
