// Runs the real glimmer-pack on small files made in a private folder: manifests go in, packages
// come out, and what list and extract report is checked against what went in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "package/PackageWriter.h"
#include "package/RecordFields.h"

#ifndef GLIMMER_PACK_PATH
#error "GLIMMER_PACK_PATH must name the glimmer-pack program"
#endif

namespace glimmer {
namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

// Outcome of one glimmer-pack run. Status stays -1 when the spawn fails or the child ends by a
// signal; otherwise it holds the exit code. Out and Err hold everything the child wrote to stdout
// and stderr.
struct PackRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so
// Pack still returns empty Out and Err when the spawn never created its capture files.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and rewrites the file. The ASSERT only ends this helper, not the calling test, so a
// failed write shows up as a failure while the test runs on.
void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Bytes that do not compress (seeded noise) or compress well (a short repeated phrase).
Bytes Noise(std::size_t size, std::uint32_t seed) {
    // Each byte advances a linear congruential step and keeps the top 8 bits of the state. The
    // same seed always gives the same bytes, so every run packs identical content, while different
    // seeds keep the test files apart.
    Bytes bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Appends whole copies of the phrase until the size is reached or passed, then cuts the tail. For
// example, 2500 bytes of "do re mi " (9 bytes) takes 278 copies, which is 2502 bytes, trimmed to
// 2500.
Bytes Repeated(std::size_t size, const std::string& phrase) {
    Bytes bytes;
    while (bytes.size() < size) {
        bytes += phrase;
    }
    bytes.resize(size);
    return bytes;
}

// A picture file in a format Qt writes ("JPG", "PNG", "BMP"); noisy pictures do not compress.
Bytes PictureFile(const char* format, int width = 24, int height = 16, bool noisy = false) {
    // Red is a gradient of x*9, green a gradient of y*13 and blue is fixed at 120, each masked to
    // a byte. For example, pixel (3, 2) is (27, 26, 120) when not noisy. When noisy, the top byte
    // of the step is added to red, which makes the picture hard to compress.
    QImage picture(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = noisy ? static_cast<int>(seed >> 24) : 0;
            picture.setPixel(x, y, qRgb((x * 9 + grain) & 0xFF, (y * 13) & 0xFF, 120));
        }
    }
    // Saves into memory through a QBuffer over a QByteArray, so no temporary file is needed.
    // EXPECT is used rather than ASSERT because a fatal gtest assertion cannot be used in a
    // function that returns a value.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// The smallest GIF: one pixel, which Qt cannot write but reads.
const Bytes OnePixelGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

// Converts UTF-8 text with its length passed explicitly, so non-ASCII manifest keys and texts such
// as "café" reach Qt as the same characters.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The brackets make trailing newlines and empty output visible in a failure message.
std::string LineCountMessage(const std::string& text) {
    return "stderr was: [" + text + "]";
}

// True only for text with exactly one '\n', placed at the end. For example, "a\n" passes, while
// "", "a" and "a\nb\n" fail.
bool IsOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// Each test gets a fresh private folder holding a fake runtime. All files, manifests and outputs
// are created inside that folder, and the folder is removed afterwards.
class GlimmerPackTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place through pattern.data(), so pattern holds the real
    // folder name afterwards.
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/glimmer-pack-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Runtime = Folder / "runtime";
        // The runtime is a shebang line followed by 300 noise bytes. A built saver must start with
        // exactly these bytes, and the package starts right after them.
        WriteAll(Runtime, "#!/bin/false\n" + Noise(300, 7));
    }

    // remove_all also deletes the symlinks some tests make, without following them, so files
    // outside the folder are left as they were.
    void TearDown() override { fs::remove_all(Folder); }

    // The name may contain a subfolder, for example "album/inside.png", provided that subfolder
    // was created first.
    fs::path File(const std::string& name, const Bytes& bytes) {
        WriteAll(Folder / name, bytes);
        return Folder / name;
    }

    // The default name means that a later call without a name overwrites the same manifest.json.
    fs::path Manifest(const QJsonObject& manifest, const std::string& name = "manifest.json") {
        return File(name, QJsonDocument(manifest).toJson().toStdString());
    }

    // Runs glimmer-pack with args; stdout and stderr are caught in files of the folder.
    PackRun Pack(const std::vector<std::string>& args) {
        // The capture files are dot files in the test folder. They are deleted after every run, so
        // comparisons of Names(Folder) taken before and after a run never see them.
        const fs::path out = Folder / ".stdout";
        const fs::path err = Folder / ".stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens its fd 1 and fd 2 on these files, truncated and with mode 0600, before
        // the program starts. Nothing passes through the test's own streams.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // argv[0] is the program path itself. posix_spawn, unlike posix_spawnp, does not search
        // PATH, so GLIMMER_PACK_PATH must be usable as a path.
        std::vector<std::string> all{GLIMMER_PACK_PATH};
        all.insert(all.end(), args.begin(), args.end());
        // The char pointers point into the strings held by all, so all must stay alive and
        // unchanged until posix_spawn returns. The null entry ends the argument list.
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        PackRun run;
        // Passing environ gives the child the test's environment, TMPDIR included. If the spawn
        // fails, Status is left at -1.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child killed by a signal maps to -1, which no exit code can equal, so the tests
            // that expect 0 or 1 fail for it.
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.Out = ReadAll(out);
        run.Err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    // Builds with the test runtime. A successful build must print nothing on stderr, so a warning
    // fails the calling test as well. The output path is returned even when the build failed.
    fs::path Build(const fs::path& manifest, const std::string& output = "saver") {
        const PackRun run = Pack({"build", manifest.string(), "-o", (Folder / output).string(),
                                  "--runtime", Runtime.string()});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        return Folder / output;
    }

    // Asks for the JSON listing. If the output does not parse, QJsonDocument yields an empty
    // object, and the field checks that follow then fail rather than crash.
    QJsonObject List(const fs::path& saver) {
        const PackRun run = Pack({"list", saver.string(), "--json"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    }

    // Lists only the direct entries of the folder, without recursing, as bare file names.
    std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path Folder;
    fs::path Runtime;
};

// Colours are written as the author sees them and stored with red in the lowest byte.
struct ColorCase {
    // The manifest key that names the colour field.
    std::string_view Field;
    // The colour as the author writes it, "#RRGGBB".
    const char* Written;
    // The integer the listing must show, with the byte order reversed. For example, "#12AB34"
    // becomes 0x34AB12.
    std::int64_t Stored;
};
// Only these three colour fields get a hex string. Any other colour field found by
// SetEveryAuthorNumber gets a plain integer instead.
constexpr ColorCase Colors[] = {
    {"BackColor1", "#FF0000", 0x0000FF},
    {"BackColor2", "#12AB34", 0x34AB12},
    {"CaptionColor", "#00FF80", 0x80FF00},
};

// A manifest value for every author-owned number field, different for every field and from its
// default, with the number the listing must show for it.
template <typename Record>
void SetEveryAuthorNumber(std::span<const NumberField<Record>> fields, int base,
                          QJsonObject& manifest, std::map<std::string, std::int64_t>& expected) {
    // Walks the number fields in order and skips those the packer owns. Each remaining field falls
    // into one of four cases: a listed colour, another colour, a bool, or a plain number. The
    // value written to the manifest and the value the listing must show are recorded side by side
    // under the field's name.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (field.Owner != FieldOwner::Author) {
            continue;
        }
        const std::string name(field.Name);
        const auto color = std::find_if(std::begin(Colors), std::end(Colors),
                                        [&](const ColorCase& c) { return c.Field == field.Name; });
        // The listed colour is written as text and expected back in its stored byte order.
        if (field.IsColor() && color != std::end(Colors)) {
            manifest.insert(Q(name), color->Written);
            expected[name] = color->Stored;
        } else if (field.IsColor()) {
            // Adding the field's index to base gives each field its own value. For example, with
            // the header base of 10, the field at index 4 gets 14.
            const int number = base + static_cast<int>(i);
            manifest.insert(Q(name), number);
            expected[name] = number;
        } else if (std::holds_alternative<bool Record::*>(field.Member)) {
            // Record{} holds the default values, so the bool is set to the opposite of its
            // default. A value left at its default could not prove that the manifest was read.
            const bool on = GetNumber(Record{}, field) == 0;
            manifest.insert(Q(name), on);
            expected[name] = on ? 1 : 0;
        } else {
            // A field of a small range takes the end of it its default is not at.
            const std::int64_t fallback =
                GetNumber(Record{}, field) == field.Max ? field.Min : field.Max;
            // A range narrower than 1000 takes an end, because base+i could fall outside it. For
            // example, a field ranging from 0 to 5 gets 5, or gets 0 if its default is already 5.
            // Wider ranges take base+i.
            const std::int64_t number =
                field.Max - field.Min < 1000 ? fallback : base + static_cast<int>(i);
            manifest.insert(Q(name), static_cast<qint64>(number));
            expected[name] = number;
        }
    }
}

// Compares each expected field with the listing. Every failure names the section and the field,
// for example "header.Seconds".
void ExpectFields(const QJsonObject& listed, const std::map<std::string, std::int64_t>& expected,
                  const std::string& where) {
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(listed.value(Q(name)).toInteger(-1), value) << where << "." << name;
    }
}

TEST_F(GlimmerPackTest, EveryAuthorFieldComesBackFromTheListing) {
    File("photo.jpg", PictureFile("JPG"));
    File("drawing.png", PictureFile("PNG", 64, 64));
    // The file holds PNG bytes under a .bmp name, so the packer cannot go by the name here.
    File("vignette.bmp", PictureFile("PNG"));  // stored as the MaskFormat given, not the name
    File("tune.wav", Noise(900, 2));
    File("background.jpg", PictureFile("PNG"));  // read as BackgroundExt says

    QJsonObject header;
    std::map<std::string, std::int64_t> headerExpected;
    // The header uses base 10, and the items use 100 and 200, so no value matches across sections.
    SetEveryAuthorNumber(HeaderNumberFields(), 10, header, headerExpected);
    header.insert("BackgroundExt", ".png");  // given: wins over the file name

    QJsonObject texts;
    std::map<std::string, std::string> textsExpected;
    // Effect is a list of numbers rather than text, so it is set on its own below.
    for (std::string_view name : TextFieldNames) {
        if (name != "Effect") {
            // Characters from both halves of the code page: Latin-1 and the 0x80 block.
            const std::string text = std::string(name) + ": café – “quoted” €";
            texts.insert(Q(name), Q(text));
            textsExpected[std::string(name)] = text;
        }
    }
    // The list is out of order and includes 116, which is the highest value accepted (117 is
    // refused in EffectTooHigh). The listing must return the same order.
    texts.insert("Effect", QJsonArray{3, 1, 116});

    QJsonArray items;
    std::vector<std::map<std::string, std::int64_t>> itemsExpected;
    // Each item file is paired with its compress flag, and only drawing.png is compressed. The
    // Size and PackedSize checks below depend on this pairing.
    const std::vector<std::pair<std::string, bool>> itemFiles = {{"photo.jpg", false},
                                                                 {"drawing.png", true}};
    for (std::size_t i = 0; i < itemFiles.size(); ++i) {
        QJsonObject item;
        std::map<std::string, std::int64_t> expected;
        SetEveryAuthorNumber(ItemNumberFields(), 100 * static_cast<int>(i + 1), item, expected);
        // Setting the key again replaces the value the loop chose. With one mask, 0 is the only
        // index that refers to an existing mask.
        item.insert("MaskIndex", 0);
        expected["MaskIndex"] = 0;
        // The replace turns "Ō" into "O", so the captions that go in are "Lake Osaka · 0" and
        // "Lake Osaka · 1".
        item.insert("Caption", Q("Lake Ōsaka · " + std::to_string(i)).replace("Ō", "O"));
        item.insert("CaptionFont", "DejaVu Sans");
        // These extensions differ from the file names, and .PNG also differs in case. The listing
        // must give back exactly what was given.
        item.insert("Ext", i == 0 ? ".jpeg" : ".PNG");
        item.insert("file", Q(itemFiles[i].first));
        item.insert("compress", itemFiles[i].second);
        items.append(item);
        itemsExpected.push_back(expected);
    }

    // Both sounds use tune.wav. The first overrides its extension with .mp3. The second gives
    // none, so it must keep .wav from the file name, and it is compressed.
    QJsonObject manifest{
        {"header", header},
        {"texts", texts},
        {"background", "background.jpg"},
        {"items", items},
        {"masks", QJsonArray{QJsonObject{{"file", "vignette.bmp"}, {"MaskFormat", 1}}}},
        {"sounds", QJsonArray{QJsonObject{{"file", "tune.wav"}, {"Ext", ".mp3"}},
                              QJsonObject{{"file", "tune.wav"}, {"compress", true}}}},
    };
    const fs::path saver = Build(Manifest(manifest));

    // The output is the runtime, executable, with the package after it.
    const Bytes written = ReadAll(saver);
    const Bytes runtime = ReadAll(Runtime);
    EXPECT_EQ(written.substr(0, runtime.size()), runtime);
    EXPECT_EQ(fs::status(saver).permissions() & fs::perms::all, static_cast<fs::perms>(0755));

    const QJsonObject listed = List(saver);
    // packageStart equals the runtime's length, and size equals the whole output file.
    EXPECT_EQ(listed["file"]["packageStart"].toInteger(), static_cast<qint64>(runtime.size()));
    EXPECT_EQ(listed["file"]["size"].toInteger(), static_cast<qint64>(written.size()));

    const QJsonObject listedHeader = listed["header"].toObject();
    ExpectFields(listedHeader, headerExpected, "header");
    EXPECT_EQ(listedHeader["BackgroundExt"].toString(), ".png");
    // The packer derives the counts from the lengths of the manifest arrays; they are never
    // written in the header.
    ExpectFields(listedHeader, {{"ItemCount", 2}, {"MaskCount", 1}, {"SoundCount", 2}}, "header");

    const QJsonObject listedTexts = listed["texts"].toObject();
    for (const auto& [name, text] : textsExpected) {
        EXPECT_EQ(listedTexts[Q(name)].toString().toStdString(), text) << name;
    }
    EXPECT_EQ(listedTexts["Effect"].toArray(), (QJsonArray{3, 1, 116}));

    // Listed items must keep the manifest's order, because item i is compared with the item at
    // index i in the manifest.
    const QJsonArray listedItems = listed["items"].toArray();
    ASSERT_EQ(listedItems.size(), 2);
    for (qsizetype i = 0; i < listedItems.size(); ++i) {
        const QJsonObject item = listedItems[i].toObject();
        const QJsonObject given = items[i].toObject();
        ExpectFields(item, itemsExpected[static_cast<std::size_t>(i)], "items");
        for (const char* text : {"Caption", "CaptionFont", "Ext"}) {
            EXPECT_EQ(item[text].toString(), given[text].toString()) << "items." << text;
        }
        // Size is the source file's length. PackedSize is nonzero only for the compressed item; a
        // plainly stored item lists 0.
        const auto size = static_cast<qint64>(ReadAll(Folder / itemFiles[i].first).size());
        EXPECT_EQ(item["Size"].toInteger(), size);
        EXPECT_EQ(item["PackedSize"].toInteger() > 0, itemFiles[i].second);
    }
    // The mask keeps the MaskFormat it was given, even though the file holds PNG bytes under a
    // .bmp name.
    EXPECT_EQ(listed["masks"][0]["MaskFormat"].toInteger(), 1);
    EXPECT_EQ(listed["sounds"][0]["Ext"].toString(), ".mp3");
    EXPECT_EQ(listed["sounds"][1]["Ext"].toString(), ".wav");
    EXPECT_GT(listed["sounds"][1]["PackedSize"].toInteger(), 0);
}

// Only file names are given. Every number, extension and format the listing shows must come from
// defaults or from the files themselves.
TEST_F(GlimmerPackTest, FieldsLeftOutTakeTheirDefaults) {
    File("a.JPEG", PictureFile("JPG"));
    File("m.gif", OnePixelGif);
    File("m.bmp", PictureFile("BMP"));
    File("bg.PNG", PictureFile("PNG"));
    const QJsonObject manifest{
        {"texts", QJsonObject{{"Effect", "all"}}},
        {"background", "bg.PNG"},
        {"items", QJsonArray{QJsonObject{{"file", "a.JPEG"}}}},
        {"masks", QJsonArray{QJsonObject{{"file", "m.gif"}}, QJsonObject{{"file", "m.bmp"}}}},
    };
    const QJsonObject listed = List(Build(Manifest(manifest)));

    // Every author header field left out must list the value DefaultOptionsHeader holds for it.
    const PackageHeader defaults = DefaultOptionsHeader();
    for (const auto& field : HeaderNumberFields()) {
        if (field.Owner == FieldOwner::Author) {
            EXPECT_EQ(listed["header"][Q(field.Name)].toInteger(), GetNumber(defaults, field))
                << field.Name;
        }
    }
    // With no BackgroundExt given, it is taken from the background's file name with its case kept.
    EXPECT_EQ(listed["header"]["BackgroundExt"].toString(), ".PNG");

    // The item defaults are spelled out here, so a changed default in the packer shows up as a
    // failure.
    const std::map<std::string, std::int64_t> itemDefaults = {
        {"CaptionPosition", 0},    {"CaptionColor", 0xFFFFFF}, {"CaptionMargin", 0},
        {"CaptionBoxColor", 0},    {"CaptionStyle", 0},        {"CaptionSize", 24},
        {"CaptionTransparent", 1}, {"CaptionSmooth", 1},       {"CaptionShadow", 0},
        {"ItemSeconds", 0},        {"ItemStretch", -1},        {"MaskIndex", -1},
        {"ItemEffect", 0},
    };
    const QJsonObject item = listed["items"][0].toObject();
    ExpectFields(item, itemDefaults, "items[0]");
    EXPECT_EQ(item["Ext"].toString(), ".JPEG");
    EXPECT_EQ(item["Caption"].toString(), "");
    EXPECT_EQ(item["PackedSize"].toInteger(), 0);  // stored plain unless asked
    // With no MaskFormat given, the format follows the file: the GIF mask lists 2 and the BMP mask
    // lists 0.
    EXPECT_EQ(listed["masks"][0]["MaskFormat"].toInteger(), 2);
    EXPECT_EQ(listed["masks"][1]["MaskFormat"].toInteger(), 0);

    const QJsonArray effects = listed["texts"]["Effect"].toArray();
    ASSERT_EQ(effects.size(), 116);
    // Effect "all" must expand to 1, 2, ..., 116, in that order.
    for (qsizetype i = 0; i < effects.size(); ++i) {
        EXPECT_EQ(effects[i].toInteger(), i + 1);
    }
}

TEST_F(GlimmerPackTest, ExtractWritesEveryEntryAsItWentIn) {
    // Each source file with the name extract must give it back under.
    const std::vector<std::tuple<std::string, std::string, Bytes>> entries = {
        {"one.jpg", "item-0000.jpg", PictureFile("JPG", 40, 30, true)},
        {"two.bmp", "item-0001.bmp", PictureFile("BMP", 400, 400)},  // 480 KB, in 512 KB chunks
        {"three.mpg", "item-0002.mpg", Noise(10, 9)},  // a clip is judged by its name alone
        {"edge.png", "mask-0000.png", PictureFile("PNG")},
        {"song.ogg", "sound-0000.ogg", Noise(1500, 10)},
        {"song.mid", "sound-0001.mid", Repeated(2500, "do re mi ")},
        {"small.bmp", "preview.bmp", PictureFile("BMP", 8, 6)},
        {"banner.gif", "banner.bin", OnePixelGif},
        {"sky.jpg", "background.jpg", PictureFile("JPG", 64, 48)},
    };
    // Each file is written under its source name, and its bytes are compared after extraction.
    for (const auto& [source, extracted, bytes] : entries) {
        File(source, bytes);
    }
    const QJsonObject manifest{
        {"texts", QJsonObject{{"Title", "Sea – été"}, {"Effect", QJsonArray{7, 9}}}},
        {"preview", "small.bmp"},
        {"banner", "banner.gif"},
        {"background", "sky.jpg"},
        {"items", QJsonArray{QJsonObject{{"file", "one.jpg"}},
                             QJsonObject{{"file", "two.bmp"}, {"compress", true}},
                             QJsonObject{{"file", "three.mpg"}, {"compress", true}}}},
        {"masks", QJsonArray{QJsonObject{{"file", "edge.png"}, {"compress", true}}}},
        {"sounds", QJsonArray{QJsonObject{{"file", "song.ogg"}},
                              QJsonObject{{"file", "song.mid"}, {"compress", true}}}},
    };
    // Neither "out" nor "deeper" exists yet, so extract must create both levels of folders.
    const fs::path saver = Build(Manifest(manifest));
    const fs::path out = Folder / "out" / "deeper";
    const PackRun run = Pack({"extract", saver.string(), out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;

    // Besides one file per entry, extract writes texts.json and manifest.json, and nothing else.
    std::set<std::string> expectedNames = {"texts.json", "manifest.json"};
    for (const auto& [source, extracted, bytes] : entries) {
        // The bytes are compared with == inside EXPECT_TRUE, so a mismatch prints the file name
        // rather than a large binary dump.
        EXPECT_TRUE(ReadAll(out / extracted) == bytes) << extracted;
        expectedNames.insert(extracted);
    }
    EXPECT_EQ(Names(out), expectedNames);
    const QJsonObject texts =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(out / "texts.json"))).object();
    // texts.json must hold the same texts object as the listing, Effect included.
    EXPECT_EQ(texts, List(saver)["texts"].toObject());
}

TEST_F(GlimmerPackTest, ExtractKeepsHostileExtensionsInsideItsFolder) {
    // The writer lets any five bytes through as an extension; a package is untrusted input.
    PackageContent content;
    for (const char* ext : {"/..", "..", "/a/b"}) {
        ItemInput item;
        item.Record.Ext = ext;
        item.Source = EntrySource::FromText(ext);
        content.Items.push_back(item);
    }
    content.Header.BackgroundExt = "/../x";
    content.Texts.Effect = "\x01\xC8";  // a code above 127 is listed as it is, not negative
    content.Background = EntrySource::FromText("background");
    const auto package = BuildPackageBytes(content);
    ASSERT_TRUE(package);
    // Joining the runtime and the package gives the same layout that build writes, so glimmer-pack
    // treats this file like a built saver.
    const fs::path saver =
        File("hostile", ReadAll(Runtime) + Bytes(package->begin(), package->end()));

    // The output folder sits inside box. A file written through ".." would land in box and show up
    // as an extra name there.
    fs::create_directory(Folder / "box");
    const fs::path out = Folder / "box" / "out";
    const PackRun run = Pack({"extract", saver.string(), out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;

    EXPECT_EQ(Names(Folder / "box"), std::set<std::string>{"out"});
    const std::set<std::string> names = Names(out);
    // Six names are expected. No entry may be dropped, and none may be merged into another.
    EXPECT_EQ(names.size(), 6u);  // three items, the background, texts.json, manifest.json
    std::set<Bytes> contents;
    // Every name must be a plain file inside out, with no ".." in it.
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        contents.insert(ReadAll(out / name));
    }
    // The contents prove that the items and the background were written, whatever names extract
    // gave them.
    EXPECT_TRUE(contents.count("/a/b") && contents.count("..") && contents.count("background"));
    const QJsonObject texts =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(out / "texts.json"))).object();
    // The stored bytes 1 and 0xC8 must come back as 1 and 200 in texts.json.
    EXPECT_EQ(texts["Effect"].toArray(), (QJsonArray{1, 200}));
}

TEST_F(GlimmerPackTest, ExtractFailsOnACorruptCompressedEntry) {
    // The noisy picture keeps the compressed stream long enough to corrupt bytes 2 to 39 of it.
    File("a.png", PictureFile("PNG", 100, 100, true));
    const fs::path saver = Build(
        Manifest({{"items", QJsonArray{QJsonObject{{"file", "a.png"}, {"compress", true}}}}}));
    const QJsonObject listed = List(saver);
    // The item's Start is relative to the package, so adding packageStart gives its offset in the
    // whole file.
    const qint64 stream =
        listed["file"]["packageStart"].toInteger() + listed["items"][0]["Start"].toInteger();
    Bytes bytes = ReadAll(saver);
    // XORing with 0x5A changes every byte from offset 2 to offset 39 of the stored stream and
    // leaves the first two bytes as they were.
    for (qint64 i = 2; i < 40; ++i) {
        bytes[static_cast<std::size_t>(stream + i)] ^= 0x5A;
    }
    WriteAll(saver, bytes);

    const PackRun run = Pack({"extract", saver.string(), (Folder / "out").string()});
    // Extract must fail with status 1 and a single stderr line that names the damaged entry.
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(IsOneLine(run.Err)) << LineCountMessage(run.Err);
    EXPECT_NE(run.Err.find("items[0]"), std::string::npos) << run.Err;
}

struct BadManifest {
    // Name is used as the test's name.
    const char* Name;
    const char* Json;  // entries name good.jpg, which exists
    const char* Said;  // what the one line on stderr must hold
};

// gtest prints a parameter with this function, so a failure shows the case name rather than the
// struct's bytes.
void PrintTo(const BadManifest& bad, std::ostream* out) {
    *out << bad.Name;
}

class BuildErrorTest : public GlimmerPackTest, public ::testing::WithParamInterface<BadManifest> {};

TEST_P(BuildErrorTest, GivesOneLineAndLeavesTheOutputAlone) {
    // Every file any case refers to is created, so each case fails only for the reason it was
    // written for. The output file already exists with known content, and the folder's names are
    // recorded before the build.
    const BadManifest& bad = GetParam();
    File("good.jpg", PictureFile("JPG"));
    File("broken.jpg", Noise(500, 13));
    File("broken.png", Noise(300, 14));
    File("photo.webp", Noise(200, 15));
    File("photo.heic", Noise(200, 16));
    File("photo.psd", Noise(200, 18));
    File("song.aiff", Noise(200, 17));
    File("notes", "a file without an extension");
    const fs::path output = File("saver", "the previous build");
    const fs::path manifest = File("manifest.json", bad.Json);
    const std::set<std::string> before = Names(Folder);

    const PackRun run =
        Pack({"build", manifest.string(), "-o", output.string(), "--runtime", Runtime.string()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(IsOneLine(run.Err)) << LineCountMessage(run.Err);
    EXPECT_NE(run.Err.find(bad.Said), std::string::npos) << run.Err;
    // A failed build must leave the earlier output untouched and must not add any file to the
    // folder.
    EXPECT_EQ(ReadAll(output), "the previous build");
    EXPECT_EQ(Names(Folder), before);  // no temporary file left behind
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, BuildErrorTest,
    ::testing::Values(
        BadManifest{"MissingFile", R"({"items": [{"file": "good.jpg"}, {"file": "gone.jpg"}]})",
                    "items[1].file: cannot read gone.jpg"},
        BadManifest{"UnknownItemKey", R"({"items": [{"file": "good.jpg", "Captoin": "x"}]})",
                    "items[0].Captoin: unknown key"},
        BadManifest{"UnknownTopKey", R"({"itmes": []})", "itmes: unknown key"},
        BadManifest{"PackerHeaderField", R"({"header": {"PackageSize": 10}})",
                    "PackageSize is set by the packer"},
        BadManifest{"PackerItemField", R"({"items": [{"file": "good.jpg", "Size": 10}]})",
                    "items[0].Size: Size is set by the packer"},
        BadManifest{"ColourNotHex", R"({"header": {"BackColor1": "#12G456"}})",
                    "header.BackColor1"},
        BadManifest{"ColourName", R"({"items": [{"file": "good.jpg", "CaptionColor": "red"}]})",
                    "items[0].CaptionColor"},
        BadManifest{"ColourTooLarge", R"({"header": {"BackColor2": 16777216}})",
                    "header.BackColor2"},
        BadManifest{"TextOutsideCodePage", R"({"texts": {"Title": "Σήμα"}})", "texts.Title: \"Σ\""},
        BadManifest{"CaptionOutsideCodePage",
                    R"({"items": [{"file": "good.jpg", "Caption": "日本"}]})", "items[0].Caption"},
        BadManifest{"ExtTooLong", R"({"items": [{"file": "good.jpg", "Ext": ".jpeg2"}]})",
                    "items[0].Ext"},
        BadManifest{"EffectZero", R"({"texts": {"Effect": [1, 0]}})", "texts.Effect[1]"},
        BadManifest{"EffectTooHigh", R"({"texts": {"Effect": [117]}})", "texts.Effect[0]"},
        BadManifest{"BeyondInt32", R"({"header": {"Seconds": 2147483648}})", "header.Seconds"},
        BadManifest{"NotANumber",
                    R"({"items": [{"file": "good.jpg"}, {"file": "good.jpg"},
                                  {"file": "good.jpg", "CaptionSize": "big"}]})",
                    "items[2].CaptionSize: expected a number"},
        BadManifest{"NoSuchMask", R"({"items": [{"file": "good.jpg", "MaskIndex": 0}]})",
                    "items[0].MaskIndex"},
        BadManifest{"BrokenJson", "{\"items\": [\n{\"file\": \"good.jpg\",}]}", "line 2"},
        // Entries the runtime cannot use: it would show only the background for them.
        BadManifest{"PsdItem", R"({"items": [{"file": "good.jpg"}, {"file": "photo.psd"}]})",
                    "items[1]: photo.psd: the format .psd is not supported"},
        BadManifest{"DamagedWebp", R"({"items": [{"file": "photo.webp"}]})",
                    "items[0]: photo.webp: cannot be shown as a .webp picture"},
        BadManifest{"DamagedHeic", R"({"items": [{"file": "photo.heic"}]})",
                    "items[0]: photo.heic: cannot be shown as a .heic picture"},
        BadManifest{"ItemWithoutExtension", R"({"items": [{"file": "notes"}]})",
                    "items[0]: notes: has no extension"},
        BadManifest{"ExtGivenThatIsNoFormat", R"({"items": [{"file": "good.jpg", "Ext": ".psd"}]})",
                    "items[0]: good.jpg: the format .psd is not supported"},
        BadManifest{"AiffSound",
                    R"({"items": [{"file": "good.jpg"}], "sounds": [{"file": "song.aiff"}]})",
                    "sounds[0]: song.aiff: the format .aiff is not supported"},
        BadManifest{"DamagedPicture", R"({"items": [{"file": "broken.jpg"}]})",
                    "items[0]: broken.jpg: cannot be shown as a .jpg picture"},
        BadManifest{"PictureOfAnotherFormat", R"({"items": [{"file": "good.jpg", "Ext": ".png"}]})",
                    "items[0]: good.jpg: cannot be shown as a .png picture"},
        BadManifest{"DamagedMask",
                    R"({"items": [{"file": "good.jpg"}], "masks": [{"file": "broken.png"}]})",
                    "masks[0]: broken.png: cannot be shown"},
        BadManifest{"DamagedBackground",
                    R"({"items": [{"file": "good.jpg"}], "background": "broken.jpg"})",
                    "background: broken.jpg: cannot be shown"},
        BadManifest{"PreviewNotABitmap",
                    R"({"items": [{"file": "good.jpg"}], "preview": "good.jpg"})",
                    "preview: good.jpg: cannot be shown as a .bmp picture"},
        BadManifest{"BannerNotAPicture", R"({"items": [{"file": "good.jpg"}], "banner": "notes"})",
                    "banner: notes: is not a BMP, JPEG, GIF, PNG, TIFF or icon picture"},
        // Values outside the ranges the runtime and the guide give a meaning to.
        BadManifest{"StretchNine", R"({"header": {"Stretch": 9}})",
                    "header.Stretch: 9 is out of range (0 to 5)"},
        BadManifest{"CaptionPositionNine",
                    R"({"items": [{"file": "good.jpg", "CaptionPosition": 9}]})",
                    "items[0].CaptionPosition: 9 is out of range (0 to 6)"},
        BadManifest{"SecondsZero", R"({"header": {"Seconds": 0}})",
                    "header.Seconds: 0 is out of range (1 to 2073600)"},
        BadManifest{"EffectSpeedZero", R"({"header": {"EffectSpeed": 0}})",
                    "header.EffectSpeed: 0 is out of range (1 to 10)"},
        BadManifest{"DisplayOrderThree", R"({"header": {"DisplayOrder": 3}})",
                    "header.DisplayOrder: 3 is out of range (0 to 2)"},
        BadManifest{"GradientKindNine", R"({"header": {"GradientKind": 9}})",
                    "header.GradientKind: 9 is out of range (0 to 8)"},
        BadManifest{"BackPictureModeThree", R"({"header": {"BackPictureMode": 3}})",
                    "header.BackPictureMode: 3 is out of range (0 to 2)"},
        BadManifest{"ItemStretchSix", R"({"items": [{"file": "good.jpg", "ItemStretch": 6}]})",
                    "items[0].ItemStretch: 6 is out of range (-1 to 5)"},
        BadManifest{"ItemSecondsNegative",
                    R"({"items": [{"file": "good.jpg", "ItemSeconds": -3}]})",
                    "items[0].ItemSeconds: -3 is out of range (0 to 2073600)"},
        BadManifest{"ItemEffectThree", R"({"items": [{"file": "good.jpg", "ItemEffect": 3}]})",
                    "items[0].ItemEffect: 3 is out of range (0 to 2)"},
        BadManifest{"CaptionStyleSixteen",
                    R"({"items": [{"file": "good.jpg", "CaptionStyle": 16}]})",
                    "items[0].CaptionStyle: 16 is out of range (0 to 15)"},
        BadManifest{"CaptionSizeZero", R"({"items": [{"file": "good.jpg", "CaptionSize": 0}]})",
                    "items[0].CaptionSize: 0 is out of range (1 to 1000)"},
        BadManifest{"CaptionMarginNegative",
                    R"({"items": [{"file": "good.jpg", "CaptionMargin": -20}]})",
                    "items[0].CaptionMargin: -20 is out of range (0 to 10000)"},
        BadManifest{"CaptionShadowTwo", R"({"items": [{"file": "good.jpg", "CaptionShadow": 2}]})",
                    "items[0].CaptionShadow: 2 is out of range (0 to 1)"},
        BadManifest{"MaskIndexBelowNone", R"({"items": [{"file": "good.jpg", "MaskIndex": -2}]})",
                    "items[0].MaskIndex: -2 is out of range"},
        BadManifest{"MaskFormatThree",
                    R"({"items": [{"file": "good.jpg"}],
                        "masks": [{"file": "good.jpg", "MaskFormat": 3}]})",
                    "masks[0].MaskFormat: 3 is out of range (0 to 2)"}),
    [](const ::testing::TestParamInfo<BadManifest>& param) {
        // The case's Name becomes the test's suffix, so each Name must be unique and consist only
        // of letters, digits and underscores, as gtest requires.
        return std::string(param.param.Name);
    });

// Two entries are unusable and good.jpg lies between them. Each unusable entry must get its own
// full line, in manifest order, and no output may be made.
TEST_F(GlimmerPackTest, EveryUnusableEntryGetsALineOfItsOwn) {
    File("good.jpg", PictureFile("JPG"));
    File("photo.psd", Noise(200, 15));
    File("song.aiff", Noise(200, 17));
    const fs::path manifest =
        Manifest({{"items", QJsonArray{QJsonObject{{"file", "photo.psd"}},
                                       QJsonObject{{"file", "good.jpg"}}}},
                  {"sounds", QJsonArray{QJsonObject{{"file", "song.aiff"}}}}});
    const PackRun run = Pack({"build", manifest.string(), "-o", (Folder / "saver").string(),
                              "--runtime", Runtime.string()});
    EXPECT_EQ(run.Status, 1);
    // Each line starts with the program name and the manifest path, followed by the entry's place,
    // its file and the list of accepted formats.
    const std::string prefix = "glimmer-pack: " + manifest.string();
    EXPECT_EQ(run.Err,
              prefix +
                  ": items[0]: photo.psd: the format .psd is not supported; items are pictures "
                  "(.bmp, .dib, .rle, .ico, .wmf, .emf, .jpg, .jpeg, .jpe, .jfif, .gif, .png, "
                  ".tif, .tiff, .fax, .webp, .heic, .heif, .avif, .svg) or video clips (.asf, "
                  ".wmv, .avi, .mpeg, .mpg, .mp4, .mov, .webm, .mkv)\n" +
                  prefix +
                  ": sounds[0]: song.aiff: the format .aiff is not supported; sounds are .wav, "
                  ".mp3, .ogg, .wma, .mid, .midi, .flac, .opus, .m4a\n");
    EXPECT_FALSE(fs::exists(Folder / "saver"));
}

// On success, stdout gets one summary line and stderr nothing, because stderr here is a file, not
// a terminal.
TEST_F(GlimmerPackTest, BuildEndsWithASummaryLine) {
    File("a.jpg", PictureFile("JPG"));
    File("b.avi", Noise(300, 3));
    File("m.png", PictureFile("PNG"));
    File("s.ogg", Noise(100, 4));
    const fs::path manifest = Manifest(
        {{"items", QJsonArray{QJsonObject{{"file", "a.jpg"}, {"MaskIndex", 0}},
                              QJsonObject{{"file", "b.avi"}}}},
         {"masks", QJsonArray{QJsonObject{{"file", "m.png"}}}},
         {"sounds", QJsonArray{QJsonObject{{"file", "s.ogg"}}, QJsonObject{{"file", "s.ogg"}}}}});
    const fs::path saver = Folder / "saver";
    const PackRun run =
        Pack({"build", manifest.string(), "-o", saver.string(), "--runtime", Runtime.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");  // progress is for terminals
    // "1 mask" is singular while "2 items" and "2 sounds" are plural. The byte count is the
    // saver's real size.
    EXPECT_EQ(run.Out, "Wrote " + saver.string() + ": 2 items, 1 mask, 2 sounds; " +
                           std::to_string(fs::file_size(saver)) + " bytes.\n");
}

// What extract writes builds the very same package again: every field, every entry's bytes and
// the way it is stored.
TEST_F(GlimmerPackTest, ExtractedManifestBuildsTheSamePackage) {
    File("photo.jpg", PictureFile("JPG", 48, 32, true));
    File("drawing.png", PictureFile("PNG", 64, 64));
    File("plain.bmp", PictureFile("BMP", 30, 20));
    File("clip.mpg", Noise(700, 5));
    File("oval.png", PictureFile("PNG", 16, 16));
    File("tune.wav", Repeated(3000, "la la "));
    File("tune.mp3", Noise(800, 6));
    File("preview.bmp", PictureFile("BMP", 8, 6));
    File("banner.png", PictureFile("PNG", 40, 8));
    File("paper.jpg", PictureFile("JPG", 32, 32));

    QJsonObject header;
    // The expected values are not needed here, because the two listings are compared with each
    // other.
    std::map<std::string, std::int64_t> ignored;
    SetEveryAuthorNumber(HeaderNumberFields(), 10, header, ignored);
    QJsonObject texts;
    for (std::string_view name : TextFieldNames) {
        if (name != "Effect") {
            // The "\r\n" checks that a line break inside a text survives extraction and a second
            // build.
            texts.insert(Q(name), Q(std::string(name) + ": café – “quoted” €\r\nline two"));
        }
    }
    // Duplicates and a descending order must survive as given.
    texts.insert("Effect", QJsonArray{116, 3, 3, 1});
    QJsonObject rich;
    SetEveryAuthorNumber(ItemNumberFields(), 100, rich, ignored);
    rich.insert("MaskIndex", 0);
    rich.insert("Caption", "Évian at dusk");
    rich.insert("CaptionFont", "DejaVu Serif");
    rich.insert("file", "photo.jpg");
    const QJsonObject manifest{
        {"header", header},
        {"texts", texts},
        {"preview", "preview.bmp"},
        {"banner", "banner.png"},
        {"background", "paper.jpg"},
        {"items", QJsonArray{rich, QJsonObject{{"file", "drawing.png"}, {"compress", true}},
                             QJsonObject{{"file", "plain.bmp"}, {"Ext", ".dib"}},
                             QJsonObject{{"file", "clip.mpg"}, {"ItemStretch", 3}}}},
        {"masks", QJsonArray{QJsonObject{{"file", "oval.png"}, {"compress", true}}}},
        {"sounds", QJsonArray{QJsonObject{{"file", "tune.wav"}, {"compress", true}},
                              QJsonObject{{"file", "tune.mp3"}}}},
    };
    const fs::path first = Build(Manifest(manifest), "first");
    const fs::path extracted = Folder / "extracted";
    ASSERT_EQ(Pack({"extract", first.string(), extracted.string()}).Status, 0);
    ASSERT_TRUE(fs::exists(extracted / "manifest.json"));
    // The second build reads the manifest that extract wrote, together with the files extracted
    // next to it.
    const fs::path second = Build(extracted / "manifest.json", "second");

    QJsonObject firstListing = List(first);
    QJsonObject secondListing = List(second);
    // The listing's file.path differs between the two builds, so it is removed before the listings
    // are compared.
    for (QJsonObject* listing : {&firstListing, &secondListing}) {
        QJsonObject file = (*listing)["file"].toObject();
        file.remove("path");
        listing->insert("file", file);
    }
    EXPECT_EQ(firstListing, secondListing);
    EXPECT_EQ(firstListing["items"].toArray().size(), 4);
    // Beyond equal listings, the two saver files must be byte for byte the same.
    EXPECT_TRUE(ReadAll(first) == ReadAll(second));
    const fs::path again = Folder / "again";
    // Extracting the second build must give the same bytes for every file the first extraction
    // wrote.
    ASSERT_EQ(Pack({"extract", second.string(), again.string()}).Status, 0);
    for (const std::string& name : Names(extracted)) {
        EXPECT_TRUE(ReadAll(extracted / name) == ReadAll(again / name)) << name;
    }
}

// A package is someone else's file: its texts must not drive the terminal that lists it.
TEST_F(GlimmerPackTest, ListShowsControlCharactersEscaped) {
    // Built with the library, because the manifest checks would refuse these texts.
    PackageContent content;
    content.Texts.Title = "\x1B]0;owned\x07";    // retitles a terminal
    content.Texts.AboutText = "\x1B[2Jcleared";  // clears it
    ItemInput item;
    item.Record.Ext = "\x1B[5m";
    item.Record.Caption = "a\x81\x7F b";  // a C1 control by way of an undefined code
    item.Source = EntrySource::FromText("x");
    content.Items.push_back(item);
    const auto package = BuildPackageBytes(content);
    ASSERT_TRUE(package);
    const fs::path saver =
        File("hostile", ReadAll(Runtime) + Bytes(package->begin(), package->end()));

    // The plain listing is used here, not --json, because it goes straight to a terminal.
    const PackRun run = Pack({"list", saver.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // No byte below 0x20 other than a newline may appear, and no 0x7F, so control codes from the
    // package cannot reach the terminal.
    for (const char c : run.Out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "byte " << static_cast<int>(byte);
        EXPECT_NE(byte, 0x7F);
    }
    // Each control byte must appear as \x with two uppercase hex digits, and the text around it
    // must be kept.
    EXPECT_NE(run.Out.find("\\x1B]0;owned\\x07"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\\x1B[2Jcleared"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\\x1B[5m"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("a\\x81\\x7F b"), std::string::npos) << run.Out;
}

TEST_F(GlimmerPackTest, ExtractNeverWritesThroughALink) {
    File("a.png", PictureFile("PNG"));
    const fs::path saver = Build(Manifest({{"items", QJsonArray{QJsonObject{{"file", "a.png"}}}}}));
    const fs::path out = Folder / "out";
    fs::create_directory(out);
    // The links are placed at the very names extract will write, and each points at a file in the
    // test folder holding "mine".
    for (const char* name : {"texts.json", "manifest.json", "item-0000.png"}) {
        const fs::path victim = File(std::string("victim-") + name, "mine");
        fs::create_symlink(victim, out / name);
    }
    const PackRun run = Pack({"extract", saver.string(), out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The files behind the links must still hold "mine". Each link must be replaced by a regular
    // file.
    for (const char* name : {"texts.json", "manifest.json", "item-0000.png"}) {
        EXPECT_EQ(ReadAll(Folder / (std::string("victim-") + name)), "mine") << name;
        EXPECT_FALSE(fs::is_symlink(out / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    }
}

// A manifest someone hands you must not pack your private files: whatever leads out of its
// folder ("..", an absolute path, a link) is refused, or packed with a warning when allowed.
TEST_F(GlimmerPackTest, EntriesOutsideTheManifestsFolderNeedAllowing) {
    // The manifest lives in album. Only inside.png is under that folder; the other three items
    // reach outside.png through "..", through a link, or through an absolute path.
    File("outside.png", PictureFile("PNG"));
    fs::create_directory(Folder / "album");
    File("album/inside.png", PictureFile("PNG"));
    fs::create_symlink(Folder / "outside.png", Folder / "album" / "link.png");
    const fs::path manifest = Manifest(
        {{"items",
          QJsonArray{QJsonObject{{"file", "inside.png"}}, QJsonObject{{"file", "../outside.png"}},
                     QJsonObject{{"file", "link.png"}},
                     QJsonObject{{"file", Q((Folder / "outside.png").string())}}}}},
        "album/manifest.json");
    const fs::path saver = Folder / "saver";
    const std::vector<std::string> build{"build",        manifest.string(), "-o",
                                         saver.string(), "--runtime",       Runtime.string()};

    const PackRun refused = Pack(build);
    EXPECT_EQ(refused.Status, 1);
    // Every refusal line starts with this prefix and names the item's index.
    const std::string where = "glimmer-pack: " + manifest.string() + ": items[";
    const std::string outside =
        " resolves to " + (Folder / "outside.png").string() + ", outside the manifest's folder";
    // There is one line for each item that leads out, in manifest order, and each names the path
    // it resolves to. items[0] is absent because inside.png stays in the folder.
    EXPECT_EQ(refused.Err, where + "1].file: ../outside.png" + outside +
                               "; give --allow-outside to pack it\n" + where + "2].file: link.png" +
                               outside + "; give --allow-outside to pack it\n" + where +
                               "3].file: " + (Folder / "outside.png").string() + outside +
                               "; give --allow-outside to pack it\n");
    EXPECT_FALSE(fs::exists(saver));

    // With --allow-outside the build succeeds and packs all four items, but each item from outside
    // still gets one warning line on stderr.
    std::vector<std::string> allowed = build;
    allowed.push_back("--allow-outside");
    const PackRun packed = Pack(allowed);
    EXPECT_EQ(packed.Status, 0) << packed.Err;
    EXPECT_EQ(std::count(packed.Err.begin(), packed.Err.end(), '\n'), 3) << packed.Err;
    EXPECT_NE(packed.Err.find("warning: " + manifest.string() + ": items[2].file: link.png"),
              std::string::npos)
        << packed.Err;
    EXPECT_EQ(List(saver)["items"].toArray().size(), 4);
}

TEST_F(GlimmerPackTest, UsageErrorsGiveOneLine) {
    File("good.jpg", PictureFile("JPG"));
    const std::string manifest =
        Manifest({{"items", QJsonArray{QJsonObject{{"file", "good.jpg"}}}}}).string();
    // The runtime alone has no package appended, so list and extract must refuse it.
    const std::string notPackage = Runtime.string();
    const std::string out = (Folder / "out").string();
    const std::set<std::string> before = Names(Folder);
    // The cases are: no arguments, an unknown command, build without -o, -o without a value, a
    // missing runtime, an unknown option, list without a file, list of a file with no package,
    // list of a missing file, extract without an output folder, and extract of a file with no
    // package.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"pack"},
        {"build", manifest},
        {"build", manifest, "-o"},
        {"build", manifest, "-o", out, "--runtime", (Folder / "no-runtime").string()},
        {"build", manifest, "-o", out, "--verbose"},
        {"list"},
        {"list", notPackage},
        {"list", (Folder / "missing").string(), "--json"},
        {"extract", notPackage},
        {"extract", notPackage, out},
    };
    // The joined arguments label each failure with the case that caused it.
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& arg : args) {
            joined += arg + " ";
        }
        const PackRun run = Pack(args);
        EXPECT_EQ(run.Status, 1) << joined;
        EXPECT_TRUE(IsOneLine(run.Err)) << joined << LineCountMessage(run.Err);
    }
    // Failed runs must not create the out folder, nor leave any other file.
    EXPECT_EQ(Names(Folder), before);  // no output, no temporary file left behind

    // Help is not an error: it exits 0, prints usage on stdout and writes nothing to stderr.
    const PackRun help = Pack({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("glimmer-pack build"), std::string::npos);
    EXPECT_EQ(help.Err, "");
}

}  // namespace
}  // namespace glimmer
