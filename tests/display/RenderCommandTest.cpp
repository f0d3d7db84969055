// glimmer-pack render through the real program: one item of each picture format, composed on
// an 800 x 600 screen, checked at the pixels that placement, masks, effects and captions define.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <functional>

#include "display/PackageFixture.h"
#include "gfx/TestPictures.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::Solid;
using test::TwoHalves;

using namespace test::opaque;

// Runs the pack program through the shell with its error output discarded; callers wrap paths in
// single quotes so spaces survive, and treat any nonzero status as a refusal.
int RunPack(const std::string& arguments) {
    const std::string command = std::string(GLIMMER_PACK_PATH) + " " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

// Seed 3 makes any random choice repeatable. A failing status is only recorded, so the output is
// still loaded; a missing file gives a null image, which the caller's size assertion catches.
QImage Render(const std::string& package, int index, const std::string& output) {
    const int status = RunPack("render '" + package + "' " + std::to_string(index) +
                               " --size 800x600 --seed 3 -o '" + output + "'");
    EXPECT_EQ(status, 0) << "item " << index;
    return QImage(QString::fromStdString(output));
}

// Tolerance is the largest per-channel difference a pixel may have from its expected colour; only
// the lossy jpg needs one.
struct FormatItem {
    const char* Extension;
    std::function<Bytes(const QImage&)> Encode;
    int Tolerance;
};

TEST(RenderCommand, ComposesAnItemOfEveryPictureFormat) {
    const FormatItem formats[] = {
        {".jpg", [](const QImage& p) { return test::Encode(p, "jpg"); }, 16},
        {".png", [](const QImage& p) { return test::Encode(p, "png"); }, 0},
        {".gif", test::EncodeGif, 0},
        {".bmp", [](const QImage& p) { return test::Encode(p, "bmp"); }, 0},
        {".bmp", test::EncodeRle8Bitmap, 0},
        {".ico", [](const QImage& p) { return test::EncodeIcon({p}); }, 0},
        {".tiff", [](const QImage& p) { return test::Encode(p, "tiff"); }, 0},
    };
    // A green background, so every pixel outside the picture can be told from its red and blue
    // halves.
    PackageContent content = test::PlainContent(0x00FF00);
    for (const FormatItem& format : formats) {
        // 1000 x 500 in mode 0 on 800 x 600: (0, 100, 800, 500).
        content.Items.push_back(
            test::PictureItem(format.Encode(TwoHalves(200, 100, Red, Blue)), format.Extension, 0));
    }
    auto package = test::WriteTestPackage(content);
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        const QImage picture = Render(package->Path, static_cast<int>(i),
                                      package->Folder.File("item" + std::to_string(i) + ".png"));
        ASSERT_EQ(picture.size(), QSize(800, 600)) << formats[i].Extension;
        const int tolerance = formats[i].Tolerance;
        auto near = [tolerance](QRgb got, QRgb want) {
            return std::abs(qRed(got) - qRed(want)) <= tolerance &&
                   std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
                   std::abs(qBlue(got) - qBlue(want)) <= tolerance;
        };
        // The 2:1 picture fitted to 800 wide is 400 tall at top 100, so row 99 is background, row
        // 100 starts red at the left, row 499 ends blue at the right and row 500 is background
        // again.
        EXPECT_EQ(picture.pixel(400, 99), Green) << formats[i].Extension;
        EXPECT_TRUE(near(picture.pixel(10, 100), Red)) << formats[i].Extension;
        EXPECT_TRUE(near(picture.pixel(790, 499), Blue)) << formats[i].Extension;
        EXPECT_EQ(picture.pixel(400, 500), Green) << formats[i].Extension;
    }
}

TEST(RenderCommand, AppliesMaskGrayLevelAndCaption) {
    PackageContent content = test::PlainContent(0x00FF00);
    // Mode 2 keeps the natural 400 x 300 and centres it; MaskIndex 0 refers to the first entry of
    // content.Masks.
    ItemInput masked = test::PictureItem(test::Encode(Solid(400, 300, Red), "png"), ".png", 2);
    masked.Record.MaskIndex = 0;
    content.Items.push_back(masked);
    // Mode 1 stretches the 16 x 12 picture over the whole screen, so apart from the caption every
    // pixel shows the grayed colour.
    ItemInput gray =
        test::PictureItem(test::Encode(Solid(16, 12, qRgb(0, 100, 200)), "bmp"), ".bmp", 1);
    gray.Record.ItemEffect = 2;
    gray.Record.Caption = "Gray";
    gray.Record.CaptionPosition = 4;
    gray.Record.CaptionMargin = 10;
    gray.Record.CaptionBoxColor = 0xFF0000;
    content.Items.push_back(gray);
    MaskInput mask;
    mask.Record.MaskFormat = 1;
    mask.Source = EntrySource::FromBytes(test::Encode(TwoHalves(10, 10, Black, White), "png"));
    content.Masks.push_back(mask);
    auto package = test::WriteTestPackage(content);

    // (200, 150, 600, 450): the left half shows the background.
    const QImage half = Render(package->Path, 0, package->Folder.File("masked.png"));
    // The mask's black left half hides the picture there, so x 210 and 370 show green and only x
    // 430 and 590 show red.
    EXPECT_EQ(half.pixel(210, 300), Green);
    EXPECT_EQ(half.pixel(370, 300), Green);
    EXPECT_EQ(half.pixel(430, 300), Red);
    EXPECT_EQ(half.pixel(590, 300), Red);

    const QImage grayed = Render(package->Path, 1, package->Folder.File("gray.png"));
    EXPECT_EQ(grayed.pixel(100, 100), qRgb(120, 120, 120));
    // CaptionBoxColor 0xFF0000 renders blue, so the value's low byte is red. With margin 10 on 800
    // x 600 the box's last pixel is (789, 589); column 790 and row 590 already show the picture.
    EXPECT_EQ(grayed.pixel(789, 589), Blue) << "the caption box ends 10 pixels from the edges";
    EXPECT_EQ(grayed.pixel(790, 589), qRgb(120, 120, 120));
    EXPECT_EQ(grayed.pixel(789, 590), qRgb(120, 120, 120));
}

// Each call must fail: item 0 is a video, item 1 is past the single item, the size lacks a height,
// the index is not a number, the output is missing, and the seed is negative.
TEST(RenderCommand, RejectsBadArgumentsAndVideoItems) {
    PackageContent content = test::PlainContent(0x00FF00);
    content.Items.push_back(test::PictureItem(Bytes(100, 1), ".wmv", 1));
    auto package = test::WriteTestPackage(content);
    const std::string out = package->Folder.File("out.png");
    const std::string file = "'" + package->Path + "' ";
    EXPECT_NE(RunPack("render " + file + "0 --size 800x600 -o '" + out + "'"), 0);
    EXPECT_NE(RunPack("render " + file + "1 --size 800x600 -o '" + out + "'"), 0);
    EXPECT_NE(RunPack("render " + file + "0 --size 800 -o '" + out + "'"), 0);
    EXPECT_NE(RunPack("render " + file + "x --size 800x600 -o '" + out + "'"), 0);
    EXPECT_NE(RunPack("render " + file + "0 --size 800x600"), 0);
    EXPECT_NE(RunPack("render " + file + "0 --size 800x600 --seed -1 -o '" + out + "'"), 0);
}

}  // namespace
}  // namespace glimmer
