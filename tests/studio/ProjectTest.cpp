// The studio's project model: manifests open and save as they were, edits and their undo, files
// that moved, and the build's cancel, all on real files made here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>

#include "glimmer-pack/Build.h"
#include "glimmer-pack/Init.h"
#include "glimmer-pack/Manifest.h"
#include "studio/project/Project.h"
#include "support/TestFiles.h"

namespace glimmer::studio {
namespace {

namespace fs = std::filesystem;

// Returns empty bytes when the file cannot be opened, so a missing copy shows up as a failed
// comparison in the test rather than stopping it.
QByteArray Read(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT inside this void helper returns only from the helper, and the calling test goes on.
// The QFile closes when it leaves scope, so the bytes are on disk before anyone reads the path.
void Write(const fs::path& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Fills the whole image with one colour and saves it in the format Qt takes from the extension
// (png, bmp or jpg in these tests). The small default size is enough wherever only the file's
// presence matters.
void Picture(const fs::path& path, QColor colour, QSize size = {8, 6}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Collects each entry's file name of a section in index order, so one vector comparison checks
// both the contents and their order.
std::vector<QString> Files(const Project& project, Section section = Section::Items) {
    std::vector<QString> files;
    for (int i = 0; i < project.Count(section); ++i) {
        files.push_back(project.File(section, i));
    }
    return files;
}

// One folder for init to describe. Title is empty when the starter is written without one.
struct StarterCase {
    const char* Name;
    std::vector<std::string> Files;  // made in the folder (pictures by extension, others empty)
    std::string Title;
};

void PrintTo(const StarterCase& c, std::ostream* out) {
    *out << c.Name;
}

class StarterRoundTrip : public testing::TestWithParam<StarterCase> {};

// A manifest that init wrote opens and saves byte for byte as it was, and still builds.
TEST_P(StarterRoundTrip, SavesUnchanged) {
    // Pictures are made real so the manifest can name them as pictures. Any other extension gets a
    // one-byte file, enough to exist in the folder.
    test::TempDir dir;
    for (const std::string& name : GetParam().Files) {
        const fs::path path = dir.Path() / name;
        if (path.extension() == ".png" || path.extension() == ".bmp" ||
            path.extension() == ".jpg") {
            Picture(path, Qt::red);
        } else {
            Write(path, "x");
        }
    }
    std::ostringstream said;
    // Writes manifest.json into the folder itself (the next line reads it from there). What init
    // printed goes to said and is not checked.
    ASSERT_TRUE(pack::WriteStarterManifest({dir.Path().string(), GetParam().Title, false}, said));
    const fs::path manifest = dir.Path() / "manifest.json";
    const QByteArray written = Read(manifest);

    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(manifest), &error)) << error.toStdString();
    // Opening alone must leave the project unmodified; otherwise every opened manifest would ask
    // to be saved.
    EXPECT_FALSE(project.Modified());
    const fs::path copy = dir.Path() / "copy.json";
    ASSERT_TRUE(project.Save(Q(copy), &error)) << error.toStdString();
    // Saving an unedited project reproduces init's bytes exactly. Comparing as std::string makes
    // gtest print both texts when they differ.
    EXPECT_EQ(Read(copy).toStdString(), written.toStdString());
    // A new project of the same folder is the same manifest, not yet saved.
    Project started;
    // The manifest is removed first, so StartFromFolder sees the folder as init saw it before
    // writing.
    fs::remove(manifest);
    ASSERT_TRUE(started.StartFromFolder(Q(dir.Path()), &error)) << error.toStdString();
    // A started project counts as modified, because nothing on disk holds it yet.
    EXPECT_TRUE(started.Modified());
    // The texts are compared only for untitled cases, since StartFromFolder is given no title and
    // a titled manifest would differ from it there.
    if (GetParam().Title.empty()) {
        EXPECT_EQ(started.Text().toStdString(), written.toStdString());
    }
}

// The files are created out of order, including "photo 10" beside "photo 9", so the starter's own
// ordering is what gets compared. The title holds UTF-8, quotes, a backslash and a tab, each of
// which JSON must escape.
INSTANTIATE_TEST_SUITE_P(
    Folders, StarterRoundTrip,
    testing::Values(StarterCase{"Pictures", {"b.png", "a.png", "photo 10.jpg", "photo 9.jpg"}, {}},
                    StarterCase{"Everything", {"a.png", "clip.mp4", "song.ogg", "z.bmp"}, {}},
                    StarterCase{"TitleWithQuotes", {"a.png"}, "Caf\xC3\xA9 \"Noon\" \\ tab\t"}),
    [](const auto& test) { return std::string(test.param.Name); });

constexpr const char* HandWritten = R"({"texts": {"Title": "Caf\u00e9", "Effect": [3, 1]},
  "future": {"nested": [1, {"b": 2, "a": 1}], "n": 1.50},
  "items": [ {"Caption": "one", "file": "a.png", "Mood": "calm"},
             {"file": "b.png", "CaptionSize": 30} ],
  "header": {"Seconds": 7, "Unknown": true}
})";

// Fields the studio knows nothing of stay, in their places, through an edit and a save; only the
// edited field changes.
TEST(Project, KeepsWhatItDoesNotKnow) {
    test::TempDir dir;
    Picture(dir.Path() / "a.png", Qt::red);
    Picture(dir.Path() / "b.png", Qt::green);
    Write(dir.Path() / "manifest.json", HandWritten);
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error)) << error.toStdString();
    project.SetField(Section::Items, {1}, QStringLiteral("Caption"), QStringLiteral("two"),
                     QStringLiteral("caption"));
    ASSERT_TRUE(project.Save(Q(dir.Path() / "manifest.json"), &error));

    const QByteArray saved = Read(dir.Path() / "manifest.json");
    // The expected object is the original with only item 1's Caption set. The byte checks that
    // follow cover what this whole-object equality cannot see: order and spelling.
    QJsonObject expected = QJsonDocument::fromJson(HandWritten).object();
    QJsonArray items = expected["items"].toArray();
    QJsonObject second = items[1].toObject();
    second["Caption"] = "two";
    items[1] = second;
    expected["items"] = items;
    EXPECT_EQ(QJsonDocument::fromJson(saved).object(), expected) << saved.toStdString();
    // The author's order, and the author's spelling of values nobody touched.
    EXPECT_LT(saved.indexOf("\"texts\""), saved.indexOf("\"future\""));
    EXPECT_LT(saved.indexOf("\"future\""), saved.indexOf("\"items\""));
    EXPECT_LT(saved.indexOf("\"Caption\": \"one\""), saved.indexOf("\"file\": \"a.png\""));
    EXPECT_LT(saved.indexOf("\"b\": 2"), saved.indexOf("\"a\": 1"));
    EXPECT_NE(saved.indexOf("Caf\\u00e9"), -1);
    EXPECT_NE(saved.indexOf("1.50"), -1);
    // The new key is appended after the item's existing fields, on the item's own line, with the
    // same ": " and ", " spacing the author used.
    EXPECT_NE(saved.indexOf("{\"file\": \"b.png\", \"CaptionSize\": 30, \"Caption\": \"two\"}"), -1)
        << saved.toStdString();
}

// Rows are moved as a group to Destination, an index into the list before the move, the way a drop
// between rows works. For TwoApartToMiddle, a b c d with rows {3, 0} dropped before c gives b a d
// c: the moved rows keep their list order, not the order given.
struct MoveCase {
    const char* Name;
    std::vector<int> Rows;
    int Destination;
    std::vector<QString> Order;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.Name;
}

class Moves : public testing::TestWithParam<MoveCase> {};

// Moves give the order a drag shows, and undo gives back the manifest as it was, byte for byte;
// redo the moved order again.
TEST_P(Moves, ReorderAndUndo) {
    test::TempDir dir;
    Write(
        dir.Path() / "manifest.json",
        R"({"items": [{"file": "a.png"}, {"file": "b.png"}, {"file": "c.png"}, {"file": "d.png"}]})");
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error));
    const QByteArray before = project.Text();
    project.MoveEntries(Section::Items, GetParam().Rows, GetParam().Destination);
    EXPECT_EQ(Files(project), GetParam().Order);
    // Moves that leave the order as it was (OntoItself, JustAfterItself) must not mark the project
    // modified.
    const bool changed =
        GetParam().Order != std::vector<QString>{"a.png", "b.png", "c.png", "d.png"};
    EXPECT_EQ(project.Modified(), changed);
    project.Undo().undo();
    // Undo must restore the text byte for byte, not just the same list of files.
    EXPECT_EQ(project.Text(), before);
    project.Undo().redo();
    EXPECT_EQ(Files(project), GetParam().Order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    testing::Values(MoveCase{"FirstToEnd", {0}, 4, {"b.png", "c.png", "d.png", "a.png"}},
                    MoveCase{"LastToFront", {3}, 0, {"d.png", "a.png", "b.png", "c.png"}},
                    MoveCase{"FirstAfterSecond", {0}, 2, {"b.png", "a.png", "c.png", "d.png"}},
                    MoveCase{"OntoItself", {1}, 1, {"a.png", "b.png", "c.png", "d.png"}},
                    MoveCase{"JustAfterItself", {1}, 2, {"a.png", "b.png", "c.png", "d.png"}},
                    MoveCase{"TwoApartToMiddle", {3, 0}, 2, {"b.png", "a.png", "d.png", "c.png"}},
                    MoveCase{"PastTheEnd", {1}, 99, {"a.png", "c.png", "d.png", "b.png"}}),
    [](const auto& test) { return std::string(test.param.Name); });

// An edit of many items is one step; removing and adding files too; undo returns each exactly.
TEST(Project, EditsUndoExactly) {
    test::TempDir dir;
    Picture(dir.Path() / "a.png", Qt::red);
    std::ostringstream said;
    ASSERT_TRUE(pack::WriteStarterManifest({dir.Path().string(), {}, false}, said));
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error));
    const QByteArray original = project.Text();

    Picture(dir.Path() / "b.png", Qt::green);
    Write(dir.Path() / "notes.txt", "x");
    Write(dir.Path() / "song.ogg", "x");
    // AddFiles sorts files by kind: pictures go to Items and sounds to Sounds. It returns the
    // paths it could not place, here only notes.txt.
    const QStringList left = project.AddFiles(
        {Q(dir.Path() / "b.png"), Q(dir.Path() / "notes.txt"), Q(dir.Path() / "song.ogg")});
    EXPECT_EQ(left, QStringList{Q(dir.Path() / "notes.txt")});
    EXPECT_EQ(Files(project), (std::vector<QString>{"a.png", "b.png"}));
    EXPECT_EQ(Files(project, Section::Sounds), std::vector<QString>{"song.ogg"});
    const QByteArray added = project.Text();

    project.SetField(Section::Items, {0, 1}, QStringLiteral("Caption"), QStringLiteral("Both"),
                     QStringLiteral("caption"));
    // Header fields are addressed with row -1, because the header is a single object rather than a
    // list.
    project.SetField(Section::Header, {-1}, QStringLiteral("EffectSpeed"), 9,
                     QStringLiteral("speed"));
    EXPECT_EQ(project.Field(Section::Items, 1, QStringLiteral("Caption")).toString(), "Both");
    project.RemoveEntries(Section::Items, {0});
    EXPECT_EQ(Files(project), std::vector<QString>{"b.png"});

    project.Undo().undo();  // the removal
    project.Undo().undo();  // the speed
    // 4 is the speed the starter manifest held before the edit.
    EXPECT_EQ(project.Field(Section::Header, -1, QStringLiteral("EffectSpeed")).toInt(), 4);
    // One undo takes back the caption on both selected items, since SetField over several rows is
    // a single step.
    project.Undo().undo();  // both captions at once
    EXPECT_EQ(project.Text(), added);
    // A single undo removes both the picture and the sound that were added, so AddFiles is one
    // step across sections.
    project.Undo().undo();  // the files added, pictures and sounds in one step
    EXPECT_EQ(project.Text(), original);
    // Undoing back to the opened text clears Modified again.
    EXPECT_FALSE(project.Modified());
}

// Files that moved are named, and found again by name in the folder the user points to.
TEST(Project, FindsMovedFiles) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "new");
    Picture(dir.Path() / "new" / "a.png", Qt::red);
    Picture(dir.Path() / "b.png", Qt::green);
    Write(dir.Path() / "manifest.json",
          R"({"items": [{"file": "old/a.png"}, {"file": "b.png"}, {"file": "old/gone.png"}]})");
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error));
    // Missing files are listed in entry order, with the path the manifest holds. b.png exists and
    // is absent from the list.
    const auto missing = project.MissingFiles();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].File, "old/a.png");
    EXPECT_EQ(missing[1].File, "old/gone.png");

    // Relocate looks for each missing file by its name in the given folder and returns how many it
    // found. a.png is found in new and rewritten as new/a.png, relative to the manifest's folder;
    // gone.png stays missing.
    EXPECT_EQ(project.Relocate(Q(dir.Path() / "new")), 1);
    EXPECT_EQ(Files(project), (std::vector<QString>{"new/a.png", "b.png", "old/gone.png"}));
    EXPECT_EQ(project.MissingFiles().size(), 1u);
    // The relocation is one undo step, so undoing it makes both files missing again.
    project.Undo().undo();
    EXPECT_EQ(project.MissingFiles().size(), 2u);
}

// A manifest that begins with a UTF-8 byte-order mark (glimmer-pack reads past it) opens with its
// items, saves byte for byte as it was, and keeps its mark through an edit.
TEST(Project, ByteOrderMarkRoundTrips) {
    test::TempDir dir;
    Picture(dir.Path() / "a.png", Qt::red);
    Picture(dir.Path() / "b.png", Qt::green);
    std::ostringstream said;
    ASSERT_TRUE(pack::WriteStarterManifest({dir.Path().string(), {}, false}, said));
    const fs::path manifest = dir.Path() / "manifest.json";
    // The three bytes are the UTF-8 byte-order mark. ReadManifest is checked first, to show the
    // build accepts the marked file before the studio is tried.
    const QByteArray marked = "\xEF\xBB\xBF" + Read(manifest);
    Write(manifest, marked);
    ASSERT_TRUE(pack::ReadManifest(manifest.string()));

    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(manifest), &error)) << error.toStdString();
    EXPECT_EQ(Files(project), (std::vector<QString>{"a.png", "b.png"}));
    ASSERT_TRUE(project.Save(Q(dir.Path() / "copy.json"), &error));
    EXPECT_EQ(Read(dir.Path() / "copy.json"), marked);

    project.SetField(Section::Items, {1}, QStringLiteral("Caption"), QStringLiteral("two"),
                     QStringLiteral("caption"));
    ASSERT_TRUE(project.Save(Q(manifest), &error));
    // The mark must still be followed directly by the opening brace after an edited save.
    EXPECT_TRUE(Read(manifest).startsWith("\xEF\xBB\xBF{"));
    const auto content = pack::ReadManifest(manifest.string());
    ASSERT_TRUE(content) << content.Error().Detail;
    ASSERT_EQ(content->Items.size(), 2u);
    EXPECT_EQ(content->Items[1].Record.Caption, "two");
}

// Of a key written twice glimmer-pack reads the last: the studio shows and edits that one, and a
// field removed is gone in every copy.
TEST(Project, RepeatedKeyEditsWhatTheBuildReads) {
    test::TempDir dir;
    Picture(dir.Path() / "a.png", Qt::red);
    const fs::path manifest = dir.Path() / "manifest.json";
    // Each key appears twice in the same item; the build reads the second value of each.
    Write(manifest,
          R"({"items": [{"file": "a.png", "Caption": "ignored", "Caption": "read",
                         "CaptionSize": 10, "CaptionSize": 30}]})");
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(manifest), &error)) << error.toStdString();
    EXPECT_EQ(project.Field(Section::Items, 0, QStringLiteral("Caption")).toString(), "read");
    project.SetField(Section::Items, {0}, QStringLiteral("Caption"), QStringLiteral("edited"),
                     QStringLiteral("caption"));
    // An Undefined value removes the field. Every copy must go, or the build would read the
    // surviving one instead of the default.
    project.SetField(Section::Items, {0}, QStringLiteral("CaptionSize"),
                     QJsonValue(QJsonValue::Undefined), QStringLiteral("size"));
    ASSERT_TRUE(project.Save(Q(manifest), &error));
    const auto content = pack::ReadManifest(manifest.string());
    ASSERT_TRUE(content) << content.Error().Detail;
    ASSERT_EQ(content->Items.size(), 1u);
    EXPECT_EQ(content->Items[0].Record.Caption, "edited") << Read(manifest).toStdString();
    EXPECT_EQ(content->Items[0].Record.CaptionSize, pack::DefaultItemRecord().CaptionSize)
        << Read(manifest).toStdString();
}

// Manifest is the whole text: items and sounds are missing, null, or of a type other than an
// array.
struct NoListCase {
    const char* Name;
    const char* Manifest;
};

void PrintTo(const NoListCase& c, std::ostream* out) {
    *out << c.Name;
}

class NoList : public testing::TestWithParam<NoListCase> {};

// Files dropped on a project whose list is missing or is not a list ("sounds": null) are added
// to a list that the saved text holds; undo gives back the manifest as it was.
TEST_P(NoList, AddsAndUndoes) {
    test::TempDir dir;
    Picture(dir.Path() / "a.png", Qt::red);
    Write(dir.Path() / "song.ogg", "x");
    const fs::path manifest = dir.Path() / "manifest.json";
    Write(manifest, GetParam().Manifest);
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(manifest), &error)) << error.toStdString();
    const QByteArray before = project.Text();
    // An empty result means both the picture and the sound found a section to join.
    EXPECT_TRUE(project.AddFiles({Q(dir.Path() / "a.png"), Q(dir.Path() / "song.ogg")}).isEmpty());
    ASSERT_TRUE(project.Save(Q(manifest), &error));
    const QJsonObject saved = QJsonDocument::fromJson(Read(manifest)).object();
    // Each saved list holds exactly the one new entry, with only its file name.
    const QJsonArray items{QJsonObject{{"file", "a.png"}}};
    const QJsonArray sounds{QJsonObject{{"file", "song.ogg"}}};
    EXPECT_EQ(saved["items"], items);
    EXPECT_EQ(saved["sounds"], sounds);
    project.Undo().undo();
    // Undo restores the manifest as it was, including the null or number that stood where the list
    // now is.
    EXPECT_EQ(project.Text().toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Sections, NoList,
                         testing::Values(NoListCase{"Null", R"({"items": null, "sounds": null})"},
                                         NoListCase{"Number", R"({"items": 5, "sounds": {}})"},
                                         NoListCase{"Missing", R"({"header": {}})"}),
                         [](const auto& test) { return std::string(test.param.Name); });

struct NoStepCase {
    const char* Name;
    // Act runs against the opened project and its folder's path. It must change nothing.
    std::function<void(Project&, const fs::path&)> Act;
};

void PrintTo(const NoStepCase& c, std::ostream* out) {
    *out << c.Name;
}

class NoStep : public testing::TestWithParam<NoStepCase> {};

// An action that changes nothing leaves no undo step and the project unmodified.
TEST_P(NoStep, LeavesProjectUnmodified) {
    test::TempDir dir;
    Write(dir.Path() / "notes.txt", "x");
    fs::create_directories(dir.Path() / "empty");
    // The one item names a file that does not exist, so Relocate has something to look for and
    // finds nothing in empty.
    Write(dir.Path() / "manifest.json", R"({"items": [{"file": "gone/a.png"}]})");
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error));
    const QByteArray before = project.Text();
    GetParam().Act(project, dir.Path());
    EXPECT_EQ(project.Text(), before);
    // No undo step at all, not even an empty one.
    EXPECT_EQ(project.Undo().count(), 0);
    EXPECT_FALSE(project.Modified());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, NoStep,
    testing::Values(NoStepCase{"DropOnlyOtherFiles",
                               [](Project& project, const fs::path& dir) {
                                   // notes.txt is neither a picture nor a sound, so it comes back
                                   // as the only file left over.
                                   EXPECT_EQ(project.AddFiles({Q(dir / "notes.txt")}).size(), 1);
                               }},
                    NoStepCase{"FindMovedFilesFindsNone",
                               [](Project& project, const fs::path& dir) {
                                   EXPECT_EQ(project.Relocate(Q(dir / "empty")), 0);
                               }},
                    NoStepCase{"RemoveAnUnsetField",
                               [](Project& project, const fs::path&) {
                                   // Item 0 never had a Caption, so the removal has nothing to
                                   // take away.
                                   project.SetField(Section::Items, {0}, QStringLiteral("Caption"),
                                                    QJsonValue(QJsonValue::Undefined),
                                                    QStringLiteral("caption"));
                               }}),
    [](const auto& test) { return std::string(test.param.Name); });

// The background, preview and banner pictures are looked for and found again as the entries are.
TEST(Project, FindsMovedPicturesAroundTheSlides) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "new");
    Picture(dir.Path() / "new" / "paper.png", Qt::red);
    Picture(dir.Path() / "preview.bmp", Qt::green);
    // The top-level picture fields sit outside any list. preview.bmp exists; the other two do not.
    Write(dir.Path() / "manifest.json",
          R"({"background": "old/paper.png", "preview": "preview.bmp", "banner": "gone.png"})");
    Project project;
    QString error;
    ASSERT_TRUE(project.Open(Q(dir.Path() / "manifest.json"), &error));
    const auto missing = project.MissingFiles();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].File, "old/paper.png");
    EXPECT_EQ(missing[1].File, "gone.png");

    // Only paper.png is in new, so one file is found. gone.png stays missing.
    EXPECT_EQ(project.Relocate(Q(dir.Path() / "new")), 1);
    EXPECT_EQ(project.Field(Section::Top, -1, QStringLiteral("background")).toString(),
              "new/paper.png");
    EXPECT_EQ(project.MissingFiles().size(), 1u);
    project.Undo().undo();
    EXPECT_EQ(project.Field(Section::Top, -1, QStringLiteral("background")).toString(),
              "old/paper.png");
}

// A build cancelled while it packs fails as cancelled and leaves no file behind, not even its
// temporary; the same build run to its end writes the saver.
TEST(Build, CancelledLeavesNothing) {
    test::TempDir dir;
    // Random pixels give a large picture that compresses poorly, so packing has real bytes to
    // report before it ends.
    QImage noise(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
        }
    }
    ASSERT_TRUE(noise.save(Q(dir.Path() / "noise.png")));
    Picture(dir.Path() / "small.png", Qt::blue);
    // Four kilobytes of filler stand as the runtime file the build needs.
    Write(dir.Path() / "runtime", QByteArray(4096, 'r'));
    std::ostringstream said;
    ASSERT_TRUE(pack::WriteStarterManifest({dir.Path().string(), {}, false}, said));
    // Sorted names of the folder's entries, compared before and after the build so that any
    // leftover output or temporary file shows.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();

    std::atomic<bool> cancel{false};
    int steps = 0;
    pack::BuildRequest request;
    request.Manifest = (dir.Path() / "manifest.json").string();
    request.Output = (dir.Path() / "saver").string();
    request.Runtime = (dir.Path() / "runtime").string();
    request.Cancel = &cancel;
    // The first progress report that carries bytes sets the cancel flag, so cancellation arrives
    // while packing is under way. steps confirms the callback reached that point at least once.
    request.Progress = [&](const pack::BuildStep& step) {
        if (step.Bytes > 0) {
            ++steps;
            cancel = true;
        }
    };
    std::ostringstream out;
    const auto cancelled = pack::BuildScreenSaver(request, out);
    ASSERT_FALSE(cancelled);
    // The cancelled build fails with this exact detail text.
    EXPECT_EQ(cancelled.Error().Detail, "the build was cancelled");
    EXPECT_GE(steps, 1);
    EXPECT_EQ(listing(), before);

    // With the flag cleared and the callback removed, the same request must run to its end and
    // write the saver.
    cancel = false;
    request.Progress = {};
    ASSERT_TRUE(pack::BuildScreenSaver(request, out));
    EXPECT_TRUE(fs::exists(dir.Path() / "saver"));
}

}  // namespace
}  // namespace glimmer::studio
