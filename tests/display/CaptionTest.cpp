// Captions: place by position and margin, the box, the font, smooth and plain drawing, shadow.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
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

TEST(Caption, AnEmptyCaptionDrawsNothing) {
    QImage picture = Solid(100, 50, Green);
    CaptionStyle caption = Caption(0, 0);
    caption.Text.clear();
    RenderText(picture, caption);
    EXPECT_EQ(picture, Solid(100, 50, Green));
}

}  // namespace
}  // namespace glimmer
