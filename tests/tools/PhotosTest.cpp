// Photos as users have them, through the real glimmer-pack: small asymmetric JPEGs stored in
// each EXIF orientation, with a tag written here, must come out of the package upright, at the
// right size and with the rest of their EXIF block; --max-size reduces only what is too large.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "gfx/JpegDecoder.h"
#include "gfx/PictureLoader.h"
#include "gfx/TestPictures.h"
#include "support/JpegSegments.h"
#include "tools/PackTool.h"

namespace glimmer::test {
namespace {

namespace fs = std::filesystem;

// The four corners of the upright picture, all different, so every one of the eight
// orientations puts a different colour in the top left.
constexpr std::array<QRgb, 4> CornerColors{qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 60, 230),
                                           qRgb(240, 220, 30)};

QImage UprightPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(0, 0, w / 2, h / 2, QColor(CornerColors[0]));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(CornerColors[1]));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(CornerColors[2]));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(CornerColors[3]));
    return picture;
}

// Where stored pixel (x, y) is seen, as EXIF defines the orientations by the places of the
// stored picture's row 0 and column 0 (for example 6: row 0 on the right, column 0 at the top).
QPoint SeenAt(int orientation, int x, int y, QSize upright) {
    const int w = upright.width();
    const int h = upright.height();
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {w - 1 - y, x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {y, h - 1 - x};
        default:
            return {x, y};
    }
}

// The pixels a camera stores for upright when it writes orientation.
QImage StoredPicture(const QImage& upright, int orientation) {
    const QSize size = orientation >= 5 ? upright.size().transposed() : upright.size();
    QImage stored(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            stored.setPixel(x, y, upright.pixel(SeenAt(orientation, x, y, upright.size())));
        }
    }
    return stored;
}

Bytes Encode(const QImage& picture, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format, quality)) << format;
    return Bytes(bytes.begin(), bytes.end());
}

// The stored pixels, never turned by an orientation tag.
QImage Decode(const Bytes& bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// A one-colour GIF, which Qt cannot write: every pixel is coded as a literal after a clear
// code, so the LZW table never grows past its first width of 3 bits.
Bytes PlainGif(QSize size) {
    Bytes gif{'G', 'I', 'F', '8', '9', 'a'};
    Put16(gif, static_cast<unsigned>(size.width()), false);
    Put16(gif, static_cast<unsigned>(size.height()), false);
    gif.insert(gif.end(), {0x80, 0, 0, 200, 60, 60, 255, 255, 255});  // two colours
    gif.push_back(0x2C);
    Put32(gif, 0, false);
    Put16(gif, static_cast<unsigned>(size.width()), false);
    Put16(gif, static_cast<unsigned>(size.height()), false);
    gif.insert(gif.end(), {0, 2});  // no local colours; LZW minimum code size 2
    Bytes codes;
    unsigned bits = 0;
    int count = 0;
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < size.width() * size.height(); ++i) {
        put(4);  // clear
        put(0);
    }
    put(5);  // end
    if (count > 0) {
        codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    }
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(255, codes.size() - at);
        gif.push_back(static_cast<std::uint8_t>(block));
        gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + block));
    }
    gif.insert(gif.end(), {0, 0x3B});
    return gif;
}

// A simple WebP (one VP8 or VP8L chunk) made an extended one that carries exif in an EXIF chunk.
Bytes WebpWithExif(const Bytes& webp, const Bytes& exif, QSize size) {
    Bytes out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    Put32(out, 10, false);
    out.insert(out.end(), {0x08, 0, 0, 0});  // flags: EXIF present
    for (const int extent : {size.width() - 1, size.height() - 1}) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(extent), static_cast<std::uint8_t>(extent >> 8),
                    static_cast<std::uint8_t>(extent >> 16)});
    }
    out.insert(out.end(), webp.begin() + 12, webp.end());
    out.insert(out.end(), {'E', 'X', 'I', 'F'});
    Put32(out, static_cast<unsigned>(exif.size()), false);
    out.insert(out.end(), exif.begin(), exif.end());
    if (exif.size() % 2 != 0) {
        out.push_back(0);
    }
    const auto riffSize = static_cast<unsigned>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    }
    return out;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// The centre of each quarter of picture, where JPEG's blur at colour edges does not reach.
void ExpectUprightCorners(const QImage& picture, const std::string& where) {
    const int w = picture.width();
    const int h = picture.height();
    const std::array<QPoint, 4> centres{QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                                        QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)};
    for (std::size_t i = 0; i < centres.size(); ++i) {
        EXPECT_LE(ChannelDistance(picture.pixel(centres[i]), CornerColors[i]), 40)
            << where << " corner " << i;
    }
}

// Pictures with detail all over, so that their scan data is long and varied.
QImage GrainyPictureForTail() {
    QImage picture(96, 64, QImage::Format_RGB32);
    std::uint32_t seed = 99;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, qRgb(static_cast<int>(seed >> 24), (x * 5) & 0xFF, y * 3));
        }
    }
    return picture;
}

class PhotoBuild : public ::testing::Test {
protected:
    // Packs one item file and returns what the package holds for it.
    Bytes PackedItem(const Bytes& file, const std::string& name,
                     const std::vector<std::string>& extra = {}) {
        WriteFile(Tool.File(name), file);
        const QJsonObject manifest{{"items", QJsonArray{QJsonObject{{"file", name.c_str()}}}}};
        const std::string manifestPath = Tool.File("manifest.json");
        const QByteArray json = QJsonDocument(manifest).toJson();
        WriteFile(manifestPath, Bytes(json.begin(), json.end()));
        const ProcessResult run = Tool.Build(manifestPath, "saver", extra);
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
        LastStderr = run.Stderr;
        const fs::path out = Tool.Extract(Tool.Folder() / "saver");
        EXPECT_FALSE(out.empty());
        const std::string ext = fs::path(name).extension().string();
        return ReadFile((out / ("item-0000" + ext)).string());
    }

    PackTool Tool;
    std::string LastStderr;
};

struct OrientationCase {
    int Orientation;
    QSize Upright;  // multiples of 16 turn losslessly; others have partial edge blocks
    bool BigEndian;
};

void PrintTo(const OrientationCase& c, std::ostream* out) {
    *out << "orientation " << c.Orientation << " " << c.Upright.width() << "x" << c.Upright.height()
         << (c.BigEndian ? " MM" : " II");
}

class OrientationTest : public PhotoBuild, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, ComesOutUprightWithItsExifKept) {
    const OrientationCase& c = GetParam();
    const QImage upright = UprightPicture(c.Upright);
    const QImage stored = StoredPicture(upright, c.Orientation);
    ExifBlock exif{c.Orientation, c.BigEndian};
    const Bytes photo = WithSegment(Encode(stored, "JPG"), exif.Segment());

    const Bytes packed = PackedItem(photo, "photo.jpg");
    EXPECT_EQ(LastStderr, "");
    const QImage seen = Decode(packed);
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen.size(), c.Upright);
    ExpectUprightCorners(seen, "packed");

    // The same block, the orientation now upright: make, byte order and offsets kept.
    exif.Orientation = 1;
    EXPECT_TRUE(Contains(packed, exif.Segment()));
    if (c.Orientation == 1) {
        EXPECT_TRUE(packed == photo);
    }
    // Whole blocks are moved, not re-encoded: the pixels are the stored ones, turned.
    const bool wholeBlocks = c.Upright.width() % 16 == 0 && c.Upright.height() % 16 == 0;
    if (wholeBlocks && c.Orientation != 1) {
        const QImage original = Decode(photo);
        int worst = 0;
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                const QPoint at = SeenAt(c.Orientation, x, y, c.Upright);
                worst = std::max(worst, ChannelDistance(original.pixel(x, y), seen.pixel(at)));
            }
        }
        EXPECT_LE(worst, 2);
    }
}

// WebP photos carry their orientation in an EXIF chunk, which Qt's reader ignores: a turned one
// is packed turned upright, lossless ones losslessly.
TEST_P(OrientationTest, WebpComesOutUpright) {
    const OrientationCase& c = GetParam();
    const QImage upright = UprightPicture(c.Upright);
    const QImage stored = StoredPicture(upright, c.Orientation);
    for (const int quality : {100, 90}) {  // 100: Qt writes lossless WebP
        const Bytes photo =
            WebpWithExif(Encode(stored, "webp", quality),
                         ExifBlock{c.Orientation, c.BigEndian}.Tiff(), stored.size());
        const Bytes packed = PackedItem(photo, "photo.webp");
        EXPECT_EQ(LastStderr, "");
        WriteFile(Tool.File("packed.webp"), packed);
        const auto seen = LoadPicture(Tool.File("packed.webp"), ".webp");
        ASSERT_TRUE(seen) << seen.Error().Detail;
        EXPECT_EQ(seen->size(), c.Upright);
        ExpectUprightCorners(*seen, "quality " + std::to_string(quality));
        if (c.Orientation == 1) {
            EXPECT_TRUE(packed == photo);
        } else if (quality == 100) {
            EXPECT_EQ(*seen, upright.convertToFormat(QImage::Format_RGB32));
        }
    }
}

std::vector<OrientationCase> OrientationCases() {
    std::vector<OrientationCase> cases;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const QSize size : {QSize(48, 32), QSize(45, 27)}) {
            for (const bool bigEndian : {false, true}) {
                cases.push_back({orientation, size, bigEndian});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllEight, OrientationTest, ::testing::ValuesIn(OrientationCases()),
                         [](const ::testing::TestParamInfo<OrientationCase>& param) {
                             const OrientationCase& c = param.param;
                             return "Orientation" + std::to_string(c.Orientation) + "_" +
                                    std::to_string(c.Upright.width()) + "x" +
                                    std::to_string(c.Upright.height()) +
                                    (c.BigEndian ? "_Motorola" : "_Intel");
                         });

struct DamagedExif {
    const char* Name;
    ExifBlock Block;
};

void PrintTo(const DamagedExif& d, std::ostream* out) {
    *out << d.Name;
}

class DamagedExifTest : public PhotoBuild, public ::testing::WithParamInterface<DamagedExif> {};

TEST_P(DamagedExifTest, LeavesThePhotoAsItIs) {
    const DamagedExif& damaged = GetParam();
    const QImage stored = StoredPicture(UprightPicture({48, 32}), damaged.Block.Orientation);
    const Bytes photo = WithSegment(Encode(stored, "JPG"), damaged.Block.Segment());
    EXPECT_TRUE(PackedItem(photo, "photo.jpg") == photo);
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedExifTest,
                         ::testing::Values(DamagedExif{"IfdPastTheEnd", {6, false, 4000}},
                                           DamagedExif{"IfdInsideTheHeader", {6, true, 4}},
                                           DamagedExif{"MoreEntriesThanBytes", {6, false, 8, 900}},
                                           DamagedExif{"OrientationNotAShort", {6, true, 8, 2, 4}},
                                           DamagedExif{"OrientationOutOfRange", {9, false}},
                                           DamagedExif{"OrientationZero", {0, true}}),
                         [](const ::testing::TestParamInfo<DamagedExif>& param) {
                             return param.param.Name;
                         });

TEST_F(PhotoBuild, ByteOrderMarkUnknownLeavesThePhotoAsItIs) {
    Bytes segment = ExifBlock{6, false}.Segment();
    segment[10] = 'X';  // "XI" after the signature
    segment[11] = 'X';
    const Bytes photo =
        WithSegment(Encode(StoredPicture(UprightPicture({48, 32}), 6), "JPG"), segment);
    EXPECT_TRUE(PackedItem(photo, "photo.jpg") == photo);
}

// The orientation is read from the photo's first segments alone, up to a bound of a megabyte: an
// EXIF block behind other metadata is found, one past the bound is not looked for.
struct HeaderCase {
    const char* Name;
    int OtherSegments;  // APP2 segments of 60,000 bytes before the EXIF block
    bool Exif;
    bool Turned;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.Name;
}

// An APP segment of size bytes of filler that no reader looks into.
Bytes FillerSegment(std::uint8_t marker, std::size_t size) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i) {
        payload[i] = static_cast<std::uint8_t>(i * 7);
    }
    return MarkerSegment(marker, payload);
}

class HeaderOrientationTest : public PhotoBuild,
                              public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderOrientationTest, FindsTheOrientationInTheHeaderOnly) {
    const HeaderCase& c = GetParam();
    const QSize upright(48, 32);
    Bytes segments;
    for (int i = 0; i < c.OtherSegments; ++i) {
        const Bytes other = FillerSegment(0xE2, 60000);
        segments.insert(segments.end(), other.begin(), other.end());
    }
    if (c.Exif) {
        const Bytes exif = ExifBlock{6}.Segment();
        segments.insert(segments.end(), exif.begin(), exif.end());
    }
    const Bytes photo =
        WithSegment(Encode(StoredPicture(UprightPicture(upright), 6), "JPG"), segments);

    const Bytes packed = PackedItem(photo, "photo.jpg");
    EXPECT_EQ(LastStderr, "");
    if (!c.Turned) {
        EXPECT_TRUE(packed == photo);
        return;
    }
    const QImage seen = Decode(packed);
    EXPECT_EQ(seen.size(), upright);
    ExpectUprightCorners(seen, c.Name);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderOrientationTest,
                         ::testing::Values(HeaderCase{"NoExif", 0, false, false},
                                           HeaderCase{"ExifAfterOtherSegments", 2, true, true},
                                           HeaderCase{"ExifPastTheFirstRead", 3, true, true},
                                           HeaderCase{"ExifPastTheBound", 18, true, false}),
                         [](const ::testing::TestParamInfo<HeaderCase>& param) {
                             return param.param.Name;
                         });

// The build checks a one-scan JPEG from its markers, without decoding it, where that tells the
// runtime decoder's verdict: whatever follows the scan data must still be judged as the decoder
// judges it when it finishes the picture.
struct ScanTailCase {
    const char* Name;
    Bytes Tail;  // replaces the picture's end marker
    bool Accepted;
};

void PrintTo(const ScanTailCase& c, std::ostream* out) {
    *out << c.Name;
}

class ScanTailTest : public PhotoBuild, public ::testing::WithParamInterface<ScanTailCase> {};

TEST_P(ScanTailTest, IsJudgedAsTheDecoderJudgesIt) {
    const ScanTailCase& c = GetParam();
    Bytes photo = Encode(GrainyPictureForTail(), "JPG");
    ASSERT_EQ(photo[photo.size() - 2], 0xFF);
    ASSERT_EQ(photo.back(), 0xD9);
    photo.erase(photo.end() - 2, photo.end());
    photo.insert(photo.end(), c.Tail.begin(), c.Tail.end());
    const std::string path = Tool.File("photo.jpg");
    WriteFile(path, photo);
    EXPECT_EQ(DecodeJpeg(path, 8, {}, MaxPictureBytes).HasValue(), c.Accepted);

    const QByteArray json =
        QJsonDocument(QJsonObject{{"items", QJsonArray{QJsonObject{{"file", "photo.jpg"}}}}})
            .toJson();
    WriteFile(Tool.File("manifest.json"), Bytes(json.begin(), json.end()));
    const ProcessResult run = Tool.Build(Tool.File("manifest.json"), "saver");
    EXPECT_EQ(run.ExitCode, c.Accepted ? 0 : 1) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("photo.jpg: cannot be shown") != std::string::npos, !c.Accepted)
        << run.Stderr;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, ScanTailTest,
    ::testing::Values(
        ScanTailCase{"EndMarker", {0xFF, 0xD9}, true}, ScanTailCase{"FileEndsInTheData", {}, true},
        ScanTailCase{"CommentThenEnd", {0xFF, 0xFE, 0, 4, 'h', 'i', 0xFF, 0xD9}, true},
        ScanTailCase{"DamagedTableAfterTheScan", {0xFF, 0xC4, 0, 3, 0, 0xFF, 0xD9}, false},
        ScanTailCase{"SecondScan", {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9}, false}),
    [](const ::testing::TestParamInfo<ScanTailCase>& param) { return param.param.Name; });

struct ReduceCase {
    const char* Name;
    const char* File;
    const char* Format;
    QSize Size;  // as seen, upright
    int Orientation;
    const char* MaxSize;
    QSize Expected;  // empty: the file is packed byte for byte
};

void PrintTo(const ReduceCase& c, std::ostream* out) {
    *out << c.Name;
}

class MaxSizeTest : public PhotoBuild, public ::testing::WithParamInterface<ReduceCase> {};

TEST_P(MaxSizeTest, ReducesOnlyWhatIsTooLarge) {
    const ReduceCase& c = GetParam();
    const QImage upright = UprightPicture(c.Size);
    Bytes file = std::string(c.Format) == "GIF"
                     ? PlainGif(c.Size)
                     : Encode(StoredPicture(upright, c.Orientation), c.Format);
    ExifBlock exif{c.Orientation, true};
    if (std::string(c.Format) == "JPG") {
        file = WithSegment(file, exif.Segment());
    }
    const Bytes packed = PackedItem(file, c.File, {"--max-size", c.MaxSize});
    EXPECT_EQ(LastStderr, "");
    ASSERT_EQ(Decode(file).size(), StoredPicture(upright, c.Orientation).size());
    if (c.Expected.isEmpty()) {
        EXPECT_TRUE(packed == file);
        return;
    }
    const QImage seen = Decode(packed);
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen.size(), c.Expected);
    ExpectUprightCorners(seen, c.Name);
    // Still in its own format, so the name's extension still tells the runtime's decoder.
    const Bytes head(packed.begin(), packed.begin() + 2);
    const Bytes originalHead(file.begin(), file.begin() + 2);
    EXPECT_TRUE(head == originalHead);
    if (std::string(c.Format) == "JPG") {
        exif.Orientation = 1;
        EXPECT_TRUE(Contains(packed, exif.Segment()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MaxSizeTest,
    ::testing::Values(
        ReduceCase{"JpegWider", "big.jpg", "JPG", {200, 100}, 1, "50x50", {50, 25}},
        ReduceCase{"JpegTaller", "tall.jpeg", "JPG", {90, 180}, 1, "100x60", {30, 60}},
        ReduceCase{
            "JpegSidewaysReducedUpright", "side.jpg", "JPG", {160, 80}, 6, "80x80", {80, 40}},
        ReduceCase{
            "JpegMirroredReducedUpright", "mirror.jpg", "JPG", {64, 96}, 7, "48x48", {32, 48}},
        ReduceCase{
            "JpegScaledThenTurned", "scaled.jpg", "JPG", {640, 480}, 8, "300x300", {300, 225}},
        ReduceCase{"JpegThatFitsIsKept", "fits.jpg", "JPG", {40, 30}, 1, "40x30", {}},
        ReduceCase{"PngReducedAsPng", "big.png", "PNG", {120, 60}, 1, "30x30", {30, 15}},
        ReduceCase{"BmpReducedAsBmp", "big.bmp", "BMP", {64, 64}, 1, "32x100", {32, 32}},
        ReduceCase{"TiffReducedAsTiff", "big.tif", "TIFF", {100, 40}, 1, "50x50", {50, 20}},
        ReduceCase{"PngThatFitsIsKept", "small.png", "PNG", {20, 10}, 1, "30x30", {}},
        ReduceCase{"GifIsLeftAlone", "anim.gif", "GIF", {100, 100}, 1, "10x10", {}}),
    [](const ::testing::TestParamInfo<ReduceCase>& param) { return param.param.Name; });

TEST_F(PhotoBuild, MaxSizeMustBeASize) {
    WriteFile(Tool.File("a.png"), Encode(UprightPicture({8, 8}), "PNG"));
    const QByteArray json = QJsonDocument(QJsonObject{
                                              {"items", QJsonArray{QJsonObject{{"file", "a.png"}}}},
                                          })
                                .toJson();
    WriteFile(Tool.File("manifest.json"), Bytes(json.begin(), json.end()));
    for (const char* bad : {"0x10", "10x", "x10", "ten", "10x99999", "-5x5"}) {
        const ProcessResult run =
            Tool.Build(Tool.File("manifest.json"), "saver", {"--max-size", bad});
        EXPECT_EQ(run.ExitCode, 1) << bad;
        EXPECT_TRUE(IsOneLine(run.Stderr)) << bad << ": " << run.Stderr;
        EXPECT_NE(run.Stderr.find("--max-size"), std::string::npos) << run.Stderr;
        EXPECT_FALSE(fs::exists(Tool.Folder() / "saver")) << bad;
    }
}

// A photo the runtime could not decode is refused, whatever its EXIF block says: the saver
// would show only its background for it.
TEST_F(PhotoBuild, BrokenJpegIsRefusedWithOneLine) {
    const Bytes whole =
        WithSegment(Encode(UprightPicture({48, 32}), "JPG"), ExifBlock{6}.Segment());
    const std::size_t headerEnd = 2 + 2 + 16 + ExifBlock{6}.Segment().size();
    for (const std::size_t cut : {headerEnd + 10, std::size_t{40}, std::size_t{28}}) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        WriteFile(Tool.File("cut.jpg"),
                  Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        const QByteArray json =
            QJsonDocument(QJsonObject{{"items", QJsonArray{QJsonObject{{"file", "cut.jpg"}}}}})
                .toJson();
        WriteFile(Tool.File("manifest.json"), Bytes(json.begin(), json.end()));
        const ProcessResult run = Tool.Build(Tool.File("manifest.json"), "saver");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(IsOneLine(run.Stderr)) << run.Stderr;
        EXPECT_NE(run.Stderr.find("items[0]: "), std::string::npos) << run.Stderr;
        EXPECT_NE(run.Stderr.find("cut.jpg: cannot be shown"), std::string::npos) << run.Stderr;
        EXPECT_FALSE(fs::exists(Tool.Folder() / "saver"));
    }
}

// Something like a photo: smooth light with grain, which a coarse JPEG keeps small.
QImage GrainyPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 27) - 16;
            picture.setPixel(x, y,
                             qRgb(std::clamp(80 + x / 6 + grain, 0, 255),
                                  std::clamp(120 + y / 5 + grain, 0, 255),
                                  std::clamp(200 - x / 8 + grain, 0, 255)));
        }
    }
    return picture;
}

// A one-bit palette PNG of random dots: small as it is, large once smoothed into greys.
Bytes DottedPng(QSize size) {
    QImage picture(size, QImage::Format_Mono);
    std::uint32_t seed = 777;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, seed >> 31);
        }
    }
    return Encode(picture, "PNG");
}

struct NeverLargerCase {
    const char* Name;
    const char* File;
    Bytes (*Make)();
    const char* MaxSize;
};

void PrintTo(const NeverLargerCase& c, std::ostream* out) {
    *out << c.Name;
}

class NeverLargerTest : public PhotoBuild, public ::testing::WithParamInterface<NeverLargerCase> {};

TEST_P(NeverLargerTest, ReducedPictureIsNoLargerThanItsOriginal) {
    const NeverLargerCase& c = GetParam();
    const Bytes file = c.Make();
    const Bytes packed = PackedItem(file, c.File, {"--max-size", c.MaxSize});
    EXPECT_LE(packed.size(), file.size());
    const QImage seen = Decode(packed);
    EXPECT_FALSE(seen.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NeverLargerTest,
    ::testing::Values(NeverLargerCase{"CoarseJpegHalved", "coarse.jpg",
                                      [] {
                                          return Encode(GrainyPicture({800, 600}), "JPG", 30);
                                      },
                                      "400x300"},
                      NeverLargerCase{"CoarseJpegBarelyReduced", "barely.jpg",
                                      [] {
                                          return Encode(GrainyPicture({800, 600}), "JPG", 30);
                                      },
                                      "790x600"},
                      NeverLargerCase{"PalettePngReduced", "dots.png",
                                      [] {
                                          return DottedPng({300, 300});
                                      },
                                      "200x200"}),
    [](const ::testing::TestParamInfo<NeverLargerCase>& param) { return param.param.Name; });

}  // namespace
}  // namespace glimmer::test
