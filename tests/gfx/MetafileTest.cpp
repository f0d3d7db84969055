// Metafiles built record by record: a filled rectangle without outline and an outlined one with
// a wide pen, drawn at the file's own size onto white.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/PictureLoader.h"
#include "gfx/TestPictures.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::Rgb;

void Put16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(Bytes& out, std::int64_t value) {
    Put16(out, static_cast<int>(value & 0xFFFF));
    Put16(out, static_cast<int>((value >> 16) & 0xFFFF));
}

// A placeable Windows metafile of 100 x 50 units at 96 units an inch: a red rectangle
// (10, 10)-(60, 40) without pen, then a blue 4-unit pen rectangle (70, 10)-(95, 40) without
// brush.
Bytes Wmf() {
    Bytes records;
    auto record = [&](int function, std::initializer_list<int> words) {
        Put32(records, 3 + static_cast<std::int64_t>(words.size()));
        Put16(records, function);
        for (int word : words) {
            Put16(records, word);
        }
    };
    record(0x020B, {0, 0});                  // SetWindowOrg
    record(0x020C, {50, 100});               // SetWindowExt
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red
    record(0x012D, {0});                     // SelectObject
    record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: null pen
    record(0x012D, {1});
    record(0x041B, {40, 60, 10, 10});           // Rectangle (bottom, right, top, left)
    record(0x02FA, {0, 4, 0, 0x0000, 0x00FF});  // CreatePenIndirect: solid blue, width 4
    record(0x012D, {2});
    record(0x02FC, {1, 0, 0, 0});  // CreateBrushIndirect: hollow
    record(0x012D, {3});
    record(0x041B, {40, 95, 10, 70});
    record(0x0000, {});  // end
    Bytes out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (int v : {0, 0, 100, 50, 96}) {
        Put16(out, v);
    }
    Put32(out, 0);
    int checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        checksum ^= out[i] | out[i + 1] << 8;
    }
    Put16(out, checksum);
    Put16(out, 1);  // memory metafile
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, 9 + static_cast<std::int64_t>(records.size()) / 2);
    Put16(out, 4);  // objects
    Put32(out, 8);  // largest record, in words
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// An enhanced metafile of 100 x 50 pixels at 96 dpi with the same two rectangles.
Bytes Emf() {
    Bytes records;
    int count = 0;
    auto record = [&](int type, std::initializer_list<std::int64_t> values) {
        Put32(records, type);
        Put32(records, 8 + 4 * static_cast<std::int64_t>(values.size()));
        for (std::int64_t value : values) {
            Put32(records, value);
        }
        ++count;
    };
    record(39, {1, 0, 0x0000FF, 0});     // CreateBrushIndirect 1: solid red
    record(37, {1});                     // SelectObject
    record(37, {0x80000008});            // stock null pen
    record(43, {10, 10, 60, 40});        // Rectangle
    record(38, {2, 0, 4, 0, 0xFF0000});  // CreatePen 2: solid blue, width 4
    record(37, {2});
    record(37, {0x80000005});  // stock null brush
    record(43, {70, 10, 95, 40});
    record(14, {0, 0, 20});  // end
    Bytes out;
    const std::int64_t total = 88 + static_cast<std::int64_t>(records.size());
    for (std::int64_t value : {1, 88, 0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000}) {
        Put32(out, value);
    }
    Put32(out, total);
    Put32(out, count + 1);
    Put16(out, 4);
    Put16(out, 0);
    for (std::int64_t value : {0, 0, 0, 1920, 1080, 508, 286}) {
        Put32(out, value);
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

class Metafiles : public testing::TestWithParam<const char*> {};

TEST_P(Metafiles, DrawFilledShapesAndWidePensAtTheirOwnSize) {
    const std::string extension = GetParam();
    test::TempDir folder;
    const std::string file = folder.File("drawing" + extension);
    test::WriteFile(file, extension == ".wmf" ? Wmf() : Emf());
    auto picture = LoadPicture(file, extension);
    ASSERT_TRUE(picture) << picture.Error().Detail;
    EXPECT_EQ(picture->size(), QSize(100, 50));
    EXPECT_EQ(Rgb(*picture, 2, 2), 0xFFFFFFu) << "drawn onto white";
    EXPECT_EQ(Rgb(*picture, 35, 25), 0xFF0000u) << "filled rectangle";
    EXPECT_EQ(Rgb(*picture, 11, 11), 0xFF0000u);
    EXPECT_EQ(Rgb(*picture, 82, 25), 0xFFFFFFu) << "hollow rectangle";
    int blue = 0;
    for (int x = 60; x < 80; ++x) {
        blue += qBlue(picture->pixel(x, 25)) > 200 && qRed(picture->pixel(x, 25)) < 128 ? 1 : 0;
    }
    EXPECT_GE(blue, 1) << "the hollow rectangle's outline";
    if (extension == ".wmf") {
        // The 4-pixel pen straddles the left edge at x = 70. (libemf2svg 1.1 draws every pen of
        // an enhanced metafile one pixel wide, so the width is checked for WMF only.)
        EXPECT_GE(blue, 3);
        EXPECT_LE(blue, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Metafiles, testing::Values(".wmf", ".emf"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             return std::string(row.param + 1);
                         });

}  // namespace
}  // namespace glimmer
