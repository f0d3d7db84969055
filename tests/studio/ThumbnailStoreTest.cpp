// The studio's thumbnail store with real files: photos with every EXIF orientation, the disk
// cache across stores, broken files, and clips and sounds through GStreamer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gfx/TestPictures.h"
#include "studio/thumbnails/ThumbnailCache.h"
#include "studio/thumbnails/ThumbnailStore.h"
#include "support/JpegSegments.h"
#include "support/MediaFiles.h"
#include "support/TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
// GLib's constructor makes its first block of quarks when the library is loaded and leaks it on
// purpose once GStreamer's quarks outgrow it. Only allocations made while libraries are loaded
// are passed over: a leak in our own use of GLib or GStreamer is still reported. GLib is built
// without frame pointers, so only the full unwinder sees where its allocations came from. The
// loader is named by its file as well as by its function: where no symbols of it are installed
// the stack shows only the file.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\nleak:ld-linux-x86-64.so.2\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

namespace glimmer::studio {
namespace {

using test::Bytes;
using test::ChannelDistance;
using test::ExifBlock;
using test::WithSegment;

constexpr QRgb Red = 0xFF0000;
constexpr QRgb Green = 0x00FF00;
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Yellow = 0xFFFF00;

// Stored quarters: red top left, green top right, blue bottom left, yellow bottom right.
QImage Quarters(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(
                x, y, 0xFF000000u | (y < h ? (x < w ? Red : Green) : (x < w ? Blue : Yellow)));
        }
    }
    return picture;
}

// Runs a store on its own folders and waits for its answers on this thread's event loop.
class StoreRun {
public:
    StoreRun(const QString& cacheFolder, QSize size)
        : Store(std::make_unique<ThumbnailStore>(cacheFolder, size)) {
        QObject::connect(Store.get(), &ThumbnailStore::ready,
                         [this](const QString& path, const Thumbnail& thumbnail) {
                             Answers.emplace_back(path, thumbnail);
                         });
    }

    // Waits until count answers have come, or a minute has passed.
    bool WaitForAnswers(std::size_t count) {
        QElapsedTimer waited;
        waited.start();
        while (Answers.size() < count && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return Answers.size() >= count;
    }

    // The answer for path after asking for it alone.
    Thumbnail Ask(const std::string& path) {
        const std::size_t before = Answers.size();
        Store->request(QString::fromStdString(path));
        EXPECT_TRUE(WaitForAnswers(before + 1)) << path;
        if (Answers.size() <= before) {
            return {};
        }
        EXPECT_EQ(Answers.back().first.toStdString(), path);
        return Answers.back().second;
    }

    std::unique_ptr<ThumbnailStore> Store;
    std::vector<std::pair<QString, Thumbnail>> Answers;
};

class ThumbnailStoreTest : public ::testing::Test {
protected:
    QString CacheFolder() const { return QString::fromStdString(Folder.File("cache")); }

    test::TempDir Folder;
};

struct OrientationCase {
    int Orientation;
    bool BigEndian;
    QSize Stored;
    QSize Box;
    QSize Thumbnail;              // the upright thumbnail's size
    std::array<QRgb, 4> Upright;  // top left, top right, bottom left, bottom right
};

void PrintTo(const OrientationCase& c, std::ostream* out) {
    *out << "orientation " << c.Orientation << (c.BigEndian ? " MM " : " II ") << c.Stored.width()
         << "x" << c.Stored.height();
}

class OrientationTest : public ThumbnailStoreTest,
                        public ::testing::WithParamInterface<OrientationCase> {};

// The quarters' colours follow the EXIF definitions: 2 mirrors left and right, 3 turns half
// round, 4 mirrors top and bottom, 5 transposes, 6 needs a quarter turn clockwise, 7 transposes
// across the other diagonal, 8 needs a quarter turn anticlockwise.
const OrientationCase OrientationCases[] = {
    {1, false, {128, 64}, {64, 64}, {64, 32}, {Red, Green, Blue, Yellow}},
    {2, false, {128, 64}, {64, 64}, {64, 32}, {Green, Red, Yellow, Blue}},
    {3, true, {128, 64}, {64, 64}, {64, 32}, {Yellow, Blue, Green, Red}},
    {4, false, {128, 64}, {64, 64}, {64, 32}, {Blue, Yellow, Red, Green}},
    {5, true, {128, 64}, {64, 64}, {32, 64}, {Red, Blue, Green, Yellow}},
    {6, false, {128, 64}, {64, 64}, {32, 64}, {Blue, Red, Yellow, Green}},
    {7, false, {128, 64}, {64, 64}, {32, 64}, {Yellow, Green, Blue, Red}},
    {8, true, {128, 64}, {64, 64}, {32, 64}, {Green, Yellow, Red, Blue}},
    // Large enough for a decode at 1/8 of the stored size before the turn.
    {6, true, {1024, 512}, {64, 64}, {32, 64}, {Blue, Red, Yellow, Green}},
    {3, false, {1024, 512}, {96, 96}, {96, 48}, {Yellow, Blue, Green, Red}},
    {8, false, {1024, 512}, {96, 96}, {48, 96}, {Green, Yellow, Red, Blue}},
    // Smaller than the box: shown at its own size, never enlarged.
    {5, false, {40, 20}, {64, 64}, {20, 40}, {Red, Blue, Green, Yellow}},
};

TEST_P(OrientationTest, ShowsThePhotoUprightWithinTheSize) {
    const OrientationCase& c = GetParam();
    const Bytes jpeg = test::Encode(Quarters(c.Stored), "jpg", 95);
    const std::string path = Folder.File("photo.jpg");
    test::WriteFile(path, WithSegment(jpeg, ExifBlock{c.Orientation, c.BigEndian}.Segment()));

    StoreRun run(CacheFolder(), c.Box);
    const Thumbnail thumbnail = run.Ask(path);

    EXPECT_TRUE(thumbnail.error.isEmpty()) << thumbnail.error.toStdString();
    EXPECT_EQ(thumbnail.duration.count(), 0);
    const bool turned = c.Orientation >= 5;
    EXPECT_EQ(thumbnail.sourceSize, turned ? c.Stored.transposed() : c.Stored);
    ASSERT_EQ(thumbnail.image.size(), c.Thumbnail);
    const int w = thumbnail.image.width();
    const int h = thumbnail.image.height();
    const std::array<QPoint, 4> centres{QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                                        QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)};
    for (std::size_t i = 0; i < centres.size(); ++i) {
        EXPECT_LE(ChannelDistance(thumbnail.image.pixel(centres[i]), c.Upright[i]), 48)
            << "quarter " << i << " is " << std::hex << thumbnail.image.pixel(centres[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrientation, OrientationTest, ::testing::ValuesIn(OrientationCases));

// A thumbnail made once is read from the cache by the next store, for the same contents under
// any name; a change at the head, the tail or the length is a new file. The test marks the
// cached entry (a magenta picture of its own) so that a thumbnail read from the cache shows.
TEST_F(ThumbnailStoreTest, ReopenedFilesComeFromTheCacheByTheirContents) {
    // Noise makes a JPEG longer than the key's head and tail together.
    QImage noisy = Quarters(QSize(800, 600));
    std::uint32_t seed = 7;
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noisy.setPixel(x, y, noisy.pixel(x, y) ^ (seed >> 24));
        }
    }
    const Bytes photo = test::Encode(noisy, "jpg", 95);
    ASSERT_GT(photo.size(), std::size_t(3 * ContentKeySpan));
    const std::string original = Folder.File("original.jpg");
    test::WriteFile(original, photo);

    const QSize box(80, 60);
    {
        StoreRun first(CacheFolder(), box);
        const Thumbnail made = first.Ask(original);
        ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString();
        EXPECT_EQ(made.image.size(), QSize(80, 60));
    }
    const auto key = ContentKeyOf(QString::fromStdString(original));
    ASSERT_TRUE(key);
    const QString entry = ThumbnailCache(CacheFolder(), box).EntryPath(*key);
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_EQ(QFile::permissions(CacheFolder()) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    QImage marked = test::Solid(80, 60, 0xFF00FF);
    marked.setText("Glimmer-Source-Size", "800x600");
    marked.setText("Glimmer-Duration-Ms", "0");
    ASSERT_TRUE(marked.save(entry, "png"));

    struct Variant {
        const char* Name;
        std::size_t ChangedByte;  // SIZE_MAX: none
        bool Appended;
        bool FromCache;
    };
    const Variant variants[] = {
        {"same.jpg", SIZE_MAX, false, true},
        {"head.jpg", 40, false, false},
        {"tail.jpg", photo.size() - 10, false, false},
        {"longer.jpg", SIZE_MAX, true, false},
    };
    StoreRun reopened(CacheFolder(), box);
    for (const Variant& v : variants) {
        Bytes bytes = photo;
        if (v.ChangedByte != SIZE_MAX) {
            bytes[v.ChangedByte] ^= 0x01;
        }
        if (v.Appended) {
            bytes.push_back(0);
        }
        const std::string path = Folder.File(v.Name);
        test::WriteFile(path, bytes);
        const Thumbnail thumbnail = reopened.Ask(path);
        EXPECT_TRUE(thumbnail.error.isEmpty()) << v.Name;
        const bool magenta = thumbnail.image.pixel(40, 30) == 0xFFFF00FFu;
        EXPECT_EQ(magenta, v.FromCache) << v.Name;
        EXPECT_EQ(thumbnail.sourceSize, QSize(800, 600)) << v.Name;
    }
    // Each request gets its own answer, also for the same file twice at once.
    reopened.Answers.clear();
    reopened.Store->request(QString::fromStdString(original));
    reopened.Store->request(QString::fromStdString(original));
    ASSERT_TRUE(reopened.WaitForAnswers(2));
    EXPECT_EQ(reopened.Answers.size(), 2u);
}

// A damaged cache entry is made again rather than shown.
TEST_F(ThumbnailStoreTest, DamagedCacheEntryIsMadeAgain) {
    const std::string path = Folder.File("photo.jpg");
    test::WriteFile(path, test::Encode(Quarters(QSize(64, 48)), "jpg", 95));
    const QSize box(32, 32);
    ASSERT_TRUE(QDir().mkpath(CacheFolder()));
    const auto key = ContentKeyOf(QString::fromStdString(path));
    ASSERT_TRUE(key);
    const QString entry = ThumbnailCache(CacheFolder(), box).EntryPath(*key);
    const struct {
        const char* Name;
        QByteArray Contents;
    } damaged[] = {
        {"not a png", QByteArray("garbage")},
        {"png without its texts",
         [] {
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             test::Solid(32, 24, 0xFF00FF).save(&buffer, "png");
             return png;
         }()},
    };
    for (const auto& d : damaged) {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(d.Contents);
        file.close();
        StoreRun run(CacheFolder(), box);
        const Thumbnail thumbnail = run.Ask(path);
        EXPECT_TRUE(thumbnail.error.isEmpty()) << d.Name;
        EXPECT_EQ(thumbnail.image.size(), QSize(32, 24)) << d.Name;
        EXPECT_LE(ChannelDistance(thumbnail.image.pixel(4, 4), Red), 48) << d.Name;
    }
}

// Files that cannot be read give a placeholder of the whole size and the reason, and the store
// goes on with the next file.
TEST_F(ThumbnailStoreTest, BrokenFilesGiveAnErrorThumbnail) {
    const Bytes jpeg = test::Encode(Quarters(QSize(64, 48)), "jpg", 95);
    const struct {
        const char* Name;
        Bytes Contents;
        bool Written;
    } broken[] = {
        {"empty.jpg", {}, true},
        {"header-only.jpg", Bytes(jpeg.begin(), jpeg.begin() + 20), true},
        {"noise.jpg", test::PatternBytes(5000, 3), true},
        {"noise.png", test::PatternBytes(5000, 4), true},
        {"noise.mp4", test::PatternBytes(5000, 5), true},
        {"noise.wav", test::PatternBytes(5000, 6), true},
        {"notes.txt", Bytes{'h', 'i'}, true},
        {"missing.jpg", {}, false},
    };
    const QSize box(48, 40);
    StoreRun run(CacheFolder(), box);
    for (const auto& b : broken) {
        const std::string path = Folder.File(b.Name);
        if (b.Written) {
            test::WriteFile(path, b.Contents);
        }
        const Thumbnail thumbnail = run.Ask(path);
        EXPECT_FALSE(thumbnail.error.isEmpty()) << b.Name;
        EXPECT_EQ(thumbnail.image.size(), box) << b.Name;
        EXPECT_TRUE(thumbnail.sourceSize.isEmpty()) << b.Name;
    }
    // Nothing of them was kept, and a good file still gets its thumbnail.
    EXPECT_TRUE(QDir(CacheFolder()).entryList(QDir::Files).isEmpty());
    const std::string good = Folder.File("good.jpg");
    test::WriteFile(good, jpeg);
    const Thumbnail thumbnail = run.Ask(good);
    EXPECT_TRUE(thumbnail.error.isEmpty());
    EXPECT_EQ(thumbnail.image.size(), QSize(48, 36));
}

// A clip shows its first frame (red, before it turns blue) and its length; a sound its length.
TEST_F(ThumbnailStoreTest, ClipsShowTheirFirstFrameAndLength) {
    const struct {
        const char* Name;
        test::MediaRecipe Recipe;
        QSize Thumbnail;
    } media[] = {
        {"clip.mp4",
         {.Kind = test::MediaKind::Mp4H264,
          .Seconds = 2.0,
          .Width = 320,
          .Height = 180,
          .Colour = "red",
          .LaterColour = "blue"},
         {64, 36}},
        {"clip.avi",
         {.Kind = test::MediaKind::AviMjpeg,
          .Seconds = 2.0,
          .Width = 160,
          .Height = 240,
          .Colour = "red",
          .LaterColour = "blue"},
         {42, 64}},
        {"sound.ogg", {.Kind = test::MediaKind::Ogg, .Seconds = 1.5}, {64, 64}},
    };
    const QSize box(64, 64);
    StoreRun run(CacheFolder(), box);
    for (const auto& m : media) {
        const std::string path = Folder.File(m.Name);
        test::WriteMedia(path, m.Recipe);
        const Thumbnail thumbnail = run.Ask(path);
        ASSERT_TRUE(thumbnail.error.isEmpty()) << m.Name << ": " << thumbnail.error.toStdString();
        EXPECT_NEAR(static_cast<double>(thumbnail.duration.count()), m.Recipe.Seconds * 1000, 100)
            << m.Name;
        EXPECT_EQ(thumbnail.image.size(), m.Thumbnail) << m.Name;
        if (test::IsClip(m.Recipe.Kind)) {
            EXPECT_EQ(thumbnail.sourceSize, QSize(m.Recipe.Width, m.Recipe.Height)) << m.Name;
            const QRgb centre = thumbnail.image.pixel(thumbnail.image.rect().center());
            EXPECT_LE(ChannelDistance(centre, Red), 40) << m.Name << std::hex << " " << centre;
        } else {
            EXPECT_TRUE(thumbnail.sourceSize.isEmpty()) << m.Name;
        }
    }
    // Read again from the cache, a clip keeps its length.
    StoreRun reopened(CacheFolder(), box);
    EXPECT_NEAR(static_cast<double>(reopened.Ask(Folder.File("clip.mp4")).duration.count()), 2000,
                100);
}

// After cancelAll no answer comes for what was asked before it, not even from the tasks that
// were decoding at that moment; what is asked after it is answered.
TEST_F(ThumbnailStoreTest, CancelledRequestsAreNeverAnswered) {
    // Large photos that differ only in a comment, so each is decoded and none is quick.
    QImage noisy(3200, 2400, QImage::Format_RGB32);
    std::uint32_t seed = 11;
    for (int y = 0; y < noisy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noisy.scanLine(y));
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    const Bytes photo = test::Encode(noisy, "jpg", 90);
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(Folder.File("photo-" + std::to_string(i) + ".jpg"));
        const std::string text = "photo " + std::to_string(i);
        const Bytes comment = test::MarkerSegment(0xFE, Bytes(text.begin(), text.end()));
        test::WriteFile(paths.back(), WithSegment(photo, comment));
    }
    StoreRun run(CacheFolder(), QSize(64, 64));
    for (const std::string& path : paths) {
        run.Store->request(QString::fromStdString(path));
    }
    // Once the first answer is in, the next photos are being decoded.
    ASSERT_TRUE(run.WaitForAnswers(1));
    run.Answers.clear();
    run.Store->cancelAll();
    const std::string late = Folder.File("late.jpg");
    test::WriteFile(late, test::Encode(Quarters(QSize(64, 48)), "jpg", 95));
    run.Store->request(QString::fromStdString(late));
    run.Store->request(QString::fromStdString(late));
    ASSERT_TRUE(run.WaitForAnswers(2));
    // The late ones waited for a free worker, so the decodes that were running have ended and
    // posted whatever they post; their answers would be here once those calls are handled.
    QCoreApplication::processEvents();
    ASSERT_EQ(run.Answers.size(), 2u);
    EXPECT_EQ(run.Answers[0].first.toStdString(), late);
    EXPECT_EQ(run.Answers[1].first.toStdString(), late);
}

// Destroying a store with work queued and running waits for the running tasks and answers
// nothing more.
TEST_F(ThumbnailStoreTest, DestroyedWithWorkQueued) {
    const std::string path = Folder.File("photo.jpg");
    test::WriteFile(path, test::Encode(Quarters(QSize(1600, 1200)), "jpg", 95));
    std::size_t answers = 0;
    {
        ThumbnailStore store(CacheFolder(), QSize(64, 64));
        QObject::connect(&store, &ThumbnailStore::ready, [&answers] { ++answers; });
        for (int i = 0; i < 50; ++i) {
            store.request(QString::fromStdString(path));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0u);
}

}  // namespace
}  // namespace glimmer::studio
