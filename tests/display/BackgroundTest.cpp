// Background colours, gradient kinds, the background picture's three modes, and masks.
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>

#include "core/Random.h"
#include "display/Background.h"
#include "display/PackageFixture.h"
#include "gfx/TestPictures.h"
#include "package/TempFolder.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using test::Rgb;
using test::Solid;
using test::TwoHalves;

using namespace test::opaque;

TEST(Background, GradientKindsMapToTheirStyles) {
    // Kinds 1 to 8 each map to a style, and every other kind has none.
    const std::pair<int, std::optional<int>> cases[] = {
        {1, 1},
        {2, 0},
        {3, 2},
        {4, 3},
        {5, 4},
        {6, 5},
        {7, 10},
        {8, 12},
        {0, std::nullopt},
        {9, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [kind, style] : cases) {
        EXPECT_EQ(GradientStyleOf(kind), style) << "kind " << kind;
    }
}

TEST(Background, RandomColoursDrawBlueGreenRedAndTheKindFromOneToEight) {
    PackageHeader header;
    header.BackColor1 = 0x112233;
    header.BackColor2 = 0x445566;
    header.GradientKind = 3;
    RandomGenerator random;
    random.Seed(5);
    Background background;
    // Without the random flags the header's colours and kind are used as they are, and the first
    // colour is returned for the window.
    EXPECT_EQ(background.ChooseColors(header, random), 0x112233u);
    ASSERT_TRUE(background.Colors());
    EXPECT_EQ(background.Colors()->First, 0x112233u);
    EXPECT_EQ(background.Colors()->Second, 0x445566u);
    EXPECT_EQ(background.Colors()->GradientKind, 3);

    header.RandomColors = true;
    header.RandomGradient = true;
    // A second generator with the same seed predicts the draws: blue, green and red for the first
    // colour, then for the second, then a kind of Next(8) + 1, giving 1 to 8.
    RandomGenerator same;
    same.Seed(5);
    const int b1 = same.Next(256), g1 = same.Next(256), r1 = same.Next(256);
    const int b2 = same.Next(256), g2 = same.Next(256), r2 = same.Next(256);
    const int kind = same.Next(8) + 1;
    random.Seed(5);
    const ColorRef window = background.ChooseColors(header, random);
    EXPECT_EQ(window, MakeColorRef(r1, g1, b1));
    EXPECT_EQ(background.Colors()->First, window);
    EXPECT_EQ(background.Colors()->Second, MakeColorRef(r2, g2, b2));
    EXPECT_EQ(background.Colors()->GradientKind, kind);
    // The header stays as it was read.
    EXPECT_EQ(header.BackColor1, 0x112233u);
    EXPECT_EQ(header.BackColor2, 0x445566u);
    EXPECT_EQ(header.GradientKind, 3);
}

// A background painted from a package, with the picture of that package.
QImage PaintBackground(PackageContent content, QSize size) {
    // The package file lives until the bitmap is returned, since painting reads from its data.
    auto file = test::WriteTestPackage(content);
    Background background;
    EXPECT_TRUE(background.Paint(file->Data, size));
    return background.Bitmap();
}

PackageContent WithPicture(const QImage& picture, int mode) {
    // A package with a plain green background, so any pixel the picture leaves uncovered shows as
    // Green.
    PackageContent content = test::PlainContent(0x00FF00);
    content.Header.BackPictureMode = mode;
    content.Header.BackgroundExt = ".png";
    content.Background = EntrySource::FromBytes(test::Encode(picture, "png"));
    return content;
}

TEST(Background, PaintsTheGradientOfTheKindOrTheFirstColour) {
    PackageContent content = test::PlainContent(0x0000FF);
    content.Header.BackColor2 = 0xFF0000;
    content.Header.GradientKind = 2;  // left to right
    const QImage ramp = PaintBackground(content, {300, 20});
    EXPECT_EQ(Rgb(ramp, 0, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(ramp, 299, 5), 0x0000FFu);
    // Kind 0 has no style (as the first test shows), so the bitmap is one plain colour, checked
    // here at the far corner.
    content.Header.GradientKind = 0;  // no such kind: a plain fill
    const QImage plain = PaintBackground(content, {300, 20});
    EXPECT_EQ(Rgb(plain, 299, 19), 0xFF0000u);
}

TEST(Background, TilesFourRowsOfFourPicturesFromTheTopLeft) {
    // The red corner pixel marks where each tile begins.
    QImage tile = Solid(300, 200, Blue);
    tile.setPixel(0, 0, Red);
    // A 300 x 200 tile in 1024 x 768 starts columns at 0, 300, 600 and 900 and rows at 0, 200, 400
    // and 600.
    const QImage bitmap = PaintBackground(WithPicture(tile, 0), {1024, 768});
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(bitmap.pixel(300 * column, 200 * row), Red) << row << ", " << column;
            EXPECT_EQ(bitmap.pixel(300 * column + 1, 200 * row + 1), Blue);
        }
    }
    EXPECT_EQ(bitmap.pixel(1023, 767), Blue);  // the last tiles are cut
}

TEST(Background, CentresOrFitsThePicture) {
    // 1200 x 400 is wider than 1024: reduced to 1024 x 341 at top 213.
    const QImage wide = PaintBackground(WithPicture(Solid(1200, 400, Red), 2), {1024, 768});
    EXPECT_EQ(wide.pixel(512, 212), Green);
    EXPECT_EQ(wide.pixel(512, 213), Red);
    EXPECT_EQ(wide.pixel(0, 400), Red);
    EXPECT_EQ(wide.pixel(1023, 553), Red);
    EXPECT_EQ(wide.pixel(512, 554), Green);

    // Exactly the bitmap's size: at (0, 0), unscaled.
    QImage pattern = TwoHalves(64, 48, Red, Blue);
    pattern.setPixel(63, 47, White);
    EXPECT_EQ(PaintBackground(WithPicture(pattern, 2), {64, 48}), pattern);

    // Smaller: centred at its own size.
    const QImage small = PaintBackground(WithPicture(Solid(20, 10, Red), 7), {100, 50});
    EXPECT_EQ(small.pixel(40, 20), Red);
    EXPECT_EQ(small.pixel(39, 20), Green);
    EXPECT_EQ(small.pixel(59, 29), Red);
    EXPECT_EQ(small.pixel(60, 29), Green);

    // Fit mode enlarges.
    const QImage fitted = PaintBackground(WithPicture(Solid(20, 10, Red), 1), {100, 50});
    EXPECT_EQ(fitted.pixel(0, 0), Red);
    EXPECT_EQ(fitted.pixel(99, 49), Red);
}

TEST(Background, WithoutAPictureWritesNoFileAndKeepsNone) {
    auto file = test::WriteTestPackage(test::PlainContent(0x00FF00));
    Background background;
    ASSERT_TRUE(background.Paint(file->Data, {40, 30}));
    EXPECT_FALSE(background.Picture());
    // A picture would pass through a temporary named SSBG; without one none is written.
    EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + "SSBG"));
}

TEST(Background, ABrokenPictureIsAnError) {
    PackageContent content = WithPicture(Solid(4, 4, Red), 1);
    // The picture is decoded by the extension the header names, so PNG bytes labelled as JPEG fail
    // and Paint reports the error.
    content.Header.BackgroundExt = ".jpg";  // PNG bytes
    auto file = test::WriteTestPackage(content);
    Background background;
    EXPECT_FALSE(background.Paint(file->Data, {40, 30}));
}

TEST(Background, RenewalRedrawsWithNewKindButTheSameColours) {
    PackageContent content = WithPicture(Solid(10, 10, Red), 2);
    content.Header.BackColor1 = 0x0000FF;
    content.Header.BackColor2 = 0xFF0000;
    content.Header.GradientKind = 2;
    content.Header.RenewBackground = true;
    content.Header.RandomGradient = true;
    auto file = test::WriteTestPackage(content);
    Background background;
    ASSERT_TRUE(background.Paint(file->Data, {100, 60}));
    ASSERT_TRUE(background.Picture());
    RandomGenerator random;
    random.Seed(3);
    RandomGenerator same;
    same.Seed(3);
    // Renew draws only a new kind, with the same Next(8) + 1 as ChooseColors; the colours, the
    // header and the centred 10 x 10 picture, drawn again over (45, 25) to (54, 34), stay as they
    // were.
    background.Renew(file->Data.Header, random);
    ASSERT_TRUE(background.Colors());
    EXPECT_EQ(background.Colors()->GradientKind, same.Next(8) + 1);
    EXPECT_EQ(background.Colors()->First, 0x0000FFu);
    EXPECT_EQ(file->Data.Header.GradientKind, 2) << "the header stays as read";
    EXPECT_EQ(background.Bitmap().pixel(50, 30), Red) << "the picture is drawn again";
}

TEST(LoadMask, ReadsEachFormatAndFailsWithoutTouchingTheBitmap) {
    const QImage mask = TwoHalves(8, 4, Black, White);
    PackageContent content = test::PlainContent(0);
    // Format byte 0 reads BMP, 1 PNG and 7 GIF; the fourth entry pairs byte 0 with PNG data, so
    // index 3 must fail.
    const std::pair<std::uint8_t, test::Bytes> masks[] = {
        {0, test::Encode(mask, "bmp")},
        {1, test::Encode(mask, "png")},
        {7, test::EncodeGif(mask)},
        {0, test::Encode(mask, "png")},  // the format byte does not match the file
    };
    for (const auto& [format, bytes] : masks) {
        MaskInput input;
        input.Record.MaskFormat = format;
        input.Source = EntrySource::FromBytes(bytes);
        content.Masks.push_back(input);
    }
    auto file = test::WriteTestPackage(content);
    for (int index = 0; index < 3; ++index) {
        QImage bitmap;
        ASSERT_TRUE(LoadMask(file->Data, index, bitmap)) << index;
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
        EXPECT_EQ(bitmap.pixel(1, 1), Black);
        EXPECT_EQ(bitmap.pixel(6, 1), White);
    }
    // Index 3 has a mismatched format, and 4 and -1 are outside the four masks; each failure
    // leaves the bitmap null.
    for (int index : {3, 4, -1}) {
        QImage bitmap;
        EXPECT_FALSE(LoadMask(file->Data, index, bitmap)) << index;
        EXPECT_TRUE(bitmap.isNull());
    }
    // Masks pass through temporaries named SSMASK with the format's extension; none may remain
    // after loading, whether the load succeeded or failed.
    for (const char* name : {"SSMASK.bmp", "SSMASK.png", "SSMASK.gif"}) {
        EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + name)) << name;
    }
}

}  // namespace
}  // namespace glimmer
