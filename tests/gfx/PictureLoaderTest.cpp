// The picture loader on real files of every format it reads, and on broken ones.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "gfx/HeifPictures.h"
#include "gfx/JpegDecoder.h"
#include "gfx/PictureLoader.h"
#include "gfx/TestPictures.h"
#include "support/Colours.h"

namespace glimmer {
namespace {

using test::Bytes;
using test::Rgb;
using test::Solid;
using test::TempDir;
using test::TwoHalves;

using namespace test::opaque;

// The table mixes extensions with and without a leading dot ("DIB"), in upper, lower and mixed
// case, and includes names that must give None: an empty string, a lone dot, ".svgz" and ".mpeg".
// A match that is case-sensitive, or that accepts near names, fails here.
TEST(PictureFormatOf, FollowsTheExtensionTableInAnyCase) {
    const std::pair<const char*, PictureFormat> cases[] = {
        {".bmp", PictureFormat::Bitmap},   {"DIB", PictureFormat::Bitmap},
        {".Rle", PictureFormat::Bitmap},   {".ico", PictureFormat::Icon},
        {".WMF", PictureFormat::Metafile}, {".emf", PictureFormat::EnhancedMetafile},
        {".jpg", PictureFormat::Jpeg},     {".JPEG", PictureFormat::Jpeg},
        {".jpe", PictureFormat::Jpeg},     {".jfif", PictureFormat::Jpeg},
        {".gif", PictureFormat::Gif},      {".png", PictureFormat::Png},
        {".tif", PictureFormat::Tiff},     {".TIFF", PictureFormat::Tiff},
        {".fax", PictureFormat::Tiff},     {".mpeg", PictureFormat::None},
        {".txt", PictureFormat::None},     {"", PictureFormat::None},
        {".", PictureFormat::None},        {".webp", PictureFormat::WebP},
        {".HEIC", PictureFormat::Heif},    {".heif", PictureFormat::Heif},
        {".avif", PictureFormat::Heif},    {".svg", PictureFormat::Svg},
        {".svgz", PictureFormat::None},
    };
    for (const auto& [extension, format] : cases) {
        // Each row streams its extension, so a failure inside the single loop says which row
        // broke.
        EXPECT_EQ(PictureFormatOf(extension), format) << extension;
    }
}

// One row of the parameterised test: the extension, used both in the file name and as
// LoadPicture's argument; the encoder that writes the test picture in that format; and how far
// each channel may stray.
struct FormatCase {
    const char* Extension;
    std::function<Bytes(const QImage&)> Encode;
    int Tolerance;  // per channel; lossy formats only
};

class Formats : public testing::TestWithParam<FormatCase> {};

// Each row writes a 16 x 12 picture with a red left half and a blue right half. It must decode to
// opaque Format_RGB32 at the same size. Columns 1 and 6 must read red and 9 and 14 blue, sampled
// on rows 0, 5 and 11, so the top, middle and bottom are all covered.
TEST_P(Formats, DecodesTheFileToAnOpaque32BitPicture) {
    const FormatCase c = GetParam();
    TempDir folder;
    const std::string file = folder.File(std::string("picture") + c.Extension);
    test::WriteFile(file, c.Encode(TwoHalves(16, 12, Red, Blue)));
    auto picture = LoadPicture(file, c.Extension);
    // The detail is streamed only when the assertion fails. ASSERT ends the row, so a failed load
    // is never dereferenced below.
    ASSERT_TRUE(picture) << picture.Error().Detail;
    EXPECT_EQ(picture->format(), QImage::Format_RGB32);
    // ASSERT rather than EXPECT: with a wrong size, the pixel reads below could fall outside the
    // picture.
    ASSERT_EQ(picture->size(), QSize(16, 12));
    for (const auto& [x, expected] : {std::pair{1, Red}, {6, Red}, {9, Blue}, {14, Blue}}) {
        for (int y : {0, 5, 11}) {
            const QRgb got = picture->pixel(x, y);
            // With a tolerance of 0, EXPECT_NEAR demands an exact match, as the lossless rows
            // need.
            EXPECT_NEAR(qRed(got), qRed(expected), c.Tolerance) << x << ", " << y;
            EXPECT_NEAR(qGreen(got), qGreen(expected), c.Tolerance) << x << ", " << y;
            EXPECT_NEAR(qBlue(got), qBlue(expected), c.Tolerance) << x << ", " << y;
            EXPECT_EQ(qAlpha(got), 255);
        }
    }
}

// The JPEG, WebP and both HEIF rows get 12 per channel; every other row must decode exactly. The
// one bmp writer serves both ".bmp" and ".dib", and EncodeHeif called with true serves the ".avif"
// row.
INSTANTIATE_TEST_SUITE_P(
    EveryReader, Formats,
    testing::Values(
        FormatCase{".png", [](const QImage& p) { return test::Encode(p, "png"); }, 0},
        FormatCase{".bmp", [](const QImage& p) { return test::Encode(p, "bmp"); }, 0},
        FormatCase{".dib", [](const QImage& p) { return test::Encode(p, "bmp"); }, 0},
        FormatCase{".rle", test::EncodeRle8Bitmap, 0}, FormatCase{".gif", test::EncodeGif, 0},
        FormatCase{".tif", [](const QImage& p) { return test::Encode(p, "tiff"); }, 0},
        FormatCase{".ico", [](const QImage& p) { return test::EncodeIcon({p}); }, 0},
        FormatCase{".jpg", [](const QImage& p) { return test::Encode(p, "jpg"); }, 12},
        FormatCase{".webp", [](const QImage& p) { return test::Encode(p, "webp"); }, 12},
        FormatCase{".heic", [](const QImage& p) { return test::EncodeHeif(p); }, 12},
        FormatCase{".avif", [](const QImage& p) { return test::EncodeHeif(p, true); }, 12},
        FormatCase{".svg", test::EncodeSvg, 0}),
    [](const testing::TestParamInfo<FormatCase>& row) {
        // The test name is the extension without its dot, e.g. ".heic" gives "heic". Parameter
        // names in gtest may hold only letters, digits and underscores.
        return std::string(row.param.Extension + 1);
    });

// A HEIF photo taken sideways is stored with a rotation transform, which is part of the picture:
// it comes out upright without any turning at build time.
TEST(PictureLoader, TurnsHeifPhotosByTheirTransform) {
    TempDir folder;
    const std::string file = folder.File("sideways.heic");
    // The stored picture is 48 wide and 32 high. Each case rewrites the same file with only a
    // rotation added, so the decoded size must come out swapped, as 32 x 48.
    const Bytes stored = test::EncodeHeif(TwoHalves(48, 32, Red, Blue));
    const struct {
        int QuarterTurns;
        QRgb Top;
        QRgb Bottom;
    } cases[] = {{1, Blue, Red}, {3, Red, Blue}};  // anticlockwise: the right half goes up
    // One anticlockwise quarter turn brings the blue right half to the top, so row 4 reads blue
    // and row 43 red; three quarter turns put the blue at the bottom.
    for (const auto& c : cases) {
        test::WriteFile(file, test::WithHeifRotation(stored, c.QuarterTurns));
        auto picture = LoadPicture(file, ".heic");
        ASSERT_TRUE(picture) << picture.Error().Detail;
        ASSERT_EQ(picture->size(), QSize(32, 48)) << c.QuarterTurns;
        for (const auto& [y, expected] : {std::pair{4, c.Top}, {43, c.Bottom}}) {
            // Column 16 is the middle of the upright 32-wide picture. Rows 4 and 43 lie near the
            // top and bottom of its 48 rows, far from the colour boundary in the middle.
            const QRgb got = picture->pixel(16, y);
            EXPECT_NEAR(qRed(got), qRed(expected), 12) << c.QuarterTurns << ", " << y;
            EXPECT_NEAR(qBlue(got), qBlue(expected), 12) << c.QuarterTurns << ", " << y;
        }
    }
}

// A drawing may declare any size: it is rendered only when its pixels fit the bound that every
// picture has (a 12000 x 12000 drawing would take 576 MB), whichever way the size is given.
TEST(PictureLoader, RendersDrawingsOnlyWithinThePictureBound) {
    TempDir folder;
    const struct {
        const char* Size;
        bool Fits;
    } cases[] = {
        {R"(width="12000" height="12000")", false},
        {R"(viewBox="0 0 24000 6000")", false},
        {R"(width="3000" height="2000")", true},
    };
    // The size comes either as width and height or only as a viewBox. A viewBox of 24000 x 6000 is
    // 144 million pixels, the same count as 12000 x 12000, so both must be refused.
    for (const auto& c : cases) {
        const std::string file = folder.File("drawing.svg");
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(c.Size) +
                                "><rect width=\"24000\" height=\"12000\" fill=\"red\"/></svg>";
        test::WriteFile(file, Bytes(svg.begin(), svg.end()));
        auto picture = LoadPicture(file, ".svg");
        // The load's success is compared with the row's Fits directly: a drawing over the bound
        // must fail to load, not come back smaller.
        ASSERT_EQ(static_cast<bool>(picture), c.Fits) << c.Size;
        if (c.Fits) {
            EXPECT_EQ(picture->size(), QSize(3000, 2000));
            // Pixel (2990, 1990), near the bottom-right corner, must read red with alpha left out
            // by Rgb. That shows the whole 3000 x 2000 area was drawn.
            EXPECT_EQ(Rgb(*picture, 2990, 1990), 0xFF0000u);
        }
    }
}

TEST(PictureLoader, TakesTheLargestImageOfAnIcon) {
    TempDir folder;
    const std::string file = folder.File("icon.ico");
    // The images are stored as 16, 48 and 32 pixels in that order. Taking the first or the last
    // image would fail; only the 48 x 48 blue one passes.
    test::WriteFile(file, test::EncodeIcon({Solid(16, 16, Red), Solid(48, 48, Blue),
                                            Solid(32, 32, 0xFF00FF00u)}));
    auto picture = LoadPicture(file, ".ico");
    ASSERT_TRUE(picture) << picture.Error().Detail;
    EXPECT_EQ(picture->size(), QSize(48, 48));
    // The icon rows are lossless, so the pixel must equal Blue exactly.
    EXPECT_EQ(picture->pixel(20, 20), Blue);
}

TEST(PictureLoader, ComposesTransparentPartsOverBlack) {
    // One opaque green pixel at x = 0 and three fully transparent ones. After loading, pixel 0
    // must stay green and pixel 3 must read 0, i.e. black.
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(0, 255, 0, 255));
    TempDir folder;
    const std::string file = folder.File("alpha.png");
    test::WriteFile(file, test::Encode(picture, "png"));
    auto loaded = LoadPicture(file, ".png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Rgb(*loaded, 0, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(*loaded, 3, 0), 0u);
}

// Bytes that are not what the extension says, or not a picture at all, fail to load.
TEST(PictureLoader, FailsOnFilesItsDecoderCannotRead) {
    const QImage sample = TwoHalves(16, 12, Red, Blue);
    const Bytes png = test::Encode(sample, "png");
    const Bytes jpeg = test::Encode(sample, "jpg");
    // 3000 copies of one byte value, so the content is no picture of any format.
    const Bytes garbage(3000, 0x5A);
    const struct {
        const char* Extension;
        Bytes Content;
    } cases[] = {
        {".bmp", png},  // a PNG named .bmp: only the bitmap reader is tried
        {".gif", png},
        {".png", jpeg},
        {".jpg", png},
        {".jpg", Bytes(jpeg.begin(), jpeg.begin() + 100)},  // cut inside the header
        {".png", Bytes(png.begin(), png.begin() + 40)},
        {".tif", garbage},
        {".ico", garbage},
        {".rle", garbage},
        {".wmf", garbage},
        {".emf", garbage},
        {".webp", png},
        {".heic", png},
        {".avif", garbage},
        {".svg", garbage},
        {".jpg", Bytes()},
        {".txt", png},
        {".avi", png},
    };
    TempDir folder;
    for (const auto& c : cases) {
        // The same extension goes into the file name and to LoadPicture, so only the bytes
        // disagree with it. Rows share extensions, so the file is rewritten for each one.
        const std::string file = folder.File(std::string("bad") + c.Extension);
        test::WriteFile(file, c.Content);
        // The message gives both the extension and the byte count, which tells rows apart that
        // share an extension, e.g. ".jpg" with 100 bytes and ".jpg" with 0.
        EXPECT_FALSE(LoadPicture(file, c.Extension)) << c.Extension << ", " << c.Content.size();
    }
    // A file that was never written must fail as well.
    EXPECT_FALSE(LoadPicture(folder.File("missing.png"), ".png"));
}

TEST(PictureLoader, RefusesAJpegTooLargeBeforeDecodingIt) {
    Bytes jpeg = test::Encode(Solid(16, 16, Red), "jpg");
    // Claim 60000 x 60000 pixels in the frame header (SOF0: FF C0, length, precision, height,
    // width): 14 GB of pixels.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        // Bytes i+5..i+6 hold the height and i+7..i+8 the width, each big-endian. The loop stops
        // at the first FF C0, and i + 9 < size keeps all four writes inside the buffer.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            break;
        }
    }
    TempDir folder;
    const std::string file = folder.File("huge.jpg");
    test::WriteFile(file, jpeg);
    // The file still holds only 16 x 16 pixels of data. Open must accept the header and report the
    // claimed size, and Decode at full size must then fail.
    auto source = PictureSource::Open(file, ".jpg");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->NaturalSize(), QSize(60000, 60000));
    EXPECT_FALSE(source->Decode(1));
}

// A progressive JPEG whose scans repeat without end keeps libjpeg busy one pass of the picture per
// scan; past the scan limit the picture is broken, below it the repeats are read as usual.
TEST(PictureLoader, FailsAJpegOfMoreScansThanTheLimit) {
    const Bytes progressive = test::EncodeProgressiveJpeg(TwoHalves(48, 32, Red, Blue));
    // This is the number of scans the writer made; the extra repeats needed for each row are
    // counted from it.
    const int ownScans = test::CountJpegScans(progressive);
    ASSERT_GT(ownScans, 1) << "the writer made a progressive picture";
    TempDir folder;
    const struct {
        int Scans;
        bool Decodes;
    } cases[] = {{ownScans, true}, {MaxJpegScans, true}, {MaxJpegScans + 1, false}, {4000, false}};
    for (const auto& c : cases) {
        const Bytes jpeg = test::RepeatLastJpegScan(progressive, c.Scans - ownScans);
        // Checks that the repeated file really has the row's scan count before its decode is
        // judged.
        ASSERT_EQ(test::CountJpegScans(jpeg), c.Scans);
        const std::string file = folder.File("scans.jpg");
        test::WriteFile(file, jpeg);
        auto source = PictureSource::Open(file, ".jpg");
        ASSERT_TRUE(source) << "the header alone is fine";
        auto picture = source->Decode(1);
        EXPECT_EQ(static_cast<bool>(picture), c.Decodes) << c.Scans << " scans";
        if (picture) {
            // (2, 2) lies in the red left half and (45, 2) in the blue right half of the 48 x 32
            // picture. The repeated scans must leave the colours as they were.
            EXPECT_NEAR(qRed(picture->pixel(2, 2)), 255, 16);
            EXPECT_NEAR(qBlue(picture->pixel(45, 2)), 255, 16);
        } else {
            // A refusal must say why: its detail has to contain "scans".
            EXPECT_NE(picture.Error().Detail.find("scans"), std::string::npos)
                << picture.Error().Detail;
        }
    }
}

TEST(PictureLoader, DecodesJpegsReducedAtOneHalfQuarterAndEighth) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The left 32 columns are red and the rest white. Column 0 stays red and the last column white
    // at every reduction, down to 8 x 6.
    QPainter(&picture).fillRect(0, 0, 32, 48, Qt::red);
    TempDir folder;
    const std::string file = folder.File("photo.jpeg");
    test::WriteFile(file, test::Encode(picture, "jpg"));
    auto source = PictureSource::Open(file, ".jpeg");
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->CanReduce());
    EXPECT_EQ(source->NaturalSize(), QSize(64, 48));
    for (const auto& [reduction, size] :
         {std::pair{1, QSize(64, 48)}, {2, QSize(32, 24)}, {4, QSize(16, 12)}, {8, QSize(8, 6)}}) {
        // DecodedSize must predict the decoded size before any decode: 64 x 48 divided by 2, 4 and
        // 8 gives 32 x 24, 16 x 12 and 8 x 6.
        EXPECT_EQ(source->DecodedSize(reduction), size);
        auto decoded = source->Decode(reduction);
        ASSERT_TRUE(decoded) << decoded.Error().Detail;
        ASSERT_EQ(decoded->size(), size) << "reduction " << reduction;
        EXPECT_NEAR(qRed(decoded->pixel(0, 0)), 255, 12);
        EXPECT_NEAR(qGreen(decoded->pixel(0, 0)), 0, 12);
        // Green is 0 in red and 255 in white, so red smeared across to the last column would show
        // here.
        EXPECT_NEAR(qGreen(decoded->pixel(size.width() - 1, 0)), 255, 12);
    }
    // The pixels of a picture of the decoded size are reused.
    QImage lent(32, 24, QImage::Format_RGB32);
    lent.fill(Qt::black);
    const uchar* pixels = lent.constBits();
    // lent is exactly DecodedSize(2), 32 x 24, so the decode writes into its buffer. The same
    // pointer comes back, and red replaces the black fill at (0, 0).
    auto reused = source->Decode(2, std::move(lent));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->constBits(), pixels);
    EXPECT_NEAR(qRed(reused->pixel(0, 0)), 255, 12);
}

// A picture decoded for a showing comes at the size it is shown, never larger than its own: a
// JPEG straight from the decoder, the other formats shrunk after decoding; both by area
// averaging, so a smooth picture keeps its colours wherever it is shrunk.
TEST(PictureLoader, DecodesToTheSizeShownButNeverAboveItsOwn) {
    QImage picture(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // The left half is mostly red and the right mostly blue. Green rises by one per row,
            // from 20 at row 0 to 83 at row 63, so averaging rows can be checked against the ramp.
            picture.setPixel(x, y, x < 48 ? qRgb(230, 20 + y, 20) : qRgb(20, 20 + y, 230));
        }
    }
    TempDir folder;
    for (const char* format : {"jpg", "png"}) {
        const std::string file = folder.File(std::string("photo.") + format);
        test::WriteFile(file, test::Encode(picture, format));
        // The extension is given here without its dot. JPEG and PNG run the same cases, taking the
        // decoder path and the shrink-after-decode path named in the comment above.
        auto source = PictureSource::Open(file, format);
        ASSERT_TRUE(source);
        // Any size up to 96 x 64 comes back as asked, including 36 x 24, 50 x 40 and 7 x 5. Larger
        // sides are cut one by one, so 300 x 10 gives 96 x 10, and 0 x 0 gives 1 x 1.
        const struct {
            QSize Asked, Given;
        } cases[] = {
            {{96, 64}, {96, 64}},  {{48, 32}, {48, 32}}, {{36, 24}, {36, 24}},
            {{50, 40}, {50, 40}},  {{7, 5}, {7, 5}},     {{200, 120}, {96, 64}},
            {{300, 10}, {96, 10}}, {{0, 0}, {1, 1}},
        };
        for (const auto& c : cases) {
            auto decoded = source->DecodeToSize(c.Asked);
            ASSERT_TRUE(decoded) << decoded.Error().Detail;
            ASSERT_EQ(decoded->size(), c.Given) << format << " " << c.Asked.width();
            EXPECT_EQ(decoded->format(), QImage::Format_RGB32);
            // Only the 1 x 1 result is narrower than 4; there w / 4 is 0, and the samples could
            // not tell the halves apart.
            if (c.Given.width() < 4) {
                continue;
            }
            // The left and right halves, and the green ramp from top to bottom.
            const int w = c.Given.width();
            const int h = c.Given.height();
            const QRgb left = decoded->pixel(w / 4, h / 2);
            const QRgb right = decoded->pixel(w - 1 - w / 4, h / 2);
            EXPECT_NEAR(qRed(left), 230, 10) << format << " " << w;
            EXPECT_NEAR(qBlue(right), 230, 10) << format << " " << w;
            // This maps the middle output row back onto the 64-row ramp. For h = 32: 20 + (16 * 64
            // + 32) / 32 = 53, while source rows 32 and 33 average 52.5. For h = 10 it gives 55.
            const int middleGreen = 20 + (h / 2 * 64 + 32) / h;
            EXPECT_NEAR(qGreen(left), middleGreen, 8) << format << " " << w;
        }
    }
}

// Damaged data and a picture too large to decode fail as they do at the picture's own size; the
// pixels of a picture of the asked size are lent to the decode.
TEST(PictureLoader, DecodesAJpegToSizeIntoLentPixelsOrFails) {
    const QImage picture = TwoHalves(64, 48, Red, Blue);
    const Bytes jpeg = test::Encode(picture, "jpg");
    TempDir folder;
    const std::string file = folder.File("photo.jpg");
    test::WriteFile(file, jpeg);
    // lent is exactly the 20 x 15 asked for, although 64 / 20 is no power of two, so its pixels
    // must be the ones returned.
    QImage lent(20, 15, QImage::Format_RGB32);
    lent.fill(Qt::black);
    const uchar* pixels = lent.constBits();
    auto reused = DecodeJpegToSize(file, {20, 15}, std::move(lent), MaxPictureBytes);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->constBits(), pixels);
    // (2, 7) lies in the red part and (17, 7) in the blue part of the 20-wide result.
    EXPECT_NEAR(qRed(reused->pixel(2, 7)), 255, 12);
    EXPECT_NEAR(qBlue(reused->pixel(17, 7)), 255, 12);

    // Only the first 100 bytes are written, which cuts the file inside its header.
    test::WriteFile(file, Bytes(jpeg.begin(), jpeg.begin() + 100));
    EXPECT_FALSE(DecodeJpegToSize(file, {20, 15}, {}, MaxPictureBytes));
    test::WriteFile(file, jpeg);
    // 64 x 48 pixels at 4 bytes each is 12288 bytes. A byte limit one below that must fail even at
    // the picture's own size.
    EXPECT_FALSE(DecodeJpegToSize(file, {64, 48}, {}, 64 * 48 * 4 - 1));
    EXPECT_FALSE(DecodeJpegToSize(folder.File("missing.jpg"), {20, 15}, {}, MaxPictureBytes));
}

TEST(PictureLoader, DecodesGrayJpegsToEqualChannels) {
    // An 8-bit grayscale JPEG of value 90 must decode to three equal channels within 2 of 90.
    QImage gray(8, 8, QImage::Format_Grayscale8);
    gray.fill(90);
    TempDir folder;
    const std::string file = folder.File("gray.jpg");
    test::WriteFile(file, test::Encode(gray, "jpg"));
    auto picture = LoadPicture(file, ".jpg");
    ASSERT_TRUE(picture);
    const QRgb pixel = picture->pixel(3, 3);
    EXPECT_NEAR(qRed(pixel), 90, 2);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qRed(pixel), qBlue(pixel));
}

// The expected reduction is the largest of 1, 2, 4 and 8 whose reduced size still covers the drawn
// size on both sides. 100 x 50 still gives 8, so 8 is the ceiling.
TEST(ReductionFor, ReducesOnlyWhileThePictureStaysAsLargeAsDrawn) {
    const struct {
        QSize Natural, Drawn;
        int Reduction;
    } cases[] = {
        {{6000, 4000}, {1620, 1080}, 2}, {{6000, 4000}, {1000, 700}, 4},
        {{6000, 4000}, {700, 400}, 8},   {{6000, 4000}, {100, 50}, 8},
        {{1000, 1000}, {500, 500}, 2},   {{1000, 1000}, {501, 500}, 1},
        {{400, 300}, {800, 600}, 1},     {{4000, 3000}, {1920, 1080}, 2},
        {{1001, 1001}, {501, 501}, 2},  // sides round up: 501 x 501 at one half
    };
    for (const auto& c : cases) {
        // For example, 6000 x 4000 drawn at 1000 x 700: one quarter, 1500 x 1000, still covers it,
        // but one eighth, 750 x 500, falls short, so 4. Likewise 1000 halves to 500, which covers
        // 500 but not 501.
        EXPECT_EQ(ReductionFor(c.Natural, c.Drawn), c.Reduction)
            << c.Natural.width() << " x " << c.Natural.height() << " drawn " << c.Drawn.width()
            << " x " << c.Drawn.height();
    }
}

}  // namespace
}  // namespace glimmer
