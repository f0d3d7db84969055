// F2's wallpaper operation on real package files, with a desktop that records what it is asked:
// the file written (converted or copied), its fixed name and place, the style from Stretch, the
// message drawn on a picture, and failures that change nothing.
#include "display/CurrentImageWallpaper.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <filesystem>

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

// A run's package of the given items.
struct WallpaperRun {
    std::unique_ptr<test::PackageOnDisk> File;
    RecordingWallpaperSetter Desktop;

    explicit WallpaperRun(std::vector<ItemInput> items) {
        PackageContent content = test::PlainContent(0);
        content.Items = std::move(items);
        File = test::WriteTestPackage(content);
    }

    Expected<Ok, Error> PressF2(int item, int stretch = 0) {
        return SetCurrentImageAsWallpaper(File->Data, item, stretch, Desktop);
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

    EXPECT_TRUE(run.PressF2(-1));

    EXPECT_TRUE(run.Desktop.Calls.empty());
    EXPECT_FALSE(std::filesystem::exists(ExpectedWallpaperFile()));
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

struct MessageCase {
    qreal Ratio;  // device pixels per logical pixel of the picture
    int Pixels;   // the font's size
};

void PrintTo(const MessageCase& row, std::ostream* out) {
    *out << "scale " << row.Ratio << ", " << row.Pixels << " px";
}

class MessageOnPicture : public testing::TestWithParam<MessageCase> {};

// Dark text whose top left is at (100, 200) logical, at the device resolution, on a white box
// with a dark edge reaching half the text size beyond it; the rest of the picture is untouched.
TEST_P(MessageOnPicture, IsWrittenOnAPaddedBoxAtItsLogicalPlace) {
    const auto [ratio, pixels] = GetParam();
    const QSize size = QSize(700, 400) * ratio;
    QImage picture = Solid(size.width(), size.height(), Grey);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);

    const QRect box = DrawWallpaperMessage(picture, ratio, font);

    const auto at = [&](qreal logical) { return static_cast<int>(logical * ratio); };
    const int padding = (pixels + 1) / 2;
    EXPECT_LE(box.left(), at(100 - padding));
    EXPECT_LE(box.top(), at(200 - padding));
    EXPECT_EQ(Rgb(picture, box.left(), box.top()), 0x404040u);
    EXPECT_EQ(Rgb(picture, box.left() - 1, box.top()), Grey & 0xFFFFFFu);
    EXPECT_EQ(Rgb(picture, box.right() + 1, box.bottom()), Grey & 0xFFFFFFu);
    EXPECT_EQ(Rgb(picture, box.left() + at(2), box.top() + at(2)), 0xFFFFFFu);
    // The text's ink: where it starts, and that it is as tall as the font at the device
    // resolution (from the top of "S" and "l" to the bottom of "g" and "p").
    QRect ink;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left() + at(2); x <= box.right() - at(2); ++x) {
            if (qGray(picture.pixel(x, y)) < 64) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), at(100) - 1);
    EXPECT_GE(ink.top(), at(200));
    EXPECT_GE(ink.height(), 0.8 * pixels * ratio);
    EXPECT_GE(box.right() - ink.right(), at(padding) - 1);
    EXPECT_GE(box.bottom() - ink.bottom(), at(padding) - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MessageOnPicture,
                         testing::Values(MessageCase{1, 11}, MessageCase{1, 31}, MessageCase{2, 11},
                                         MessageCase{2, 15}),
                         [](const testing::TestParamInfo<MessageCase>& row) {
                             return "Scale" + std::to_string(static_cast<int>(row.param.Ratio)) +
                                    "Font" + std::to_string(row.param.Pixels);
                         });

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
