// The band pool and the pixel operations that use it: every row is run exactly once whatever
// the split, and a banded copy, stretch, copy through a region or mix gives the same bytes as
// the same operation on one thread, on pictures whose every pixel differs so that a row or a
// column taken from the wrong place shows.
#include <gtest/gtest.h>
#include <QRegion>
#include <atomic>
#include <cstdint>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/PixelBands.h"
#include "transitions/Regions.h"

namespace glimmer::test {
namespace {

// A picture in which no two pixels within 2^24 of each other are alike.
QImage NoisePicture(int width, int height, std::uint32_t tag) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t v =
                (static_cast<std::uint32_t>(y) * 4099u + static_cast<std::uint32_t>(x)) *
                    2654435761u ^
                tag * 40503u;
            v ^= v >> 15;
            row[x] = 0xFF000000u | (v & 0x00FFFFFFu);
        }
    }
    return picture;
}

TEST(PixelBands, RunsEveryRowExactlyOnce) {
    struct Case {
        int Threads;
        int Rows;
        std::int64_t PixelsPerRow;
        bool Splits;  // whether the work is large enough to be split at all
    };
    const Case cases[] = {
        {1, 2160, 3840, false},  // no helpers: one call on the caller
        {2, 2160, 3840, true},  {3, 1081, 1920, true},
        {4, 17, 100000, true},  {4, 15, 100000, false},  // too few rows for two bands
        {2, 600, 10, false},                             // too few pixels to be worth a helper
        {3, 1, 1000000, false}, {2, 0, 3840, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Threads << " threads, " << c.Rows << " rows");
        PixelBands bands(c.Threads);
        // Many runs in a row on one pool: helpers that wake late or early must never run a band
        // twice or of the wrong call.
        for (int run = 0; run < 50; ++run) {
            std::vector<std::atomic<int>> counts(static_cast<std::size_t>(c.Rows));
            std::atomic<int> calls{0};
            bands.Run(c.Rows, c.PixelsPerRow, [&](int top, int bottom) {
                ++calls;
                ASSERT_LE(0, top);
                ASSERT_LT(top, bottom);
                ASSERT_LE(bottom, c.Rows);
                for (int y = top; y < bottom; ++y) {
                    ++counts[static_cast<std::size_t>(y)];
                }
            });
            for (int y = 0; y < c.Rows; ++y) {
                ASSERT_EQ(counts[static_cast<std::size_t>(y)].load(), 1) << "row " << y;
            }
            EXPECT_EQ(calls.load() > 1, c.Splits);
        }
    }
}

// dest after operation with bands and without, from the same start.
template <typename Operation>
void ExpectSameWithBands(const QImage& start, const Operation& operation) {
    QImage alone = start.copy();
    operation(alone, nullptr);
    for (const int threads : {2, 3}) {
        PixelBands bands(threads);
        QImage banded = start.copy();
        operation(banded, &bands);
        ASSERT_EQ(banded, alone) << threads << " threads";
    }
}

TEST(PixelBands, BandedPixelOperationsGiveTheSameBytes) {
    // Odd sizes, so that bands end on every kind of row.
    const int w = 613;
    const int h = 419;
    const QImage start = NoisePicture(w, h, 1);
    const QImage source = NoisePicture(w, h, 2);
    const QImage base = NoisePicture(w, h, 3);

    struct CopyCase {
        const char* What;
        Rect Dest;
        Rect Source;
    };
    const CopyCase copies[] = {
        {"whole", {0, 0, w, h}, {0, 0, w, h}},
        {"shifted, reaching outside", {-31, 17, w - 40, h + 50}, {9, -5, w, h + 28}},
        {"enlarged", {10, 5, w - 3, h - 1}, {200, 100, 330, 260}},
        {"reduced", {50, 20, 350, 300}, {0, 0, w, h}},
        {"one column stretched", {0, 0, w, h}, {77, 0, 78, h}},
        {"stretched reaching outside", {-100, -80, w + 90, h + 70}, {-20, 30, w + 10, h - 20}},
    };
    for (const CopyCase& c : copies) {
        SCOPED_TRACE(c.What);
        ExpectSameWithBands(start, [&](QImage& dest, PixelBands* bands) {
            CopyPixels(dest, c.Dest, source, c.Source, bands);
        });
    }

    // Regions of many rectangles: an ellipse, a hole, triangles, and one beyond the picture.
    RegionBuilder triangles(QRect(0, 0, w, h));
    for (int n = 0; n < 7; ++n) {
        triangles.AddTriangle(n * 90, 0, n * 90 + 80, h / 2 + n * 20, n * 90 - 40, h);
    }
    const QRect picture(0, 0, w, h);
    const QRegion ellipse = EllipseRegion(40, 30, w - 60, h - 10, picture);
    const QRegion regions[] = {ellipse, QRegion(picture).xored(ellipse), triangles.Take(),
                               QRegion(-50, -50, w + 100, 60) + QRegion(5, h - 3, 10, 20)};
    for (const QRegion& region : regions) {
        SCOPED_TRACE(testing::Message() << region.rectCount() << " rectangles");
        ExpectSameWithBands(start, [&](QImage& dest, PixelBands* bands) {
            CopyThroughRegion(dest, source, region, bands);
        });
    }

    for (const int weight : {1, 77, 254}) {
        SCOPED_TRACE(testing::Message() << "weight " << weight);
        ExpectSameWithBands(start, [&](QImage& dest, PixelBands* bands) {
            BlendPixels(dest, &base, source, weight, bands);
        });
        ExpectSameWithBands(start, [&](QImage& dest, PixelBands* bands) {
            BlendPixels(dest, nullptr, source, weight, bands);
        });
        // In place: dest is the base.
        ExpectSameWithBands(start, [&](QImage& dest, PixelBands* bands) {
            BlendPixels(dest, &dest, source, weight, bands);
        });
    }
}

}  // namespace
}  // namespace glimmer::test
