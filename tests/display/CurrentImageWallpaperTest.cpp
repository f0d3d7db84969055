// F2's wallpaper operation on real package files, with a desktop that records what it is asked:
// the file written (converted or copied), its fixed name and place, the style from Stretch, the
// message on the picture on screen, and failures that change nothing.
#include "display/CurrentImageWallpaper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "display/ImageControl.h"
#include "display/PackageFixture.h"
#include "gfx/TestPictures.h"
#include "package/TempFolder.h"
#include "platform/null/RecordingWallpaperSetter.h"
#include "support/Colours.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::Encode;
using test::Rgb;
using test::Solid;
using test::TwoHalves;

using namespace test::opaque;

// The folder that the test main gave as XDG_DATA_HOME.
std::string ExpectedWallpaperFile() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Glimmerbox/Screen Saver Wallpaper.bmp";
}

bool TempHoldsWallpaperItem() {
    for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder())) {
        if (entry.path().filename().string().rfind("SSWIMG", 0) == 0) {
            return true;
        }
    }
    return false;
}

// A run's package of the given items, and its main image control showing a grey screen.
struct WallpaperRun {
    std::unique_ptr<test::PackageOnDisk> File;
    ImageControl Image;
    RecordingWallpaperSetter Desktop;

    explicit WallpaperRun(std::vector<ItemInput> items) {
        PackageContent content = test::PlainContent(0);
        content.Items = std::move(items);
        File = test::WriteTestPackage(content);
        Image.resize(400, 300);
        Image.SetPicture(Solid(400, 300, Grey));
    }

    Expected<Ok, Error> PressF2(int item, int stretch = 0) {
        return SetCurrentImageAsWallpaper(File->Data, item, Image, stretch, Desktop);
    }
};

ItemInput Item(const Bytes& file, const std::string& extension, bool compress) {
    ItemInput item = test::PictureItem(file, extension);
    item.Compress = compress;
    return item;
}

struct ConvertedCase {
    const char* Format;
    const char* Extension;
    bool Compress;
    const char* Name;  // the case's test name
};

class ConvertedItem : public testing::TestWithParam<ConvertedCase> {};

TEST_P(ConvertedItem, BecomesABitmapOfThePicturesOwnSize) {
    const ConvertedCase& param = GetParam();
    const QImage picture = TwoHalves(37, 23, Red, Blue);
    WallpaperRun run({Item(Encode(picture, param.Format), param.Extension, param.Compress)});

    const auto done = run.PressF2(0);
    ASSERT_TRUE(done) << done.Error().Detail;

    ASSERT_EQ(run.Desktop.Calls.size(), 1u);
    EXPECT_EQ(run.Desktop.Calls[0].Path, ExpectedWallpaperFile());
    const Bytes written = test::ReadFile(ExpectedWallpaperFile());
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    const QImage wallpaper(QString::fromStdString(ExpectedWallpaperFile()), "BMP");
    ASSERT_EQ(wallpaper.size(), QSize(37, 23));
    // JPEG is lossy: the halves need only be clearly red and clearly blue.
    EXPECT_GT(qRed(wallpaper.pixel(4, 11)), 200);
    EXPECT_LT(qBlue(wallpaper.pixel(4, 11)), 60);
    EXPECT_GT(qBlue(wallpaper.pixel(32, 11)), 200);
    EXPECT_LT(qRed(wallpaper.pixel(32, 11)), 60);
    EXPECT_FALSE(TempHoldsWallpaperItem());
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertedItem,
                         testing::Values(ConvertedCase{"jpg", ".jpg", false, "Jpeg"},
                                         ConvertedCase{"jpg", ".JPEG", true, "PackedJpeg"},
                                         ConvertedCase{"png", ".png", true, "PackedPng"}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(Wallpaper, BitmapItemIsCopiedByteForByte) {
    for (const bool compress : {false, true}) {
        // A bitmap Qt would never write itself (24-bit, odd width): a re-encoding would show.
        const Bytes bitmap = test::SmallBitmapFile(13, 7);
        WallpaperRun run({Item(bitmap, ".BMP", compress)});

        const auto done = run.PressF2(0);
        ASSERT_TRUE(done) << done.Error().Detail;

        EXPECT_EQ(test::ReadFile(ExpectedWallpaperFile()), bitmap) << "compressed " << compress;
        EXPECT_FALSE(TempHoldsWallpaperItem());
    }
}

TEST(Wallpaper, NegativeItemDoesNothing) {
    std::filesystem::remove(ExpectedWallpaperFile());
    WallpaperRun run({Item(Encode(Solid(8, 8, Red), "bmp"), ".bmp", false)});
    const QImage before = run.Image.Picture();

    EXPECT_TRUE(run.PressF2(-1));

    EXPECT_TRUE(run.Desktop.Calls.empty());
    EXPECT_FALSE(std::filesystem::exists(ExpectedWallpaperFile()));
    EXPECT_EQ(run.Image.Picture(), before);
}

TEST(Wallpaper, StretchOneStretchesEveryOtherValueCentres) {
    const struct {
        int Stretch;
        WallpaperStyle Style;
    } cases[] = {
        {0, WallpaperStyle::Centred}, {1, WallpaperStyle::Stretched}, {2, WallpaperStyle::Centred},
        {3, WallpaperStyle::Centred}, {4, WallpaperStyle::Centred},   {5, WallpaperStyle::Centred},
    };
    WallpaperRun run({Item(Encode(Solid(8, 8, Red), "bmp"), ".bmp", false)});
    for (const auto& row : cases) {
        ASSERT_TRUE(run.PressF2(0, row.Stretch));
        EXPECT_EQ(run.Desktop.Calls.back().Style, row.Style) << "Stretch " << row.Stretch;
    }
}

TEST(Wallpaper, SecondPictureReplacesTheFirstUnderTheSameName) {
    WallpaperRun run({Item(Encode(Solid(8, 8, Red), "bmp"), ".bmp", false),
                      Item(Encode(Solid(20, 10, Blue), "jpg"), ".jpg", false)});

    ASSERT_TRUE(run.PressF2(0));
    ASSERT_TRUE(run.PressF2(1));

    ASSERT_EQ(run.Desktop.Calls.size(), 2u);
    EXPECT_EQ(run.Desktop.Calls[0].Path, run.Desktop.Calls[1].Path);
    const QImage wallpaper(QString::fromStdString(ExpectedWallpaperFile()), "BMP");
    ASSERT_EQ(wallpaper.size(), QSize(20, 10));
    EXPECT_GT(qBlue(wallpaper.pixel(10, 5)), 200);
    // Only the wallpaper itself: no file left from writing it beside the old one.
    const auto folder = std::filesystem::path(ExpectedWallpaperFile()).parent_path();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Wallpaper, MessageIsWrittenOnThePictureOnScreen) {
    WallpaperRun run({Item(Encode(Solid(8, 8, Red), "bmp"), ".bmp", false)});

    ASSERT_TRUE(run.PressF2(0));

    const QImage& stored = run.Image.Picture();
    // A white box whose top left corner is (100, 200), with dark text in it.
    EXPECT_EQ(Rgb(stored, 99, 200), Grey & 0xFFFFFFu);
    EXPECT_EQ(Rgb(stored, 100, 199), Grey & 0xFFFFFFu);
    EXPECT_EQ(Rgb(stored, 100, 200), 0xFFFFFFu);
    int dark = 0;
    for (int y = 200; y < 230; ++y) {
        for (int x = 100; x < 300; ++x) {
            dark += qGray(stored.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
    // Shown at once, not only stored.
    EXPECT_EQ(run.Image.OnScreen(), stored);
}

TEST(Wallpaper, FailureLeavesTheEarlierWallpaperAndTheDesktopAlone) {
    const Bytes earlier = Encode(Solid(8, 8, Red), "bmp");
    const Bytes garbage = test::PatternBytes(600, 7);
    const struct {
        const char* Name;
        ItemInput Bad;
    } cases[] = {
        {"undecodable jpeg", Item(garbage, ".jpg", false)},
        {"bitmap that is not one", Item(garbage, ".bmp", false)},
        {"not a picture", Item(garbage, ".txt", false)},
    };
    for (const auto& row : cases) {
        WallpaperRun run({Item(earlier, ".bmp", false), row.Bad});
        ASSERT_TRUE(run.PressF2(0));

        const auto done = run.PressF2(1);

        EXPECT_FALSE(done) << row.Name;
        EXPECT_EQ(run.Desktop.Calls.size(), 1u) << row.Name;
        EXPECT_EQ(test::ReadFile(ExpectedWallpaperFile()), earlier) << row.Name;
        EXPECT_FALSE(TempHoldsWallpaperItem()) << row.Name;
    }
}

TEST(Wallpaper, DesktopRefusalIsReported) {
    WallpaperRun run({Item(Encode(Solid(8, 8, Red), "bmp"), ".bmp", false)});
    run.Desktop.Failure = "GSettings: the settings are not writable";

    const auto done = run.PressF2(0);

    ASSERT_FALSE(done);
    EXPECT_NE(done.Error().Detail.find("not writable"), std::string::npos);
}

}  // namespace
}  // namespace glimmer
