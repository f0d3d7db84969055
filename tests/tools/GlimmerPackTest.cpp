// Runs the real glimmer-pack on small files made in a private folder: manifests go in, packages
// come out, and what list and extract report is checked against what went in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct PackRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Bytes that do not compress (seeded noise) or compress well (a short repeated phrase).
Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

Bytes Repeated(std::size_t size, const std::string& phrase) {
    Bytes bytes;
    while (bytes.size() < size) {
        bytes += phrase;
    }
    bytes.resize(size);
    return bytes;
}

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LineCountMessage(const std::string& text) {
    return "stderr was: [" + text + "]";
}

bool IsOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

class GlimmerPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/glimmer-pack-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Runtime = Folder / "runtime";
        WriteAll(Runtime, "#!/bin/false\n" + Noise(300, 7));
    }

    void TearDown() override { fs::remove_all(Folder); }

    fs::path File(const std::string& name, const Bytes& bytes) {
        WriteAll(Folder / name, bytes);
        return Folder / name;
    }

    fs::path Manifest(const QJsonObject& manifest, const std::string& name = "manifest.json") {
        return File(name, QJsonDocument(manifest).toJson().toStdString());
    }

    // Runs glimmer-pack with args; stdout and stderr are caught in files of the folder.
    PackRun Pack(const std::vector<std::string>& args) {
        const fs::path out = Folder / ".stdout";
        const fs::path err = Folder / ".stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> all{GLIMMER_PACK_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        PackRun run;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.Out = ReadAll(out);
        run.Err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    fs::path Build(const fs::path& manifest, const std::string& output = "saver") {
        const PackRun run = Pack({"build", manifest.string(), "-o", (Folder / output).string(),
                                  "--runtime", Runtime.string()});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        return Folder / output;
    }

    QJsonObject List(const fs::path& saver) {
        const PackRun run = Pack({"list", saver.string(), "--json"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    }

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
    std::string_view Field;
    const char* Written;
    std::int64_t Stored;
};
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
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (field.Owner != FieldOwner::Author) {
            continue;
        }
        const std::string name(field.Name);
        const auto color = std::find_if(std::begin(Colors), std::end(Colors),
                                        [&](const ColorCase& c) { return c.Field == field.Name; });
        if (field.IsColor() && color != std::end(Colors)) {
            manifest.insert(Q(name), color->Written);
            expected[name] = color->Stored;
        } else if (field.IsColor()) {
            const int number = base + static_cast<int>(i);
            manifest.insert(Q(name), number);
            expected[name] = number;
        } else if (std::holds_alternative<bool Record::*>(field.Member)) {
            const bool on = GetNumber(Record{}, field) == 0;
            manifest.insert(Q(name), on);
            expected[name] = on ? 1 : 0;
        } else {
            const int number = base + static_cast<int>(i);
            manifest.insert(Q(name), number);
            expected[name] = number;
        }
    }
}

void ExpectFields(const QJsonObject& listed, const std::map<std::string, std::int64_t>& expected,
                  const std::string& where) {
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(listed.value(Q(name)).toInteger(-1), value) << where << "." << name;
    }
}

TEST_F(GlimmerPackTest, EveryAuthorFieldComesBackFromTheListing) {
    const Bytes photo = Noise(3000, 1);
    const Bytes drawing = Repeated(5000, "calm blue water ");
    File("photo.jpg", photo);
    File("drawing.png", drawing);
    File("vignette.png", Repeated(700, "mask"));
    File("tune.wav", Noise(900, 2));
    File("background.jpg", Repeated(400, "sky"));

    QJsonObject header;
    std::map<std::string, std::int64_t> headerExpected;
    SetEveryAuthorNumber(HeaderNumberFields(), 10, header, headerExpected);
    header.insert("BackgroundExt", ".png");  // given: wins over the file name

    QJsonObject texts;
    std::map<std::string, std::string> textsExpected;
    for (std::string_view name : TextFieldNames) {
        if (name != "Effect") {
            // Characters from both halves of the code page: Latin-1 and the 0x80 block.
            const std::string text = std::string(name) + ": café – “quoted” €";
            texts.insert(Q(name), Q(text));
            textsExpected[std::string(name)] = text;
        }
    }
    texts.insert("Effect", QJsonArray{3, 1, 116});

    QJsonArray items;
    std::vector<std::map<std::string, std::int64_t>> itemsExpected;
    const std::vector<std::pair<std::string, bool>> itemFiles = {{"photo.jpg", false},
                                                                 {"drawing.png", true}};
    for (std::size_t i = 0; i < itemFiles.size(); ++i) {
        QJsonObject item;
        std::map<std::string, std::int64_t> expected;
        SetEveryAuthorNumber(ItemNumberFields(), 100 * static_cast<int>(i + 1), item, expected);
        item.insert("MaskIndex", 0);
        expected["MaskIndex"] = 0;
        item.insert("Caption", Q("Lake Ōsaka · " + std::to_string(i)).replace("Ō", "O"));
        item.insert("CaptionFont", "DejaVu Sans");
        item.insert("Ext", i == 0 ? ".jpeg" : ".PNG");
        item.insert("file", Q(itemFiles[i].first));
        item.insert("compress", itemFiles[i].second);
        items.append(item);
        itemsExpected.push_back(expected);
    }

    QJsonObject manifest{
        {"header", header},
        {"texts", texts},
        {"background", "background.jpg"},
        {"items", items},
        {"masks", QJsonArray{QJsonObject{{"file", "vignette.png"}, {"MaskFormat", 2}}}},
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
    EXPECT_EQ(listed["file"]["packageStart"].toInteger(), static_cast<qint64>(runtime.size()));
    EXPECT_EQ(listed["file"]["size"].toInteger(), static_cast<qint64>(written.size()));

    const QJsonObject listedHeader = listed["header"].toObject();
    ExpectFields(listedHeader, headerExpected, "header");
    EXPECT_EQ(listedHeader["BackgroundExt"].toString(), ".png");
    ExpectFields(listedHeader, {{"ItemCount", 2}, {"MaskCount", 1}, {"SoundCount", 2}}, "header");

    const QJsonObject listedTexts = listed["texts"].toObject();
    for (const auto& [name, text] : textsExpected) {
        EXPECT_EQ(listedTexts[Q(name)].toString().toStdString(), text) << name;
    }
    EXPECT_EQ(listedTexts["Effect"].toArray(), (QJsonArray{3, 1, 116}));

    const QJsonArray listedItems = listed["items"].toArray();
    ASSERT_EQ(listedItems.size(), 2);
    for (qsizetype i = 0; i < listedItems.size(); ++i) {
        const QJsonObject item = listedItems[i].toObject();
        const QJsonObject given = items[i].toObject();
        ExpectFields(item, itemsExpected[static_cast<std::size_t>(i)], "items");
        for (const char* text : {"Caption", "CaptionFont", "Ext"}) {
            EXPECT_EQ(item[text].toString(), given[text].toString()) << "items." << text;
        }
        const auto size = static_cast<qint64>(ReadAll(Folder / itemFiles[i].first).size());
        EXPECT_EQ(item["Size"].toInteger(), size);
        EXPECT_EQ(item["PackedSize"].toInteger() > 0, itemFiles[i].second);
    }
    EXPECT_EQ(listed["masks"][0]["MaskFormat"].toInteger(), 2);
    EXPECT_EQ(listed["sounds"][0]["Ext"].toString(), ".mp3");
    EXPECT_EQ(listed["sounds"][1]["Ext"].toString(), ".wav");
    EXPECT_GT(listed["sounds"][1]["PackedSize"].toInteger(), 0);
}

TEST_F(GlimmerPackTest, FieldsLeftOutTakeTheirDefaults) {
    File("a.JPEG", Noise(100, 3));
    File("m.gif", Noise(50, 4));
    File("m.bmp", Noise(50, 5));
    File("bg.webp", Noise(60, 6));
    const QJsonObject manifest{
        {"texts", QJsonObject{{"Effect", "all"}}},
        {"background", "bg.webp"},
        {"items", QJsonArray{QJsonObject{{"file", "a.JPEG"}}}},
        {"masks", QJsonArray{QJsonObject{{"file", "m.gif"}}, QJsonObject{{"file", "m.bmp"}}}},
    };
    const QJsonObject listed = List(Build(Manifest(manifest)));

    const PackageHeader defaults = DefaultOptionsHeader();
    for (const auto& field : HeaderNumberFields()) {
        if (field.Owner == FieldOwner::Author) {
            EXPECT_EQ(listed["header"][Q(field.Name)].toInteger(), GetNumber(defaults, field))
                << field.Name;
        }
    }
    EXPECT_EQ(listed["header"]["BackgroundExt"].toString(), ".webp");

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
    EXPECT_EQ(listed["masks"][0]["MaskFormat"].toInteger(), 2);
    EXPECT_EQ(listed["masks"][1]["MaskFormat"].toInteger(), 0);

    const QJsonArray effects = listed["texts"]["Effect"].toArray();
    ASSERT_EQ(effects.size(), 116);
    for (qsizetype i = 0; i < effects.size(); ++i) {
        EXPECT_EQ(effects[i].toInteger(), i + 1);
    }
}

TEST_F(GlimmerPackTest, ExtractWritesEveryEntryAsItWentIn) {
    // Each source file with the name extract must give it back under.
    const std::vector<std::tuple<std::string, std::string, Bytes>> entries = {
        {"one.jpg", "item-0000.jpg", Noise(2000, 8)},
        {"two.png", "item-0001.png", Repeated(600000, "gentle gradient ")},
        {"three", "item-0002.bin", Noise(10, 9)},
        {"edge.png", "mask-0000.png", Repeated(3000, "vignette")},
        {"song.ogg", "sound-0000.ogg", Noise(1500, 10)},
        {"song.mid", "sound-0001.mid", Repeated(2500, "do re mi ")},
        {"small.bmp", "preview.bmp", Noise(120, 11)},
        {"banner.gif", "banner.bin", Noise(80, 12)},
        {"sky.jpg", "background.jpg", Repeated(9000, "cloud ")},
    };
    for (const auto& [source, extracted, bytes] : entries) {
        File(source, bytes);
    }
    const QJsonObject manifest{
        {"texts", QJsonObject{{"Title", "Sea – été"}, {"Effect", QJsonArray{7, 9}}}},
        {"preview", "small.bmp"},
        {"banner", "banner.gif"},
        {"background", "sky.jpg"},
        {"items", QJsonArray{QJsonObject{{"file", "one.jpg"}},
                             QJsonObject{{"file", "two.png"}, {"compress", true}},
                             QJsonObject{{"file", "three"}, {"compress", true}}}},
        {"masks", QJsonArray{QJsonObject{{"file", "edge.png"}, {"compress", true}}}},
        {"sounds", QJsonArray{QJsonObject{{"file", "song.ogg"}},
                              QJsonObject{{"file", "song.mid"}, {"compress", true}}}},
    };
    const fs::path saver = Build(Manifest(manifest));
    const fs::path out = Folder / "out" / "deeper";
    const PackRun run = Pack({"extract", saver.string(), out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;

    std::set<std::string> expectedNames = {"texts.json"};
    for (const auto& [source, extracted, bytes] : entries) {
        EXPECT_TRUE(ReadAll(out / extracted) == bytes) << extracted;
        expectedNames.insert(extracted);
    }
    EXPECT_EQ(Names(out), expectedNames);
    const QJsonObject texts =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(out / "texts.json"))).object();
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
    const fs::path saver =
        File("hostile", ReadAll(Runtime) + Bytes(package->begin(), package->end()));

    fs::create_directory(Folder / "box");
    const fs::path out = Folder / "box" / "out";
    const PackRun run = Pack({"extract", saver.string(), out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;

    EXPECT_EQ(Names(Folder / "box"), std::set<std::string>{"out"});
    const std::set<std::string> names = Names(out);
    EXPECT_EQ(names.size(), 5u);  // three items, the background, texts.json
    std::set<Bytes> contents;
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        contents.insert(ReadAll(out / name));
    }
    EXPECT_TRUE(contents.count("/a/b") && contents.count("..") && contents.count("background"));
    const QJsonObject texts =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(out / "texts.json"))).object();
    EXPECT_EQ(texts["Effect"].toArray(), (QJsonArray{1, 200}));
}

TEST_F(GlimmerPackTest, ExtractFailsOnACorruptCompressedEntry) {
    File("a.png", Repeated(50000, "soft light "));
    const fs::path saver = Build(
        Manifest({{"items", QJsonArray{QJsonObject{{"file", "a.png"}, {"compress", true}}}}}));
    const QJsonObject listed = List(saver);
    const qint64 stream =
        listed["file"]["packageStart"].toInteger() + listed["items"][0]["Start"].toInteger();
    Bytes bytes = ReadAll(saver);
    for (qint64 i = 2; i < 40; ++i) {
        bytes[static_cast<std::size_t>(stream + i)] ^= 0x5A;
    }
    WriteAll(saver, bytes);

    const PackRun run = Pack({"extract", saver.string(), (Folder / "out").string()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(IsOneLine(run.Err)) << LineCountMessage(run.Err);
    EXPECT_NE(run.Err.find("items[0]"), std::string::npos) << run.Err;
}

struct BadManifest {
    const char* Name;
    const char* Json;  // entries name good.jpg, which exists
    const char* Said;  // what the one line on stderr must hold
};

void PrintTo(const BadManifest& bad, std::ostream* out) {
    *out << bad.Name;
}

class BuildErrorTest : public GlimmerPackTest, public ::testing::WithParamInterface<BadManifest> {};

TEST_P(BuildErrorTest, GivesOneLineAndLeavesTheOutputAlone) {
    const BadManifest& bad = GetParam();
    File("good.jpg", Noise(500, 13));
    const fs::path output = File("saver", "the previous build");
    const fs::path manifest = File("manifest.json", bad.Json);
    const std::set<std::string> before = Names(Folder);

    const PackRun run =
        Pack({"build", manifest.string(), "-o", output.string(), "--runtime", Runtime.string()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(IsOneLine(run.Err)) << LineCountMessage(run.Err);
    EXPECT_NE(run.Err.find(bad.Said), std::string::npos) << run.Err;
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
        BadManifest{"BrokenJson", "{\"items\": [\n{\"file\": \"good.jpg\",}]}", "line 2"}),
    [](const ::testing::TestParamInfo<BadManifest>& param) {
        return std::string(param.param.Name);
    });

TEST_F(GlimmerPackTest, UsageErrorsGiveOneLine) {
    File("good.jpg", Noise(10, 14));
    const std::string manifest =
        Manifest({{"items", QJsonArray{QJsonObject{{"file", "good.jpg"}}}}}).string();
    const std::string notPackage = Runtime.string();
    const std::string out = (Folder / "out").string();
    const std::set<std::string> before = Names(Folder);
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
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& arg : args) {
            joined += arg + " ";
        }
        const PackRun run = Pack(args);
        EXPECT_EQ(run.Status, 1) << joined;
        EXPECT_TRUE(IsOneLine(run.Err)) << joined << LineCountMessage(run.Err);
    }
    EXPECT_EQ(Names(Folder), before);  // no output, no temporary file left behind

    const PackRun help = Pack({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("glimmer-pack build"), std::string::npos);
    EXPECT_EQ(help.Err, "");
}

}  // namespace
}  // namespace glimmer
