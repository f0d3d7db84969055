// The inspector's sound list and a header option as a user meets them, on the X server with real
// input: sounds added through Add, reordered and removed by keys, the removal undone, saved; a
// sound played through the runtime's media player and stopped (seen by the studio holding the
// file open while it plays); a background picture chosen and its mode set, as the built saver
// carries them.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>

#include "support/MediaFiles.h"
#include "support/Process.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Eventually;

void Keys(const std::string& keys) {
    test::Run({"xdotool", "key", "--delay", "60", keys});
}

void Type(const std::string& text) {
    test::Run({"xdotool", "type", "--delay", "40", text});
}

std::string ReadText(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Whether process pid has file open.
bool HoldsOpen(int pid, const fs::path& file) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error) == file) {
            return true;
        }
    }
    return false;
}

class InspectorWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
        Folder = Dir.Path() / "holiday";
        fs::create_directories(Folder);
        fs::create_directories(Dir.Path() / "cache");
        setenv("XDG_CACHE_HOME", (Dir.Path() / "cache").c_str(), 1);
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((Folder / "a.png").string())));
    }

    // Starts the studio on the folder and gives its window the keyboard.
    void Start() {
        Studio.emplace(std::vector<std::string>{GLIMMER_STUDIO, Folder.string()});
        std::optional<std::string> window;
        ASSERT_TRUE(Eventually([&] {
            window = test::RunForLine({"xdotool", "search", "--onlyvisible", "--name",
                                       "holiday/manifest.json.* Glimmer Studio"});
            return window.has_value();
        }));
        Window = *window;
        Refocus();
    }

    // Without a window manager a closed dialog leaves the keyboard to no window.
    void Refocus() { test::Run({"xdotool", "windowfocus", "--sync", Window}); }

    // Sampled pixels of the screen that are magenta.
    long MagentaOnScreen() {
        const std::string file = (Dir.Path() / "screen.png").string();
        test::Run({"import", "-window", "root", file});
        const QImage screen(QString::fromStdString(file));
        long count = 0;
        for (int y = 0; y < screen.height(); y += 2) {
            for (int x = 0; x < screen.width(); x += 2) {
                const QRgb pixel = screen.pixel(x, y);
                count += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200 ? 1 : 0;
            }
        }
        return count;
    }

    void Save() {
        Keys("ctrl+s");
        ASSERT_TRUE(Eventually([&] { return fs::exists(Folder / "manifest.json"); }));
    }

    test::TempDir Dir;
    fs::path Folder;
    std::optional<test::Process> Studio;
    std::string Window;
};

TEST_F(InspectorWindow, SoundListAddsOrdersRemovesUndoesAndPlays) {
    test::WriteToneWav((Folder / "one.wav").string(), 30);
    test::WriteToneWav((Folder / "two.wav").string(), 30);
    Start();
    // Made after the folder was opened: only Add brings it in.
    test::WriteToneWav((Folder / "three.wav").string(), 30);
    Keys("alt+u");
    ASSERT_TRUE(test::WaitForWindow("Add Sounds"));
    Type((Folder / "three.wav").string());
    Keys("Return");
    Refocus();
    // The playlist (Alt+Y): the last sound, three, moved up twice to the top.
    Keys("alt+y");
    Keys("End");
    Keys("ctrl+Up");
    Keys("ctrl+Up");
    // The last sound, two, removed; the removal undone; then one removed for good.
    Keys("End");
    Keys("Delete");
    Keys("ctrl+z");
    Keys("Home");
    Keys("Down");
    Keys("Delete");
    Save();
    const auto sounds = [&] {
        const QJsonArray list =
            QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(Folder / "manifest.json")))
                .object()["sounds"]
                .toArray();
        std::vector<std::string> files;
        for (const QJsonValue sound : list) {
            files.push_back(sound.toObject()["file"].toString().toStdString());
        }
        return files;
    };
    const std::vector<std::string> expected = {"three.wav", "two.wav"};
    EXPECT_TRUE(Eventually([&] {
        Keys("ctrl+s");
        return sounds() == expected;
    })) << ReadText(Folder / "manifest.json");

    // Return opens the selected sound in the media player and plays it; Stop (Alt+G) lets it go.
    Keys("alt+y");
    Keys("End");
    Keys("Return");
    EXPECT_TRUE(Eventually([&] { return HoldsOpen(Studio->Id(), Folder / "two.wav"); }))
        << "the sound never played";
    EXPECT_FALSE(HoldsOpen(Studio->Id(), Folder / "three.wav"));
    Keys("alt+g");
    EXPECT_TRUE(Eventually([&] { return !HoldsOpen(Studio->Id(), Folder / "two.wav"); }))
        << "Stop did not stop it";
    Keys("ctrl+q");
    EXPECT_TRUE(Studio->Wait(10s).Exited);
}

TEST_F(InspectorWindow, BackgroundPictureAndModeGoIntoTheSaver) {
    QImage paper(64, 48, QImage::Format_RGB32);
    paper.fill(QColor(255, 0, 255));
    ASSERT_TRUE(paper.save(QString::fromStdString((Dir.Path() / "paper.png").string())));
    Start();
    // The picture's mode (Alt+M) shows the swatch beside it, the colours alone so far.
    Keys("alt+m");
    EXPECT_EQ(MagentaOnScreen(), 0);
    // Chosen from outside the project's folder: the manifest names it by its whole path.
    Keys("alt+h");
    ASSERT_TRUE(test::WaitForWindow("Background Picture"));
    Type((Dir.Path() / "paper.png").string());
    Keys("Return");
    Refocus();
    // One down from tiled is fitted; the swatch shows the picture.
    Keys("alt+m");
    Keys("Down");
    EXPECT_TRUE(Eventually([&] { return MagentaOnScreen() > 1000; })) << "no picture in the swatch";
    Save();
    ASSERT_TRUE(Eventually([&] {
        Keys("ctrl+s");
        const std::string text = ReadText(Folder / "manifest.json");
        return text.find("\"BackPictureMode\": 1") != std::string::npos &&
               text.find("\"background\": \"" + (Dir.Path() / "paper.png").string() + "\"") !=
                   std::string::npos;
    })) << ReadText(Folder / "manifest.json");

    const std::string saver = (Dir.Path() / "saver").string();
    const auto built = test::Run({GLIMMER_PACK, "build", "--allow-outside",
                                  (Folder / "manifest.json").string(), "-o", saver});
    ASSERT_EQ(built.ExitCode, 0) << built.Stderr;
    const auto listed = test::Run({GLIMMER_PACK, "list", "--json", saver});
    const QJsonObject header = QJsonDocument::fromJson(QByteArray::fromStdString(listed.Stdout))
                                   .object()["header"]
                                   .toObject();
    EXPECT_EQ(header["BackPictureMode"].toInt(), 1);
    EXPECT_EQ(header["BackgroundExt"].toString(), ".png");
    EXPECT_EQ(header["BackgroundSize"].toInteger(),
              static_cast<qint64>(fs::file_size(Dir.Path() / "paper.png")));
    Keys("ctrl+q");
    EXPECT_TRUE(Studio->Wait(10s).Exited);
}

}  // namespace
}  // namespace glimmer
