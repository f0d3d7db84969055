// glimmer-pack init through the real program: a folder as users have it becomes a starter
// manifest that builds at once, lists what the runtime plays in name order, and is never
// overwritten unless asked.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/HeifPictures.h"
#include "gfx/TestPictures.h"
#include "tools/PackTool.h"

namespace glimmer::test {
namespace {

namespace fs = std::filesystem;

// Encodes a 24×16 image filled with one colour in the given Qt format, so the file decodes as a
// real picture. A failed save is reported as a test failure, but the bytes are still returned.
Bytes Picture(const char* format) {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(qRgb(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return Bytes(bytes.begin(), bytes.end());
}

// fromJson gives a null document for malformed input, so a broken manifest shows up as an empty
// object and failing field checks rather than a crash.
QJsonObject ReadJson(const fs::path& path) {
    const Bytes bytes = ReadFile(path.string());
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())))
        .object();
}

// Takes each entry's "file" string in array order, so comparing against an expected vector checks
// order as well as membership. An entry without "file" adds an empty string.
std::vector<std::string> Files(const QJsonArray& entries) {
    std::vector<std::string> files;
    for (const QJsonValue& entry : entries) {
        files.push_back(entry["file"].toString().toStdString());
    }
    return files;
}

class InitTest : public ::testing::Test {
protected:
    // The folder name has a space and no title is passed in the first test, so the expected title
    // "Summer 2026" there shows that init takes its default title from the folder's name.
    void SetUp() override {
        Photos = Tool.Folder() / "Summer 2026";
        fs::create_directory(Photos);
    }

    void Put(const std::string& name, const Bytes& bytes) {
        WriteFile((Photos / name).string(), bytes);
    }

    // The prepared folder is always the first argument after "init", and extra options come after
    // it.
    ProcessResult Init(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"init", Photos.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Tool.Pack(args);
    }

    PackTool Tool;
    fs::path Photos;
};

TEST_F(InitTest, ListsWhatTheRuntimePlaysInNameOrderAndBuildsAtOnce) {
    // "photo 9" before "photo 10" in the expected items shows a numeric comparison of the digits,
    // and "attic" before "Beach" shows that case is ignored. The extensions differ in case too
    // (JPG, jpg, MPEG) to show they are matched without regard to case.
    Put("photo 10.jpg", Picture("JPG"));
    Put("photo 9.JPG", Picture("JPG"));
    Put("Beach.png", Picture("PNG"));
    Put("attic.bmp", Picture("BMP"));
    // Clips and sounds are plain byte patterns: init goes by extension alone, and the build below
    // accepts them as they are.
    Put("clip.avi", PatternBytes(500, 1));
    Put("walk.MPEG", PatternBytes(400, 2));
    Put("song.ogg", PatternBytes(300, 3));
    Put("Birds.wav", PatternBytes(200, 4));
    // These files have extensions outside what is played, so each must appear below as skipped for
    // that reason.
    Put("notes.txt", PatternBytes(50, 5));
    Put("raw.cr2", PatternBytes(50, 6));
    // A hidden file is skipped even though its extension and content are a playable picture.
    Put(".hidden.jpg", Picture("JPG"));
    Put("photo.psd", PatternBytes(60, 7));
    Put("track.aiff", PatternBytes(60, 8));
    fs::create_directory(Photos / "older.jpg");  // a folder, whatever its name
    // This picture must not appear in the manifest, so init does not look inside subfolders.
    Put("older.jpg/inside.jpg", Picture("JPG"));
    // A link may lead anywhere, to a private file too: it is never followed.
    WriteFile(Tool.File("private.jpg"), Picture("JPG"));
    // One link leads to a real picture outside the folder and one to the parent folder. Both must
    // be reported as links, neither read nor entered.
    fs::create_symlink(Tool.Folder() / "private.jpg", Photos / "link.jpg");
    fs::create_symlink("../", Photos / "up.jpg");

    const ProcessResult init = Init();
    ASSERT_EQ(init.ExitCode, 0) << init.Stderr;
    EXPECT_EQ(init.Stderr, "");
    // The counts are attic, Beach, photo 9 and photo 10 as pictures; clip.avi and walk.MPEG as
    // clips; Birds.wav and song.ogg as sounds.
    EXPECT_NE(init.Stdout.find("4 pictures, 2 video clips, 2 sounds"), std::string::npos)
        << init.Stdout;
    // Every file left out is named, with the reason, in name order.
    const std::string skipped =
        "Skipped 8 files:\n"
        "  .hidden.jpg: a hidden file\n"
        "  link.jpg: a symbolic link; only files inside the folder are listed\n"
        "  notes.txt: not a picture, video clip or sound that glimmer-saver plays\n"
        "  older.jpg: a folder\n"
        "  photo.psd: not a picture, video clip or sound that glimmer-saver plays\n"
        "  raw.cr2: not a picture, video clip or sound that glimmer-saver plays\n"
        "  track.aiff: not a picture, video clip or sound that glimmer-saver plays\n"
        "  up.jpg: a symbolic link; only files inside the folder are listed\n";
    // The eight skipped entries are sorted with ".hidden.jpg" first, followed by the rest in name
    // order regardless of the reason.
    EXPECT_NE(init.Stdout.find(skipped), std::string::npos) << init.Stdout;

    const QJsonObject manifest = ReadJson(Photos / "manifest.json");
    // Pictures and clips share one name-ordered items list, while sounds get a list of their own.
    const std::vector<std::string> items{"attic.bmp",   "Beach.png",    "clip.avi",
                                         "photo 9.JPG", "photo 10.jpg", "walk.MPEG"};
    EXPECT_EQ(Files(manifest["items"].toArray()), items);
    EXPECT_EQ(Files(manifest["sounds"].toArray()),
              (std::vector<std::string>{"Birds.wav", "song.ogg"}));
    EXPECT_EQ(manifest["texts"]["Title"].toString(), "Summer 2026");
    EXPECT_EQ(manifest["texts"]["Effect"].toString(), "all");

    // The manifest is built without any edit, which shows the starter is usable as written.
    const ProcessResult build = Tool.Build(Photos / "manifest.json", "summer");
    ASSERT_EQ(build.ExitCode, 0) << build.Stderr;
    const ProcessResult list = Tool.Pack({"list", (Tool.Folder() / "summer").string(), "--json"});
    ASSERT_EQ(list.ExitCode, 0) << list.Stderr;
    const QJsonObject listed =
        QJsonDocument::fromJson(QByteArray::fromStdString(list.Stdout)).object();
    // 6 items = 4 pictures + 2 clips. Sounds are counted separately.
    EXPECT_EQ(listed["header"]["ItemCount"].toInteger(), 6);
    EXPECT_EQ(listed["header"]["SoundCount"].toInteger(), 2);
    EXPECT_EQ(listed["texts"]["Title"].toString(), "Summer 2026");
    // Index 1 is Beach.png and index 5 is walk.MPEG, and each stored extension keeps the case it
    // has on disk.
    EXPECT_EQ(listed["items"][1]["Ext"].toString(), ".png");
    EXPECT_EQ(listed["items"][5]["Ext"].toString(), ".MPEG");
    // The "all" effect written by init is stored in the package as a list of 116 entries.
    EXPECT_EQ(listed["texts"]["Effect"].toArray().size(), 116);
    // The options written out are the packer's defaults, so the starter changes nothing.
    const QJsonObject options = manifest["header"].toObject();
    EXPECT_GE(options.size(), 5);
    for (auto it = options.begin(); it != options.end(); ++it) {
        const QJsonValue value = it.value();
        const QJsonValue stored = listed["header"][it.key()];
        if (value.isBool()) {
            EXPECT_EQ(stored.toInteger(), value.toBool() ? 1 : 0) << it.key().toStdString();
        } else if (value.isDouble()) {
            EXPECT_EQ(stored.toInteger(), value.toInteger()) << it.key().toStdString();
        }
    }
}

// Phones' photos, drawings and clips: listed by init, decoded by build's checks, packed under
// their own extensions.
TEST_F(InitTest, ListsAndBuildsTodaysFormats) {
    const QImage picture = TwoHalves(24, 16, qRgb(200, 30, 30), qRgb(30, 30, 200));
    Put("a.webp", Encode(picture, "webp"));
    Put("b.HEIC", EncodeHeif(picture));
    Put("c.heif", EncodeHeif(picture));
    Put("d.avif", EncodeHeif(picture, true));
    Put("e.svg", EncodeSvg(picture));
    // g.MOV and b.HEIC have upper-case extensions, so recognising them shows that the extension
    // match ignores case.
    const std::vector<std::string> clips{"f.mp4", "g.MOV", "h.webm", "i.mkv"};
    const std::vector<std::string> sounds{"j.flac", "k.opus", "l.m4a"};
    for (const std::string& name : clips) {
        Put(name, PatternBytes(300, 9));
    }
    for (const std::string& name : sounds) {
        Put(name, PatternBytes(300, 10));
    }

    const ProcessResult init = Init();
    ASSERT_EQ(init.ExitCode, 0) << init.Stderr;
    EXPECT_NE(init.Stdout.find("5 pictures, 4 video clips, 3 sounds"), std::string::npos)
        << init.Stdout;
    // No "Skipped" line appears, so every one of these twelve extensions is recognised.
    EXPECT_EQ(init.Stdout.find("Skipped"), std::string::npos) << init.Stdout;
    const QJsonObject manifest = ReadJson(Photos / "manifest.json");
    std::vector<std::string> items{"a.webp", "b.HEIC", "c.heif", "d.avif", "e.svg"};
    // The clips come after the pictures only because their names sort after "e.svg".
    items.insert(items.end(), clips.begin(), clips.end());
    EXPECT_EQ(Files(manifest["items"].toArray()), items);
    EXPECT_EQ(Files(manifest["sounds"].toArray()), sounds);

    const ProcessResult build = Tool.Build(Photos / "manifest.json", "today");
    ASSERT_EQ(build.ExitCode, 0) << build.Stderr;
    const ProcessResult list = Tool.Pack({"list", (Tool.Folder() / "today").string(), "--json"});
    ASSERT_EQ(list.ExitCode, 0) << list.Stderr;
    const QJsonObject listed =
        QJsonDocument::fromJson(QByteArray::fromStdString(list.Stdout)).object();
    // Each packed entry keeps its file's extension exactly, so b.HEIC is stored as ".HEIC" and
    // g.MOV as ".MOV".
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(listed["items"][static_cast<qsizetype>(i)]["Ext"].toString().toStdString(),
                  fs::path(items[i]).extension().string());
    }
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(listed["sounds"][static_cast<qsizetype>(i)]["Ext"].toString().toStdString(),
                  fs::path(sounds[i]).extension().string());
    }
}

// A damaged file of a new picture format stops the build as any other picture's would.
TEST_F(InitTest, BuildRefusesDamagedPicturesOfTodaysFormats) {
    // Init chooses by extension only, so these undecodable bytes are listed as pictures and the
    // failure has to come from build.
    for (const char* name : {"a.webp", "b.heic", "c.avif", "d.svg"}) {
        Put(name, PatternBytes(400, 11));
    }
    ASSERT_EQ(Init().ExitCode, 0);
    const ProcessResult build = Tool.Build(Photos / "manifest.json", "broken");
    EXPECT_EQ(build.ExitCode, 1);
    // All four messages must appear, each with the picture's index in items, so build reports
    // every damaged picture rather than stopping at the first.
    for (const char* line : {"items[0]: a.webp: cannot be shown as a .webp picture",
                             "items[1]: b.heic: cannot be shown as a .heic picture",
                             "items[2]: c.avif: cannot be shown as a .avif picture",
                             "items[3]: d.svg: cannot be shown as a .svg picture"}) {
        EXPECT_NE(build.Stderr.find(line), std::string::npos) << build.Stderr;
    }
}

TEST_F(InitTest, TitleGivenIsUsed) {
    Put("a.jpg", Picture("JPG"));
    // The title mixes an apostrophe, a dash and accented letters. It is compared as UTF-8 and then
    // must build, unlike the Greek title refused in the last test.
    ASSERT_EQ(Init({"--title", "Grandma's garden – été"}).ExitCode, 0);
    const QJsonObject manifest = ReadJson(Photos / "manifest.json");
    EXPECT_EQ(manifest["texts"]["Title"].toString(), QString::fromUtf8("Grandma's garden – été"));
    ASSERT_EQ(Tool.Build(Photos / "manifest.json", "garden").ExitCode, 0);
}

TEST_F(InitTest, NeverOverwritesAManifestUnlessForced) {
    Put("a.jpg", Picture("JPG"));
    // A minimal manifest of the user's own. Its exact bytes must survive a refused init.
    const Bytes mine{'{', '}', '\n'};
    Put("manifest.json", mine);

    const ProcessResult refused = Init();
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(IsOneLine(refused.Stderr)) << refused.Stderr;
    EXPECT_NE(refused.Stderr.find("--force"), std::string::npos) << refused.Stderr;
    EXPECT_TRUE(ReadFile((Photos / "manifest.json").string()) == mine);

    const ProcessResult forced = Init({"--force"});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Stderr;
    EXPECT_EQ(Files(ReadJson(Photos / "manifest.json").value("items").toArray()),
              std::vector<std::string>{"a.jpg"});
    std::vector<std::string> left;
    // Lists what is left after the forced run. Sorting makes the comparison independent of
    // directory order.
    for (const auto& entry : fs::directory_iterator(Photos)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.jpg", "manifest.json"}));  // no temporary file
}

TEST_F(InitTest, RefusesWhatCannotBecomeAScreenSaver) {
    // The folder holds a sound and a text file but no picture or clip, which gives the first case
    // its refusal.
    Put("song.ogg", PatternBytes(100, 1));
    Put("notes.txt", PatternBytes(100, 2));
    struct Case {
        std::vector<std::string> Args;
        const char* Said;
    };
    // The cases are an empty folder, a missing folder, no folder at all, --title without its
    // value, and an option init does not take. Each must exit 1 with one line containing the given
    // words.
    const std::vector<Case> cases{
        {{"init", Photos.string()}, "no pictures or video clips"},
        {{"init", (Tool.Folder() / "missing").string()}, "is not a folder"},
        {{"init"}, "usage"},
        {{"init", Photos.string(), "--title"}, "--title"},
        {{"init", Photos.string(), "--json"}, "unknown option"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Tool.Pack(c.Args);
        EXPECT_EQ(run.ExitCode, 1) << c.Said;
        EXPECT_TRUE(IsOneLine(run.Stderr)) << run.Stderr;
        EXPECT_NE(run.Stderr.find(c.Said), std::string::npos) << run.Stderr;
    }
    // With a picture added, the folder is valid, so the only thing left to refuse is the title,
    // which Windows-1252 cannot hold. No manifest may be written.
    Put("a.jpg", Picture("JPG"));
    const ProcessResult greek = Init({"--title", "Σήμα"});
    EXPECT_EQ(greek.ExitCode, 1);
    EXPECT_NE(greek.Stderr.find("Windows-1252"), std::string::npos) << greek.Stderr;
    EXPECT_FALSE(fs::exists(Photos / "manifest.json"));
}

}  // namespace
}  // namespace glimmer::test
