// LoadImage from a real package file: placement, masks, effects, captions, the effect choice,
// the picture cache and its bound, reduced JPEG decoding, video and desktop items, failures.
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>
#include <optional>
#include <set>

#include "core/Random.h"
#include "display/Background.h"
#include "display/ItemLoader.h"
#include "display/PackageFixture.h"
#include "display/RunState.h"
#include "gfx/PictureLoader.h"
#include "gfx/TestPictures.h"
#include "package/TempFolder.h"
#include "platform/null/RecordingDesktopSource.h"
#include "support/Colours.h"
#include "support/Deflate.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::Rgb;
using test::Solid;
using test::TwoHalves;

using namespace test::opaque;
constexpr ColorRef GreenRef = 0x00FF00;

// A package, its background and a loader over an 800 x 600 screen.
struct SlideRun {
    std::unique_ptr<test::PackageOnDisk> File;
    std::optional<RunState> Run;
    Background Backdrop;
    RandomGenerator Random;
    std::unique_ptr<ItemLoader> Loader;

    explicit SlideRun(const PackageContent& content, QSize screen = {800, 600},
                      std::optional<qint64> bound = DefaultPictureCacheBound())
        : File(test::WriteTestPackage(content)) {
        Random.Seed(1);
        Run.emplace(File->Data);
        Backdrop.ChooseColors(File->Data.Header, Random);
        EXPECT_TRUE(Backdrop.Paint(File->Data, screen));
        Loader = std::make_unique<ItemLoader>(File->Data, *Run, Backdrop, screen, Random, bound);
    }

    ComposedItem Show(int index) {
        auto item = Loader->LoadImage(index, false);
        EXPECT_TRUE(item) << (item ? "" : item.Error().Detail);
        return item ? std::move(*item) : ComposedItem{};
    }
};

bool TempHolds(const std::string& prefix) {
    for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(LoadImage, PlacesThePictureOnTheBackground) {
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(
        test::PictureItem(test::Encode(Solid(400, 300, Red), "png"), ".png", 2));
    // ItemStretch -1 takes the package's mode: 0, fitted.
    content.Header.Stretch = 0;
    content.Items.push_back(test::PictureItem(test::Encode(Solid(333, 600, Blue), "bmp"), ".bmp"));
    SlideRun run(content);

    const ComposedItem natural = run.Show(0);
    EXPECT_EQ(natural.What, ComposedItem::Kind::Picture);
    EXPECT_EQ(natural.Placed, (Rect{200, 150, 600, 450}));
    EXPECT_EQ(natural.Picture.size(), QSize(800, 600));
    EXPECT_EQ(natural.Picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(natural.Picture.pixel(199, 150), Green);
    EXPECT_EQ(natural.Picture.pixel(200, 150), Red);
    EXPECT_EQ(natural.Picture.pixel(599, 449), Red);
    EXPECT_EQ(natural.Picture.pixel(600, 449), Green);
    EXPECT_EQ(natural.Picture.pixel(300, 450), Green);

    const ComposedItem fitted = run.Show(1);
    EXPECT_EQ(fitted.Placed, (Rect{234, 0, 566, 600}));
    EXPECT_EQ(fitted.Picture.pixel(233, 300), Green);
    EXPECT_EQ(fitted.Picture.pixel(234, 300), Blue);
    EXPECT_EQ(fitted.Picture.pixel(565, 300), Blue);
    EXPECT_EQ(fitted.Picture.pixel(566, 300), Green);
    EXPECT_FALSE(TempHolds("SSIMG")) << "the extracted file is removed once decoded";
}

TEST(LoadImage, CutsThePictureByItsMaskAndAppliesItsEffect) {
    PackageContent content = test::PlainContent(GreenRef);
    ItemInput masked = test::PictureItem(test::Encode(Solid(200, 100, Red), "png"), ".png", 2);
    masked.Record.MaskIndex = 0;
    content.Items.push_back(masked);
    ItemInput gray =
        test::PictureItem(test::Encode(Solid(10, 10, qRgb(0, 100, 200)), "png"), ".png", 1);
    gray.Record.ItemEffect = 2;
    content.Items.push_back(gray);
    ItemInput mirrored =
        test::PictureItem(test::Encode(TwoHalves(20, 10, Red, Blue), "bmp"), ".bmp", 1);
    mirrored.Record.ItemEffect = 1;
    content.Items.push_back(mirrored);
    ItemInput badMask = test::PictureItem(test::Encode(Solid(200, 100, Red), "png"), ".png", 2);
    badMask.Record.MaskIndex = 1;
    content.Items.push_back(badMask);
    MaskInput half;
    half.Record.MaskFormat = 2;  // GIF
    half.Source = EntrySource::FromBytes(test::EncodeGif(TwoHalves(16, 16, Black, White)));
    half.Compress = true;
    content.Masks.push_back(half);
    MaskInput wrongFormat;
    wrongFormat.Record.MaskFormat = 0;  // says BMP, holds PNG
    wrongFormat.Source = EntrySource::FromBytes(test::Encode(Solid(4, 4, White), "png"));
    content.Masks.push_back(wrongFormat);
    SlideRun run(content);

    // Placed at (300, 250, 500, 350): the left half shows the background, the right the item.
    const QImage masked0 = run.Show(0).Picture;
    EXPECT_EQ(masked0.pixel(305, 300), Green);
    EXPECT_EQ(masked0.pixel(390, 300), Green);
    EXPECT_EQ(masked0.pixel(410, 300), Red);
    EXPECT_EQ(masked0.pixel(495, 300), Red);
    EXPECT_EQ(masked0.pixel(505, 300), Green);
    EXPECT_FALSE(TempHolds("SSMASK"));

    EXPECT_EQ(Rgb(run.Show(1).Picture, 400, 300), 0x787878u);

    const QImage mirrored2 = run.Show(2).Picture;
    EXPECT_EQ(mirrored2.pixel(10, 300), Blue);
    EXPECT_EQ(mirrored2.pixel(790, 300), Red);

    // A mask that cannot be read is an empty mask: the item stays invisible.
    const QImage hidden = run.Show(3).Picture;
    EXPECT_EQ(hidden.pixel(400, 300), Green);
    EXPECT_EQ(hidden.pixel(450, 300), Green);
}

TEST(LoadImage, DrawsTheCaptionAndPicksTheEffectFromTheSelection) {
    PackageContent content = test::PlainContent(GreenRef);
    ItemInput item = test::PictureItem(test::Encode(Solid(10, 10, Red), "png"), ".png", 2);
    item.Record.Caption = "Lake";
    item.Record.CaptionPosition = 4;
    item.Record.CaptionMargin = 10;
    item.Record.CaptionBoxColor = 0xFF0000;  // blue
    item.Record.CaptionColor = 0xFFFFFF;
    item.Record.CaptionSize = 12;
    content.Items.push_back(item);
    content.Texts.Effect = std::string("\x05\x05\x05", 3);
    SlideRun run(content);
    const ComposedItem shown = run.Show(0);
    EXPECT_EQ(shown.Effect, 5);
    // The box ends 10 pixels from the edges (the margin plus 5, less the box's 5).
    EXPECT_EQ(shown.Picture.pixel(789, 589), Blue);
    EXPECT_EQ(shown.Picture.pixel(790, 589), Green);
    EXPECT_EQ(shown.Picture.pixel(789, 590), Green);

    EXPECT_EQ(RandomEffect("", run.Random), 0);
    EXPECT_EQ(RandomEffect(std::string(1, '\x74'), run.Random), 116);
    int seen[3] = {};
    for (int i = 0; i < 3000; ++i) {
        const int effect = RandomEffect(std::string("\x01\x02\x02", 3), run.Random);
        ASSERT_TRUE(effect == 1 || effect == 2);
        ++seen[effect];
    }
    // A code that occurs twice is twice as likely.
    EXPECT_NEAR(static_cast<double>(seen[2]) / seen[1], 2.0, 0.3);
}

// The bounding box of the pixels of colour in picture.
QRect AreaOf(const QImage& picture, QRgb colour) {
    QRect area;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == colour) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// Whether some 2 x 2 block of area (from even coordinates) holds two colours: text drawn at the
// picture's resolution has edges inside blocks, text drawn at half of it and doubled has none.
bool HasEdgesInsideBlocks(const QImage& picture, const QRect& area) {
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb c = picture.pixel(x, y);
            if (picture.pixel(x + 1, y) != c || picture.pixel(x, y + 1) != c ||
                picture.pixel(x + 1, y + 1) != c) {
                return true;
            }
        }
    }
    return false;
}

// Places, sizes and margins are logical pixels; the composed picture has the device pixels of
// the screen's ratio, and its picture and caption are drawn at that resolution.
TEST(LoadImage, PlacesInLogicalPixelsAndDrawsInDevicePixels) {
    PackageContent content = test::PlainContent(GreenRef);
    ItemInput item = test::PictureItem(test::Encode(Solid(400, 300, Red), "png"), ".png", 2);
    item.Record.Caption = "Lake";
    item.Record.CaptionPosition = 4;
    item.Record.CaptionMargin = 10;
    item.Record.CaptionBoxColor = 0xFF0000;  // blue
    item.Record.CaptionColor = 0xFFFFFF;
    item.Record.CaptionSize = 24;
    content.Items.push_back(item);
    QRect boxAtOne;
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        SlideRun run(content);
        run.Loader->SetDevicePixelRatio(ratio);
        const ComposedItem shown = run.Show(0);
        EXPECT_EQ(shown.Placed, (Rect{200, 150, 600, 450}));
        EXPECT_EQ(shown.Ratio, ratio);
        ASSERT_EQ(shown.Picture.size(), QSize(800, 600) * ratio);
        EXPECT_EQ(AreaOf(shown.Picture, Red),
                  QRect(QPoint(200, 150) * ratio, QSize(400, 300) * ratio));
        const QRect box = AreaOf(shown.Picture, Blue);
        // The box ends 10 logical pixels from the edges, and is as many logical pixels high.
        EXPECT_EQ(box.right() + 1, (800 - 10) * ratio);
        EXPECT_EQ(box.bottom() + 1, (600 - 10) * ratio);
        if (ratio == 1) {
            boxAtOne = box;
        } else {
            EXPECT_NEAR(box.height(), 2 * boxAtOne.height(), 2);
            EXPECT_NEAR(box.width(), 2 * boxAtOne.width(), 4);
            EXPECT_TRUE(HasEdgesInsideBlocks(shown.Picture, box.adjusted(10, 10, -10, -10)))
                << "the caption's text is drawn at half the resolution";
        }
    }
}

TEST(LoadImage, ShowsACachedPictureWithoutThePackageFile) {
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(test::PictureItem(test::Encode(Solid(40, 30, Red), "png"), ".png", 2));
    SlideRun run(content);
    run.Show(0);
    EXPECT_TRUE(run.Loader->Slots()[0].Loaded);
    // The second showing neither extracts nor decodes: the file is not needed any more.
    std::filesystem::remove(run.File->Path);
    const ComposedItem again = run.Show(0);
    EXPECT_EQ(again.Picture.pixel(400, 300), Red);
}

TEST(LoadImage, KeepsDecodedPicturesUnderTheBoundDroppingTheLeastRecentlyShown) {
    PackageContent content = test::PlainContent(GreenRef);
    for (QRgb color : {Red, Blue, White, Black}) {
        content.Items.push_back(
            test::PictureItem(test::Encode(Solid(100, 100, color), "png"), ".png", 2));
    }
    // Each picture holds 40000 bytes: two fit.
    const qint64 bound = 100000;
    SlideRun run(content, {800, 600}, bound);
    for (int index : {0, 1, 0, 2, 3, 0}) {
        run.Show(index);
        ASSERT_LE(run.Loader->Slots().Held(), bound);
    }
    const TMemImageArray& cache = run.Loader->Slots();
    EXPECT_EQ(cache.PeakHeld(), 80000);
    EXPECT_TRUE(cache[0].Loaded);
    EXPECT_FALSE(cache[1].Loaded);
    EXPECT_FALSE(cache[2].Loaded);
    EXPECT_TRUE(cache[3].Loaded);
    // A dropped picture is extracted and decoded again when it comes up.
    EXPECT_EQ(run.Show(1).Picture.pixel(400, 300), Blue);
    EXPECT_TRUE(cache[1].Loaded);
    EXPECT_FALSE(cache[3].Loaded);
}

// A run's cache keeps a few screens of pictures, not a share of the machine's memory: with
// pictures at the size shown, that is as many pictures as screens, at every device pixel ratio.
TEST(LoadImage, KeepsAsManyPicturesAsTheRunsCacheHasScreens) {
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const test::Bytes jpeg = test::Encode(photo, "jpg");
    PackageContent content = test::PlainContent(GreenRef);
    const int count = PictureCacheScreens + 3;
    for (int i = 0; i < count; ++i) {
        content.Items.push_back(test::PictureItem(jpeg, ".jpg", 0));
    }
    for (const qreal ratio : {1.0, 2.0}) {
        SlideRun run(content, {200, 150}, std::nullopt);
        run.Loader->SetDevicePixelRatio(ratio);
        for (int i = 0; i < count; ++i) {
            run.Show(i);
        }
        const TMemImageArray& cache = run.Loader->Slots();
        EXPECT_EQ(cache[count - 1].Image.size(), QSize(200, 150) * ratio);
        int loaded = 0;
        for (int i = 0; i < count; ++i) {
            const TMemImageSlot& slot = cache[static_cast<std::size_t>(i)];
            loaded += slot.Loaded ? 1 : 0;
            EXPECT_EQ(slot.Loaded, i >= count - PictureCacheScreens) << i << " at " << ratio;
        }
        EXPECT_EQ(loaded, PictureCacheScreens) << "at ratio " << ratio;
    }
}

TEST(LoadImage, ShowsAPictureLargerThanTheBoundWithoutKeepingIt) {
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(
        test::PictureItem(test::Encode(Solid(100, 100, Red), "png"), ".png", 2));
    SlideRun run(content, {800, 600}, 1000);
    EXPECT_EQ(run.Show(0).Picture.pixel(400, 300), Red);
    EXPECT_FALSE(run.Loader->Slots()[0].Loaded);
    EXPECT_EQ(run.Loader->Slots().Held(), 0);
    std::filesystem::remove(run.File->Path);
    EXPECT_FALSE(run.Loader->LoadImage(0, false)) << "not kept, so it must be read again";
}

// The cache holds a picture at the size it is shown, not the size it is stored: shrunk when it is
// drawn smaller (whatever its format), at its own size when it is drawn at it or larger (a
// natural-size mode, an enlargement). Placement still works from the picture's own size.
TEST(LoadImage, HoldsPicturesAtTheSizeShownAndPlacesThemByTheirOwnSize) {
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QPainter(&photo).fillRect(0, 0, 400, 600, Qt::red);
    const struct {
        const char* Format;
        int Mode;
        QSize Screen;
        Rect Placed;
        QSize Held;
    } cases[] = {
        {"jpg", 0, {200, 150}, {0, 0, 200, 150}, {200, 150}},
        {"jpg", 0, {300, 225}, {0, 0, 300, 224}, {300, 224}},
        {"jpg", 0, {500, 400}, {0, 13, 500, 387}, {500, 374}},
        {"png", 0, {300, 225}, {0, 0, 300, 224}, {300, 224}},
        {"jpg", 1, {640, 200}, {0, 0, 640, 200}, {640, 200}},
        {"jpg", 2, {300, 225}, {-250, -187, 550, 413}, {800, 600}},
        {"png", 0, {1600, 1200}, {0, 0, 1600, 1200}, {800, 600}},
    };
    for (const auto& c : cases) {
        PackageContent content = test::PlainContent(GreenRef);
        content.Items.push_back(
            test::PictureItem(test::Encode(photo, c.Format), std::string(".") + c.Format, c.Mode));
        SlideRun run(content, c.Screen);
        const ComposedItem shown = run.Show(0);
        const TMemImageSlot& slot = run.Loader->Slots()[0];
        EXPECT_EQ(shown.Placed, c.Placed) << c.Format << " mode " << c.Mode;
        EXPECT_EQ(slot.Image.size(), c.Held) << c.Format << " mode " << c.Mode << " on "
                                             << c.Screen.width() << " x " << c.Screen.height();
        EXPECT_EQ(slot.NaturalSize, QSize(800, 600));
        if (c.Mode == 0) {
            const int middle = (c.Placed.Top + c.Placed.Bottom) / 2;
            EXPECT_NEAR(qRed(shown.Picture.pixel(c.Placed.Left + 5, middle)), 255, 12);
            EXPECT_NEAR(qGreen(shown.Picture.pixel(c.Placed.Right - 5, middle)), 255, 12);
            EXPECT_NEAR(qGreen(shown.Picture.pixel(c.Placed.Left + 5, middle)), 0, 12);
        }
    }
}

// A later showing that needs more pixels than the slot holds (the screen grew) decodes the
// picture again; a smaller one is drawn from what the slot holds.
TEST(LoadImage, DecodesAgainOnlyWhenAShowingNeedsMorePixels) {
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QPainter(&photo).fillRect(0, 0, 400, 600, Qt::red);
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(test::PictureItem(test::Encode(photo, "jpg"), ".jpg", 0));
    SlideRun run(content, {400, 300});
    run.Show(0);
    EXPECT_EQ(run.Loader->Slots()[0].Image.size(), QSize(400, 300));
    const std::string package = run.File->Path;
    const std::string kept = package + ".kept";
    std::filesystem::rename(package, kept);
    run.Loader->SetScreenSize({200, 150});
    const ComposedItem smaller = run.Show(0);
    EXPECT_EQ(run.Loader->Slots()[0].Image.size(), QSize(400, 300)) << "drawn from the slot";
    EXPECT_NEAR(qRed(smaller.Picture.pixel(10, 75)), 255, 12);
    run.Loader->SetScreenSize({500, 400});
    EXPECT_FALSE(run.Loader->LoadImage(0, false)) << "more pixels are needed: read again";
    std::filesystem::rename(kept, package);
    const ComposedItem larger = run.Show(0);
    EXPECT_EQ(larger.Placed, (Rect{0, 13, 500, 387}));
    EXPECT_EQ(run.Loader->Slots()[0].Image.size(), QSize(500, 374));
}

TEST(LoadImage, FailsQuietlyAndLeavesTheSlotUnloaded) {
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(test::PictureItem(Bytes(500, 0x33), ".jpg", 2));
    content.Items.push_back(test::PictureItem(test::Encode(Solid(4, 4, Red), "png"), ".doc", 2));
    SlideRun run(content);
    EXPECT_FALSE(run.Loader->LoadImage(0, false));
    EXPECT_FALSE(run.Loader->Slots()[0].Loaded);
    EXPECT_FALSE(run.Loader->LoadImage(1, false));
    EXPECT_FALSE(run.Loader->LoadImage(2, false));
    EXPECT_FALSE(run.Loader->LoadImage(-1, false));
    EXPECT_FALSE(TempHolds("SSIMG"));
}

// A picture followed by more zeros than any decodable picture needs, deflated to about a
// megabyte: the item is broken, and its file is never written.
TEST(LoadImage, RefusesAPictureEntryThatInflatesBeyondAnyPicture) {
    const Bytes picture = test::Encode(Solid(8, 8, Red), "bmp");
    const std::int64_t inflated = MaxPictureFileBytes + (64 << 20);
    const Bytes stream =
        test::DeflateWithZeros(picture, inflated - static_cast<std::int64_t>(picture.size()));
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(test::PictureItem(stream, ".bmp", 2));
    content.Items.push_back(test::PictureItem(picture, ".bmp", 2));
    SlideRun run(content);
    // The record as the bomb states it: the stream, compressed, inflating to its full size.
    ItemRecord& bomb = run.File->Data.Items[0];
    bomb.PackedSize = bomb.Size;
    bomb.Size = static_cast<std::int32_t>(inflated);
    auto shown = run.Loader->LoadImage(0, false);
    ASSERT_FALSE(shown) << "a broken item";
    EXPECT_NE(shown.Error().Detail.find("MiB"), std::string::npos) << shown.Error().Detail;
    EXPECT_FALSE(run.Loader->Slots()[0].Loaded);
    EXPECT_FALSE(TempHolds("SSIMG"));
    // The same picture as an entry of its own size shows.
    EXPECT_EQ(Rgb(run.Show(1).Picture, 400, 300), Rgb(Solid(1, 1, Red), 0, 0));
}

TEST(LoadImage, HandsVideosAndTheDesktopBack) {
    PackageContent content = test::PlainContent(GreenRef);
    content.Items.push_back(test::PictureItem(Bytes(300, 7), ".AVI", 2));
    content.Items.push_back(test::PictureItem(test::Encode(Solid(4, 4, Red), "png"), ".png", 2));
    content.Texts.Effect = "\x09";
    SlideRun run(content);
    auto video = run.Loader->LoadImage(0, false);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->What, ComposedItem::Kind::Video);
    EXPECT_FALSE(std::filesystem::exists(video->VideoFile))
        << "a clip is extracted by the video item, off the GUI thread";
    EXPECT_EQ(std::filesystem::path(video->VideoFile).filename(), "SSIMG.AVI");
    EXPECT_EQ(video->Mode, 2);
    EXPECT_EQ(video->Picture.pixel(400, 300), run.Backdrop.Bitmap().pixel(400, 300))
        << "the clip plays over the background";

    RecordingDesktopSource desktop(Solid(800, 600, 0xFF123456u));
    auto start = run.Loader->LoadImage(1, true, &desktop);
    EXPECT_EQ(desktop.Grabs, 1);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->What, ComposedItem::Kind::Desktop);
    EXPECT_EQ(start->Effect, 9);
    EXPECT_EQ(start->Picture.pixel(400, 300), 0xFF123456u);
    EXPECT_EQ(start->Picture.pixel(0, 0), 0xFF123456u);
}

TEST(LoadImage, RenewsTheBackgroundBeforeEachItem) {
    PackageContent content = test::PlainContent(0x0000FF);  // red
    content.Header.BackColor2 = 0xFF0000;                   // blue
    content.Header.RenewBackground = true;
    content.Header.RandomGradient = true;
    content.Items.push_back(test::PictureItem(test::Encode(Solid(4, 4, Red), "png"), ".png", 2));
    SlideRun run(content);
    std::set<int> kinds;
    for (int i = 0; i < 100; ++i) {
        run.Show(0);
        ASSERT_TRUE(run.Backdrop.Colors());
        kinds.insert(run.Backdrop.Colors()->GradientKind);
        EXPECT_EQ(run.Backdrop.Colors()->First, 0x0000FFu) << "colours stay";
        EXPECT_EQ(run.Backdrop.Colors()->Second, 0xFF0000u);
    }
    EXPECT_EQ(kinds.size(), 8u);
    EXPECT_EQ(*kinds.begin(), 1);
    EXPECT_EQ(*kinds.rbegin(), 8);
}

}  // namespace
}  // namespace glimmer
