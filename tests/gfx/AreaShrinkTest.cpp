// Area averaging: exact averages of what each smaller pixel covers, fed whole or row by row.
#include <gtest/gtest.h>

#include <QPainter>

#include "gfx/AreaShrink.h"
#include "gfx/TestPictures.h"

namespace glimmer {
namespace {

using test::Rgb;

QImage Gray(const std::vector<std::vector<int>>& rows) {
    QImage picture(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                   QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int v = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            picture.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return picture;
}

std::vector<std::vector<int>> GrayLevels(const QImage& picture) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            EXPECT_EQ(qRed(pixel), qGreen(pixel));
            EXPECT_EQ(qRed(pixel), qBlue(pixel));
            rows[static_cast<std::size_t>(y)].push_back(qRed(pixel));
        }
    }
    return rows;
}

// Each smaller pixel is the average of the larger ones it covers, weighted by how much of each it
// covers, rounded: 3 -> 2 takes two thirds of the outer pixel and one third of the middle one.
TEST(ShrinkByArea, AveragesWhatEachPixelCovers) {
    const struct {
        std::vector<std::vector<int>> Source;
        QSize Size;
        std::vector<std::vector<int>> Shrunk;
    } cases[] = {
        {{{0, 90, 180}}, {2, 1}, {{30, 150}}},
        {{{0}, {90}, {180}}, {1, 2}, {{30}, {150}}},
        {{{0, 255, 0, 255}, {255, 0, 255, 0}}, {2, 1}, {{128, 128}}},
        {{{10, 20}, {30, 40}}, {1, 1}, {{25}}},
        {{{0, 30, 60, 90, 120}}, {3, 1}, {{12, 60, 108}}},
        {{{7, 8, 9}, {10, 11, 12}}, {3, 2}, {{7, 8, 9}, {10, 11, 12}}},  // the same size: a copy
    };
    for (const auto& c : cases) {
        const QImage shrunk = ShrinkByArea(Gray(c.Source), c.Size);
        ASSERT_EQ(shrunk.size(), c.Size);
        EXPECT_EQ(shrunk.format(), QImage::Format_RGB32);
        EXPECT_EQ(GrayLevels(shrunk), c.Shrunk);
    }
}

// One-pixel stripes halved become an even gray everywhere: no stripe survives, as it does when
// the smaller picture samples the larger one.
TEST(ShrinkByArea, LeavesNoStripesOfFineDetail) {
    QImage stripes(1000, 600, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        for (int x = 0; x < stripes.width(); ++x) {
            stripes.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(255, 0, 255) : qRgb(0, 255, 0));
        }
    }
    for (const QSize size : {QSize(500, 300), QSize(250, 150), QSize(333, 200)}) {
        const QImage shrunk = ShrinkByArea(stripes, size);
        ASSERT_EQ(shrunk.size(), size);
        int worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                worst = std::max(worst, std::abs(qRed(shrunk.pixel(x, y)) - 128));
            }
        }
        // An exact half or quarter is 127.5 everywhere; a third covers 4 or 5 of 9 magenta
        // pixels. Sampling would give 0 or 255.
        EXPECT_LE(worst, size.width() == 333 ? 32 : 0) << size.width();
    }
}

// Rows fed one by one give the same picture as the whole, each target row written once the rows
// it covers are in; the colour channels stay apart.
TEST(AreaShrinker, WritesEachRowOnceItsSourceRowsAreIn) {
    QImage source(50, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            source.setPixel(x, y, qRgb(x * 5, y * 6, 200));
        }
    }
    QImage target(20, 16, QImage::Format_RGB32);
    target.fill(Qt::black);
    AreaShrinker shrinker(source.size(), target);
    for (int y = 0; y < 40; ++y) {
        EXPECT_FALSE(shrinker.Done());
        shrinker.AddRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)));
        // 40 rows make 16: rows t with 2.5 (t + 1) <= y + 1 are complete after source row y.
        const int complete = (2 * (y + 1)) / 5;
        if (complete > 0) {
            EXPECT_NE(Rgb(target, 0, complete - 1), 0u) << "row " << complete - 1 << " after " << y;
        }
        if (complete < 16) {
            EXPECT_EQ(Rgb(target, 0, complete), 0u) << "row " << complete << " after " << y;
        }
    }
    EXPECT_TRUE(shrinker.Done());
    EXPECT_EQ(target, ShrinkByArea(source, target.size()));
    // Target pixel (3, 5) covers source x 7.5 .. 10 and y 12.5 .. 15.
    EXPECT_EQ(qRed(target.pixel(3, 5)), 41);    // 5 (0.5 * 7 + 8 + 9) / 2.5 = 41
    EXPECT_EQ(qGreen(target.pixel(3, 5)), 79);  // 6 (0.5 * 12 + 13 + 14) / 2.5 = 79.2
    EXPECT_EQ(qBlue(target.pixel(3, 5)), 200);
}

TEST(ShrinkByArea, RefusesToGrow) {
    const QImage picture = test::Solid(10, 10, 0xFF102030);
    EXPECT_TRUE(ShrinkByArea(picture, {11, 10}).isNull());
    EXPECT_TRUE(ShrinkByArea(picture, {10, 0}).isNull());
    EXPECT_TRUE(ShrinkByArea(QImage(), {1, 1}).isNull());
}

}  // namespace
}  // namespace glimmer
