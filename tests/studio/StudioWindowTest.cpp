// The studio as a user meets it, on the X server with real input: a folder of photos opened,
// reordered by dragging, captioned, an edit undone, an option changed, saved and built; the
// built saver holds exactly those items, captions and options in that order, as glimmer-pack
// lists them, and the same as glimmer-pack builds from the saved manifest.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "support/Process.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

#include "studio/StudioInput.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Eventually;
using namespace test::studio;

class StudioWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
        Folder = Dir.Path() / "holiday";
        fs::create_directories(Folder);
        fs::create_directories(Dir.Path() / "cache");
        setenv("XDG_CACHE_HOME", (Dir.Path() / "cache").c_str(), 1);
        // Three pictures told apart on the screen by colour and in the package by file size.
        MakePicture("a.png", qRgb(255, 0, 0), {160, 120});
        MakePicture("b.png", qRgb(0, 255, 0), {200, 150});
        MakePicture("c.png", qRgb(0, 0, 255), {240, 180});
    }

    void MakePicture(const std::string& name, QRgb colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // A gradient row makes the files' sizes differ.
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, 0, qRgb(x % 256, 0, 0));
        }
        ASSERT_TRUE(image.save(QString::fromStdString((Folder / name).string())));
        Sizes[name] = static_cast<int>(fs::file_size(Folder / name));
    }

    test::TempDir Dir;
    fs::path Folder;
    std::map<std::string, int> Sizes;
};

TEST_F(StudioWindow, OrderCaptionUndoSaveBuild) {
    ASSERT_NE(Sizes["a.png"], Sizes["b.png"]);
    ASSERT_NE(Sizes["b.png"], Sizes["c.png"]);
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    ASSERT_TRUE(Eventually([&] {
        return test::RunForLine({"xdotool", "search", "--onlyvisible", "--name",
                                 "holiday/manifest.json.* Glimmer Studio"})
            .has_value();
    }));
    Screen screen(Dir.Path());
    std::optional<Spot> red, green, blue;
    ASSERT_TRUE(Eventually([&] {
        red = screen.Find(0);
        green = screen.Find(1);
        blue = screen.Find(2);
        return red && green && blue;
    })) << "the thumbnails never showed";
    ASSERT_LT(red->X, green->X);
    ASSERT_LT(green->X, blue->X);

    // The first picture dragged onto the right half of the last goes to the end.
    Drag(*red, {blue->X + 30, blue->Y});
    ASSERT_TRUE(Eventually([&] {
        red = screen.Find(0);
        green = screen.Find(1);
        blue = screen.Find(2);
        return red && green && blue && green->X < blue->X && blue->X < red->X;
    })) << "the drag did not reorder the grid";

    // Captions through the inspector's Caption field (Alt+C), each committed by Return.
    Click(*green);
    Keys("alt+c");
    Type("Hello there");
    Keys("Return");
    Click(*blue);
    Keys("alt+c");
    Type("Undone");
    Keys("Return");
    // Saved once with the caption that is undone next, so that the undo is seen to take it away.
    const fs::path manifest = Folder / "manifest.json";
    Click(*blue);
    Keys("ctrl+s");
    ASSERT_TRUE(Eventually([&] {
        return ReadText(manifest).find("\"Caption\": \"Undone\"") != std::string::npos;
    })) << ReadText(manifest);
    // In the grid, Ctrl+Z undoes the project's last edit (in the field it would undo typing).
    Keys("ctrl+z");
    // An option: the effect speed (Alt+S).
    Keys("alt+s");
    Keys("ctrl+a");
    Type("7");
    Keys("Return");
    Click(*green);
    Keys("ctrl+s");
    ASSERT_TRUE(Eventually([&] {
        const std::string text = ReadText(manifest);
        return text.find("Undone") == std::string::npos &&
               text.find("\"EffectSpeed\": 7") != std::string::npos;
    })) << ReadText(manifest);

    Keys("ctrl+b");
    ASSERT_TRUE(test::WaitForWindow("Build Screen Saver"));
    Keys("Return");
    const fs::path saver = Folder / "holiday";
    ASSERT_TRUE(Eventually([&] {
        if (!fs::exists(saver)) {
            return false;
        }
        // Done when the build's own copy of the project is gone again.
        return std::none_of(fs::directory_iterator(Folder), fs::directory_iterator(),
                            [](const auto& entry) {
                                return entry.path().filename().string().starts_with(".glimmer");
                            });
    })) << "no saver was built";

    const QJsonObject listed = Listing(saver.string());
    const QJsonArray items = listed["items"].toArray();
    ASSERT_EQ(items.size(), 3);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"b.png", "Hello there"}, {"c.png", ""}, {"a.png", ""}};
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        EXPECT_EQ(item["Size"].toInt(), Sizes[expected[i].first]) << "item " << i;
        EXPECT_EQ(item["Caption"].toString().toStdString(), expected[i].second) << "item " << i;
    }
    EXPECT_EQ(listed["header"].toObject()["EffectSpeed"].toInt(), 7);
    EXPECT_EQ(listed["texts"].toObject()["Title"].toString(), "holiday");

    // glimmer-pack builds the saved project into the same package.
    const std::string again = (Dir.Path() / "again").string();
    const auto built = test::Run({GLIMMER_PACK, "build", manifest.string(), "-o", again});
    ASSERT_EQ(built.ExitCode, 0) << built.Stderr;
    QJsonObject repacked = Listing(again);
    EXPECT_EQ(repacked["items"], listed["items"]) << ReadText(manifest);
    EXPECT_EQ(repacked["header"], listed["header"]);
    EXPECT_EQ(repacked["texts"], listed["texts"]);

    // Saved and built, nothing is unsaved: the window closes without asking.
    Keys("Escape");
    // Without a window manager the closed dialog leaves the keyboard to no window: a click gives
    // it back to the main window.
    Click(*green);
    Keys("ctrl+q");
    const auto ended = studio.Wait(10s);
    EXPECT_TRUE(ended.Exited) << "the studio did not close";
    EXPECT_EQ(ended.ExitCode, 0);
}

// Unsaved edits are asked about on close; Save there writes them.
TEST_F(StudioWindow, CloseAsksAboutUnsavedEdits) {
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));
    Click(*red);
    Keys("alt+c");
    Type("Kept");
    Keys("Return");
    Keys("ctrl+q");
    ASSERT_TRUE(test::WaitForWindow("Glimmer Studio")) << "no question on close";
    EXPECT_TRUE(studio.Running());
    EXPECT_FALSE(fs::exists(Folder / "manifest.json"));
    Keys("Return");  // Save, the question's default
    const auto ended = studio.Wait(10s);
    EXPECT_TRUE(ended.Exited);
    EXPECT_NE(ReadText(Folder / "manifest.json").find("\"Caption\": \"Kept\""), std::string::npos)
        << ReadText(Folder / "manifest.json");
}

// Text still in a field when a key saves or closes is part of the project: Ctrl+S saves it, and
// Ctrl+Q asks about it.
TEST_F(StudioWindow, TextStillInAFieldIsSavedAndAskedAbout) {
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));
    Xdotool({"mousemove", "--sync", "1", "1"});
    Click(*red);
    Keys("alt+c");
    Type("Unreturned");
    Keys("ctrl+s");
    EXPECT_TRUE(Eventually([&] {
        return ReadText(Folder / "manifest.json").find("\"Caption\": \"Unreturned\"") !=
               std::string::npos;
    })) << ReadText(Folder / "manifest.json");
    Type(" more");
    Keys("ctrl+q");
    EXPECT_TRUE(test::WaitForWindow("Glimmer Studio")) << "closed without asking";
    EXPECT_TRUE(studio.Running());
}

// Ctrl+Left and Ctrl+Right move the selected item a step each time, and stop at the ends.
TEST_F(StudioWindow, CtrlArrowsMoveAnItemStepByStep) {
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> blue;
    ASSERT_TRUE(Eventually([&] { return (blue = screen.Find(2)).has_value(); }));
    Xdotool({"mousemove", "--sync", "1", "1"});
    Click(*blue);
    const auto order = [&] {
        const QJsonObject manifest =
            QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(Folder / "manifest.json")))
                .object();
        std::string files;
        for (const QJsonValue item : manifest["items"].toArray()) {
            files += item.toObject()["file"].toString().toStdString().substr(0, 1);
        }
        return files;
    };
    const auto savedAs = [&](const std::string& expected) {
        Keys("ctrl+s");
        return Eventually([&] { return order() == expected; });
    };
    Keys("ctrl+Left");
    Keys("ctrl+Left");
    EXPECT_TRUE(savedAs("cab")) << order();
    Keys("ctrl+Left");  // at the front already
    EXPECT_TRUE(savedAs("cab")) << order();
    Keys("ctrl+Right");
    Keys("ctrl+Right");
    Keys("ctrl+Right");  // past the end
    EXPECT_TRUE(savedAs("abc")) << order();
    EXPECT_TRUE(studio.Running());
}

// A project whose files moved names them, and Find Folder points them at where they are now.
TEST_F(StudioWindow, FindsMovedFiles) {
    fs::create_directories(Folder / "moved");
    fs::rename(Folder / "b.png", Folder / "moved" / "b.png");
    const fs::path manifest = Folder / "manifest.json";
    {
        QFile file(QString::fromStdString(manifest.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"items": [{"file": "a.png"}, {"file": "b.png"}]})");
    }
    test::Process studio({GLIMMER_STUDIO, manifest.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));
    // No thumbnail for the missing picture.
    EXPECT_FALSE(screen.Find(1));
    Click(*red);
    Keys("alt+n");
    ASSERT_TRUE(test::WaitForWindow("Where the Files Are Now"));
    Type((Folder / "moved").string());
    Keys("Return");
    EXPECT_TRUE(Eventually([&] { return screen.Find(1).has_value(); }))
        << "the moved picture did not come back";
    Click(*red);
    Keys("ctrl+s");
    EXPECT_TRUE(Eventually([&] {
        return ReadText(manifest) ==
               "{\n    \"items\": [\n        {\"file\": \"a.png\"},\n        {\"file\": "
               "\"moved/b.png\"}\n    ]\n}\n";
    })) << ReadText(manifest);
}

// The preview pane is the runtime playing the project from the selected item; Run Full-Screen is
// the runtime on the whole screen, and its temporary package goes when the user ends it. The
// pane's package holds the selected item and the eleven after it and no sounds, not the whole
// project; asking for a preview while a full-screen package is still being built cancels that
// build, and the preview plays.
TEST_F(StudioWindow, PreviewAndFullScreenRunTheRuntime) {
    // Twelve grey pictures after the three, each told apart in a package by its file size.
    std::map<int, std::string> names;
    for (const auto& [name, size] : Sizes) {
        names.emplace(size, name);
    }
    for (int i = 0; i < 12; ++i) {
        const std::string name = "d" + std::to_string(10 + i) + ".png";
        for (int height = 60; names.size() < 4 + static_cast<std::size_t>(i); ++height) {
            MakePicture(name, qRgb(128, 128, 128), {100 + 8 * i, height});
            names.emplace(Sizes[name], name);
        }
    }
    ASSERT_EQ(names.size(), 15u) << "two of the first pictures have one file size";
    // A long silence, which makes a full-screen package slow enough to build that a key after
    // it comes while it is built.
    {
        const fs::path sound = Folder / "long.wav";
        std::ofstream file(sound, std::ios::binary);
        const std::uint32_t bytes = 200u << 20;
        const std::uint32_t fields[] = {0x46464952, bytes + 36, 0x45564157, 0x20746d66,
                                        16,         0x00010001, 44100,      88200,
                                        0x00100002, 0x61746164, bytes};
        file.write(reinterpret_cast<const char*>(fields), sizeof fields);
        file.close();
        fs::resize_file(sound, 44 + bytes);
    }
    fs::create_directories(Dir.Path() / "tmp");
    setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    unsetenv("TMPDIR");
    Screen screen(Dir.Path());
    std::optional<Spot> blue;
    ASSERT_TRUE(Eventually([&] { return (blue = screen.Find(2)).has_value(); }));
    const long thumbnail = screen.LastCount;
    const auto packages = [&] {
        return std::distance(fs::directory_iterator(Dir.Path() / "tmp"), fs::directory_iterator());
    };
    // The items of the one package being played, by name, and how many sounds it holds; empty
    // while there is not exactly one complete package (the runtime keeps a folder there too).
    const auto played = [&] {
        std::vector<fs::path> built;
        for (const auto& entry : fs::directory_iterator(Dir.Path() / "tmp")) {
            if (fs::exists(entry.path() / "preview")) {
                built.push_back(entry.path() / "preview");
            }
        }
        std::vector<std::string> items;
        if (built.size() != 1) {
            return std::pair(items, -1);
        }
        const auto listed = test::Run({GLIMMER_PACK, "list", "--json", built.front().string()});
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(listed.Stdout)).object();
        for (const QJsonValue item : root["items"].toArray()) {
            items.push_back(names[item.toObject()["Size"].toInt()]);
        }
        return std::pair(items, static_cast<int>(root["sounds"].toArray().size()));
    };
    const std::vector<std::string> fromBlue = {"c.png",   "d10.png", "d11.png", "d12.png",
                                               "d13.png", "d14.png", "d15.png", "d16.png",
                                               "d17.png", "d18.png", "d19.png", "d20.png"};
    // The last colour item selected: the preview starts there, so blue fills much of the pane.
    Click(*blue);
    Keys("F5");
    EXPECT_TRUE(Eventually([&] { return screen.Find(2) && screen.LastCount > 3 * thumbnail; }))
        << "the preview pane never showed the selected item";
    EXPECT_EQ(played(), std::pair(fromBlue, 0));
    // Full-screen, then the preview again at once: the full-screen build is cancelled, and
    // the preview plays from the same item.
    Xdotool({"key", "--delay", "40", "F11", "F5"});
    EXPECT_TRUE(Eventually([&] { return played() == std::pair(fromBlue, 0); }))
        << "the preview asked for last is not what plays";
    EXPECT_TRUE(Eventually([&] { return screen.Find(2) && screen.LastCount > 3 * thumbnail; }));
    EXPECT_FALSE(screen.Find(0) && screen.LastCount > 20000)
        << "the full-screen run started after all";
    // The first item, red, starts the full-screen run and covers the screen's middle; its
    // package holds every item of this project and the sound.
    Keys("F11");
    EXPECT_TRUE(Eventually([&] {
        const auto red = screen.Find(0);
        return red && screen.LastCount > 20000;
    })) << "no full-screen run";
    EXPECT_EQ(played().first.size(), 15u);
    EXPECT_EQ(played().second, 1);
    // Any key ends a screen saver; its package goes with it, and the pane's preview is stopped.
    Keys("space");
    Xdotool({"mousemove", "--sync", "5", "5"});
    Xdotool({"mousemove", "--sync", "300", "300"});
    EXPECT_TRUE(Eventually([&] { return !screen.Find(0) || screen.LastCount < 20000; }));
    EXPECT_TRUE(Eventually([&] { return packages() == 0; }))
        << "the temporary package was left behind";
    EXPECT_TRUE(studio.Running());
}

// The studio in a mount namespace of its own, with the folders readOnly mounted read-only and
// noExec mounted without execution: as a user meets them, which root would not otherwise.
std::vector<std::string> InPrivateMounts(const std::vector<fs::path>& readOnly,
                                         const std::vector<fs::path>& noExec,
                                         std::vector<std::string> command) {
    std::string script;
    for (const auto& [folders, option] : {std::pair(readOnly, "ro"), std::pair(noExec, "noexec")}) {
        for (const fs::path& folder : folders) {
            const std::string quoted = "'" + folder.string() + "'";
            script += "mount --bind " + quoted + " " + quoted + " && mount -o remount,bind," +
                      option + " " + quoted + " " + quoted + " && ";
        }
    }
    script += "exec \"$@\"";
    command.insert(command.begin(), {"unshare", "-m", "sh", "-c", script, "sh"});
    return command;
}

// A project in a folder the user cannot write plays its preview: the build's temporary manifest
// is written elsewhere.
TEST_F(StudioWindow, PreviewOfAReadOnlyFolder) {
    fs::create_directories(Dir.Path() / "tmp");
    setenv("TMPDIR", (Dir.Path() / "tmp").c_str(), 1);
    test::Process studio(InPrivateMounts({Folder}, {}, {GLIMMER_STUDIO, Folder.string()}));
    unsetenv("TMPDIR");
    Screen screen(Dir.Path());
    std::optional<Spot> blue;
    ASSERT_TRUE(Eventually([&] { return (blue = screen.Find(2)).has_value(); }));
    const long thumbnail = screen.LastCount;
    // From elsewhere: a click where the pointer already is (a test before) reaches no new window;
    // and without a window manager the window gets the keyboard only when given it.
    Xdotool({"mousemove", "--sync", "1", "1"});
    const auto window = test::RunForLine(
        {"xdotool", "search", "--onlyvisible", "--name", "holiday/manifest.json.* Glimmer Studio"});
    ASSERT_TRUE(window);
    Xdotool({"windowfocus", "--sync", *window});
    Click(*blue);
    Keys("F5");
    EXPECT_TRUE(Eventually([&] { return screen.Find(2) && screen.LastCount > 3 * thumbnail; }))
        << "no preview of a read-only folder";
    EXPECT_TRUE(studio.Running());
}

// A preview package that cannot run (its temporary folder mounted noexec) is removed at once, and
// the studio goes on.
TEST_F(StudioWindow, PreviewThatCannotRunLeavesNothing) {
    const fs::path tmp = Dir.Path() / "tmp";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    test::Process studio(InPrivateMounts({}, {tmp}, {GLIMMER_STUDIO, Folder.string()}));
    unsetenv("TMPDIR");
    Screen screen(Dir.Path());
    std::optional<Spot> blue;
    ASSERT_TRUE(Eventually([&] { return (blue = screen.Find(2)).has_value(); }));
    const auto entries = [&] {
        return std::distance(fs::directory_iterator(tmp), fs::directory_iterator());
    };
    ASSERT_EQ(entries(), 0);
    // From elsewhere: a click where the pointer already is (a test before) reaches no new window;
    // and without a window manager the window gets the keyboard only when given it.
    Xdotool({"mousemove", "--sync", "1", "1"});
    const auto window = test::RunForLine(
        {"xdotool", "search", "--onlyvisible", "--name", "holiday/manifest.json.* Glimmer Studio"});
    ASSERT_TRUE(window);
    Xdotool({"windowfocus", "--sync", *window});
    // The package's folder shows while it is built (too briefly to poll for: watched), and goes
    // once its start has failed.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
    Click(*blue);
    Keys("F5");
    pollfd ready{watch, POLLIN, 0};
    const bool building = ::poll(&ready, 1, 20000) == 1;
    ::close(watch);
    ASSERT_TRUE(building) << "no preview was built";
    EXPECT_TRUE(Eventually([&] { return entries() == 0; }))
        << "the package that could not run was left behind";
    EXPECT_TRUE(studio.Running());
}

}  // namespace
}  // namespace glimmer
