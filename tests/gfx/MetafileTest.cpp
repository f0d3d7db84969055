// Metafiles built record by record: a filled rectangle without outline and an outlined one with
// a wide pen, drawn at the file's own size onto white; and hostile ones that would take the
// decoders to gigabytes or minutes, which end as broken pictures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <iostream>

#include "gfx/Metafile.h"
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

using WmfRecord = std::function<void(int function, std::initializer_list<int> words)>;

// A placeable Windows metafile of width x height units at 96 units an inch, of the records that
// draw writes.
Bytes Wmf(int width, int height, const std::function<void(const WmfRecord&)>& draw) {
    Bytes records;
    auto record = [&](int function, std::initializer_list<int> words) {
        Put32(records, 3 + static_cast<std::int64_t>(words.size()));
        Put16(records, function);
        for (int word : words) {
            Put16(records, word);
        }
    };
    draw(record);
    record(0x0000, {});  // end
    Bytes out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (int v : {0, 0, width, height, 96}) {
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
    Put16(out, 4);                                              // objects
    Put32(out, static_cast<std::int64_t>(records.size()) / 2);  // largest record, in words
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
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

// An enhanced metafile of width x height pixels at 96 dpi whose records are a red brush and
// count polygons, each covering the whole picture.
Bytes EmfOfPolygons(int width, int height, int count) {
    Bytes records;
    auto word = [&](std::int64_t value) { Put32(records, value); };
    for (std::int64_t value : {39, 24, 1, 0, 0x0000FF, 0}) {  // CreateBrushIndirect 1: red
        word(value);
    }
    for (std::int64_t value : {37, 12, 1}) {  // SelectObject
        word(value);
    }
    for (int i = 0; i < count; ++i) {
        // Polygon16 of four corners, each nudged so that no two records are alike.
        word(86);
        word(8 + 16 + 4 + 4 * 4);
        for (std::int64_t value : {0, 0, width - 1, height - 1, 4}) {
            word(value);
        }
        const int nudge = i % 7;
        for (const auto& [x, y] : {std::pair{nudge, 0},
                                   {width - 1, nudge},
                                   {width - 1 - nudge, height - 1},
                                   {0, height - 1 - nudge}}) {
            Put16(records, x);
            Put16(records, y);
        }
    }
    for (std::int64_t value : {14, 20, 0, 0, 20}) {  // end
        word(value);
    }
    Bytes out;
    const std::int64_t total = 88 + static_cast<std::int64_t>(records.size());
    const std::int64_t frameW = (width * 2540LL + 48) / 96;  // 0.01 mm
    const std::int64_t frameH = (height * 2540LL + 48) / 96;
    const std::int64_t right = width - 1;
    const std::int64_t bottom = height - 1;
    for (std::int64_t value : {std::int64_t{1}, std::int64_t{88}, std::int64_t{0}, std::int64_t{0},
                               right, bottom, std::int64_t{0}, std::int64_t{0}, frameW, frameH,
                               std::int64_t{0x464D4520}, std::int64_t{0x10000}}) {
        Put32(out, value);
    }
    Put32(out, total);
    Put32(out, count + 3);
    Put16(out, 2);
    Put16(out, 0);
    for (std::int64_t value : {0, 0, 0, 1920, 1080, 508, 286}) {
        Put32(out, value);
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// A Windows metafile whose one record stretches an 8-bit run-length encoded bitmap that claims
// 50000 x 50000 pixels (10 GB at the decoder's 4 bytes a pixel) onto a 100 x 50 picture.
Bytes WmfOfHugeBitmap() {
    return Wmf(100, 50, [](const WmfRecord& record) {
        // StretchDIB: raster operation SRCCOPY, colours from the table, source and destination.
        // The device-independent bitmap follows as words: its header (size 40, width, height,
        // 1 plane, 8 bits, RLE8, image size, resolution, 2 colours), two colours, then RLE8
        // data ending at once.
        record(0x0F43, {0x0020, 0x00CC, 0,      50000,  50000,  0,      0,     50, 100, 0,
                        0,      40,     0,      0xC350, 0,      0xC350, 0,     1,  8,   1,
                        0,      4,      0,      0,      0,      0,      0,     2,  0,   0,
                        0,      0x0000, 0x00FF, 0xFFFF, 0x00FF, 0x0100, 0x0000});
    });
}

// A Windows metafile that draws one rectangle in a frame of 11500 x 11500 pixels: 529 MB for
// the picture alone, more for the decoder's copies of it.
Bytes WmfOfHugeFrame() {
    return Wmf(11500, 11500, [](const WmfRecord& record) {
        record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red
        record(0x012D, {0});
        record(0x041B, {400, 600, 10, 10});
    });
}

// This process's peak resident memory so far.
long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Picture decodes that would take gigabytes or minutes in the decoding libraries end as broken
// pictures: the child that decodes them runs out of address space, CPU time or wall-clock time,
// or its bitmap is refused by size; this process never holds the memory, and no child is left
// behind.
TEST(HostileMetafiles, EndAsBrokenPictures) {
    const struct {
        const char* Name;
        const char* Extension;
        std::function<Bytes()> Make;
    } cases[] = {
        {"bitmap record of 50000 x 50000", ".wmf", WmfOfHugeBitmap},
        {"frame of 11500 x 11500", ".wmf", WmfOfHugeFrame},
        {"20000 polygons", ".emf", [] { return EmfOfPolygons(2000, 2000, 20000); }},
    };
    test::TempDir folder;
    for (const auto& c : cases) {
        const long peakBefore = PeakKilobytes();
        const std::string file = folder.File(std::string("hostile") + c.Extension);
        test::WriteFile(file, c.Make());
        auto picture = LoadPicture(file, c.Extension);
        EXPECT_FALSE(picture) << c.Name;
        if (!picture) {
            std::cout << c.Name << ": " << picture.Error().Detail << "\n";
        }
        // The decoding's memory was the child's: this process's peak barely moved.
        EXPECT_LT(PeakKilobytes() - peakBefore, 256 * 1024) << c.Name;
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << c.Name << ": a child is left";
        EXPECT_EQ(errno, ECHILD) << c.Name;
    }
}

// The wall-clock limit holds whatever the child does with its CPU time; a small drawing of the
// same kind decodes under the default limits.
TEST(HostileMetafiles, AChildPastTheWallClockLimitIsKilled) {
    test::TempDir folder;
    const std::string slow = folder.File("slow.emf");
    test::WriteFile(slow, EmfOfPolygons(2000, 2000, 20000));
    MetafileChildLimits limits;
    limits.CpuSeconds = 100;
    limits.WallMilliseconds = 700;
    auto picture = DecodeMetafileInChild(slow, MetafileKind::Emf, MaxPictureBytes, limits);
    ASSERT_FALSE(picture);
    EXPECT_NE(picture.Error().Detail.find("700 ms"), std::string::npos) << picture.Error().Detail;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    const std::string small = folder.File("small.emf");
    test::WriteFile(small, EmfOfPolygons(40, 30, 3));
    auto drawn = LoadPicture(small, ".emf");
    ASSERT_TRUE(drawn) << drawn.Error().Detail;
    EXPECT_EQ(drawn->size(), QSize(40, 30));
    EXPECT_EQ(Rgb(*drawn, 20, 15), 0xFF0000u);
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
