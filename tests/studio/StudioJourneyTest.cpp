// The studio's longer journeys, on the X server with real input: a project saved into another
// folder, a build cancelled from its progress dialog, a saver installed into a throw-away home,
// and the new user's whole way from a folder of photos to the installed saver running with the
// order, captions and effects chosen in the window.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "support/Process.h"
#include "support/ScreenSampler.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

#include "studio/StudioInput.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Eventually;
using namespace test::studio;

constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Green = qRgb(0, 255, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);

// Polls until check holds, for at most limit: builds of many photos take longer than Eventually.
template <typename Check>
bool Within(std::chrono::seconds limit, Check check) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void WriteText(const fs::path& path, const std::string& text) {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Waits for the window whose name matches title and gives it the keyboard: without a window
// manager a new window gets it only when given it.
bool Focus(const std::string& title) {
    std::optional<std::string> id;
    if (!Eventually([&] {
            id = test::RunForLine({"xdotool", "search", "--onlyvisible", "--name", title});
            return id.has_value();
        })) {
        return false;
    }
    Xdotool({"windowfocus", "--sync", *id});
    return true;
}

class StudioJourney : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
        Folder = Dir.Path() / "holiday";
        fs::create_directories(Folder);
        fs::create_directories(Dir.Path() / "cache");
        setenv("XDG_CACHE_HOME", (Dir.Path() / "cache").c_str(), 1);
        // The studio's temporary files, where the tests see them.
        Temporary = Dir.Path() / "tmp";
        fs::create_directories(Temporary);
        setenv("TMPDIR", Temporary.c_str(), 1);
    }

    void TearDown() override {
        unsetenv("XDG_CACHE_HOME");
        unsetenv("TMPDIR");
    }

    // A solid picture with one gradient row, so that every file's size differs.
    int MakePicture(const fs::path& path, QRgb colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, 0, qRgb(x % 256, 0, 0));
        }
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return static_cast<int>(fs::file_size(path));
    }

    test::TempDir Dir;
    fs::path Folder;
    fs::path Temporary;
};

// Saved into another folder, the manifest still names the same files: written from the new folder
// where they lie below it, by their absolute names where they do not; glimmer-pack builds both.
TEST_F(StudioJourney, SaveAsElsewhereStillNamesTheSameFiles) {
    std::map<std::string, int> sizes;
    sizes["a.png"] = MakePicture(Folder / "a.png", Red, {160, 120});
    sizes["b.png"] = MakePicture(Folder / "sub" / "b.png", Green, {200, 150});
    MakePicture(Folder / "mask.png", qRgb(255, 255, 255), {64, 64});
    MakePicture(Folder / "backdrop.png", qRgb(40, 40, 40), {64, 64});
    const fs::path manifest = Folder / "manifest.json";
    WriteText(manifest, R"({
    "items": [{"file": "a.png", "MaskIndex": 0}, {"file": "sub/b.png"}],
    "masks": [{"file": "mask.png"}],
    "background": "backdrop.png"
}
)");
    fs::create_directories(Dir.Path() / "projects");
    test::Process studio({GLIMMER_STUDIO, manifest.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));

    // Each place: where the manifest goes, and the names it must then hold.
    struct Place {
        fs::path Manifest;
        std::vector<std::string> Names;  // items, the mask, the background
    };
    const std::string folder = Folder.string();
    const std::vector<Place> places = {
        {Dir.Path() / "trip.json",
         {"holiday/a.png", "holiday/sub/b.png", "holiday/mask.png", "holiday/backdrop.png"}},
        {Dir.Path() / "projects" / "trip.json",
         {folder + "/a.png", folder + "/sub/b.png", folder + "/mask.png",
          folder + "/backdrop.png"}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.Manifest.string());
        Click(*red);
        Keys("ctrl+shift+s");
        ASSERT_TRUE(test::WaitForWindow("Save Project"));
        Type(place.Manifest.string());
        Keys("Return");
        ASSERT_TRUE(Eventually([&] { return fs::exists(place.Manifest); }));
        const QJsonObject saved =
            QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(place.Manifest))).object();
        const QJsonArray items = saved["items"].toArray();
        ASSERT_EQ(items.size(), 2) << ReadText(place.Manifest);
        EXPECT_EQ(items[0].toObject()["file"].toString().toStdString(), place.Names[0]);
        EXPECT_EQ(items[1].toObject()["file"].toString().toStdString(), place.Names[1]);
        EXPECT_EQ(items[0].toObject()["MaskIndex"].toInt(), 0);
        EXPECT_EQ(saved["masks"][0]["file"].toString().toStdString(), place.Names[2]);
        EXPECT_EQ(saved["background"].toString().toStdString(), place.Names[3]);
        // The window still finds every file: no thumbnail went missing.
        EXPECT_TRUE(Eventually([&] { return screen.Find(0) && screen.Find(1); }));

        const std::string saver = (place.Manifest.parent_path() / "trip").string();
        const auto built = test::Run(
            {GLIMMER_PACK, "build", place.Manifest.string(), "-o", saver, "--allow-outside"});
        ASSERT_EQ(built.ExitCode, 0) << built.Stderr;
        const QJsonArray listed = Listing(saver)["items"].toArray();
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].toObject()["Size"].toInt(), sizes["a.png"]);
        EXPECT_EQ(listed[1].toObject()["Size"].toInt(), sizes["b.png"]);
    }
    // The manifest in the photos' folder was left as it was.
    EXPECT_NE(ReadText(manifest).find("\"file\": \"a.png\""), std::string::npos);
}

// A build cancelled in its progress dialog leaves no file behind, and the window goes on.
TEST_F(StudioJourney, CancelledBuildLeavesNothingAndTheWindowGoesOn) {
    MakePicture(Folder / "a.png", Red, {160, 120});
    // Large grey photos, each decoded and reduced by the build: long enough to cancel in.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // A busy pattern (as costly to code as a photo), never a strong colour.
            const int grey = 60 + ((x * 7 + y * 13) ^ (x * y)) % 80;
            row[x] = qRgb(grey, grey, grey);
        }
    }
    ASSERT_TRUE(photo.save(QString::fromStdString((Folder / "photo-00.jpg").string()), "JPEG", 90));
    for (int i = 1; i < 16; ++i) {
        fs::copy_file(Folder / "photo-00.jpg",
                      Folder / ("photo-" + std::to_string(100 + i).substr(1) + ".jpg"));
    }
    const std::set<std::string> before = NamesIn(Folder);

    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));
    Click(*red);
    Keys("ctrl+b");
    ASSERT_TRUE(Focus("^Build Screen Saver$"));
    Keys("Return");
    // The build has started once its copy of the project lies in the temporary folder.
    const auto copies = [&] {
        return std::count_if(
            fs::directory_iterator(Temporary), fs::directory_iterator(), [](const auto& entry) {
                return entry.path().filename().string().starts_with("glimmer-studio-");
            });
    };
    ASSERT_TRUE(Eventually([&] { return copies() > 0; }));
    // Escape is Cancel while it builds; once the build has stopped, Escape closes the dialog.
    ASSERT_TRUE(Within(60s, [&] {
        Keys("Escape");
        std::this_thread::sleep_for(300ms);
        return !test::RunForLine(
                    {"xdotool", "search", "--onlyvisible", "--name", "^Build Screen Saver$"})
                    .has_value();
    })) << "the dialog never closed";
    EXPECT_EQ(NamesIn(Folder), before) << "the cancelled build left files behind";
    EXPECT_EQ(copies(), 0) << "the cancelled build left its copy behind";

    // The window goes on: a caption typed and saved.
    Click(*red);
    Keys("alt+c");
    Type("Still here");
    Keys("Return");
    Click(*red);
    Keys("ctrl+s");
    EXPECT_TRUE(Eventually([&] {
        return ReadText(Folder / "manifest.json").find("\"Caption\": \"Still here\"") !=
               std::string::npos;
    }));
    EXPECT_TRUE(studio.Running());
}

// A throw-away home for install, in a session that runs no screen-saver daemon: install takes
// XScreenSaver there.
class InstalledHome {
public:
    explicit InstalledHome(const fs::path& home) : Home(home) {
        fs::create_directories(Home);
        if (const char* old = std::getenv("HOME"); old != nullptr) {
            OldHome = old;
        }
        setenv("HOME", Home.c_str(), 1);
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY"}) {
            unsetenv(name);
        }
    }
    ~InstalledHome() {
        if (OldHome) {
            setenv("HOME", OldHome->c_str(), 1);
        }
    }
    fs::path Program(const std::string& name) const {
        return Home / ".local" / "libexec" / "glimmer" / name;
    }
    fs::path Home;

private:
    std::optional<std::string> OldHome;
};

// Builds in the open Build dialog (Return) and waits until the saver is written.
// temporary: the studio's temporary folder, where the build's copy of the project lies.
void BuildInDialog(const fs::path& temporary, const fs::path& saver) {
    ASSERT_TRUE(Focus("^Build Screen Saver$"));
    Keys("Return");
    ASSERT_TRUE(Within(60s, [&] {
        // Done when the build's own copy of the project is gone again.
        return fs::exists(saver) &&
               std::none_of(
                   fs::directory_iterator(temporary), fs::directory_iterator(),
                   [](const auto& entry) {
                       return entry.path().filename().string().starts_with("glimmer-studio-");
                   });
    })) << "no saver was built";
}

// Install registers the built saver with XScreenSaver in the user's home, and the message says
// where the user finds it.
TEST_F(StudioJourney, InstallRegistersTheSaverAndSaysWhereToFindIt) {
    MakePicture(Folder / "a.png", Red, {160, 120});
    InstalledHome home(Dir.Path() / "home");
    test::Process studio({GLIMMER_STUDIO, Folder.string()});
    Screen screen(Dir.Path());
    std::optional<Spot> red;
    ASSERT_TRUE(Eventually([&] { return (red = screen.Find(0)).has_value(); }));
    Click(*red);
    Keys("ctrl+b");
    BuildInDialog(Temporary, Folder / "holiday");
    // Install installs the file built, not what the File field says by then.
    Keys("alt+f");
    Keys("ctrl+a");
    Type((Dir.Path() / "not-built").string());
    Keys("alt+i");
    const auto box = test::WaitForWindow("Install Screen Saver");
    ASSERT_TRUE(box) << "no word on the install";
    // The message's text is selectable: a click into it, select all and copy.
    const auto geometry = test::Run({"xdotool", "getwindowgeometry", "--shell", *box}).Stdout;
    const auto value = [&](const std::string& key) {
        const std::size_t at = geometry.find(key + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + key.size() + 1));
    };
    Click({value("X") + value("WIDTH") / 2, value("Y") + 28});
    Keys("ctrl+a");
    Keys("ctrl+c");
    std::string message;
    EXPECT_TRUE(Eventually([&] {
        message = test::Run({"xclip", "-o", "-selection", "clipboard"}).Stdout;
        return message.find("Installed") != std::string::npos;
    })) << message;
    const fs::path program = home.Program("holiday");
    EXPECT_NE(message.find("xscreensaver-settings"), std::string::npos) << message;
    EXPECT_NE(message.find("“holiday”"), std::string::npos) << message;
    EXPECT_NE(message.find(program.string()), std::string::npos) << message;

    // What install registered: the program, its entry in XScreenSaver's list, a menu entry.
    ASSERT_TRUE(fs::exists(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(Listing(program.string())["items"], Listing((Folder / "holiday").string())["items"]);
    EXPECT_NE(ReadText(home.Home / ".xscreensaver").find(program.string()), std::string::npos)
        << ReadText(home.Home / ".xscreensaver");
    EXPECT_TRUE(fs::exists(home.Home / ".local/share/applications/glimmer-holiday.desktop"));
    Keys("Return");
    EXPECT_TRUE(studio.Running());
}

// The run's record of its transitions: the effect of each.
std::vector<int> EffectsLogged(const fs::path& log) {
    std::vector<int> effects;
    const std::string text = ReadText(log);
    for (const QByteArray& line : QByteArray::fromStdString(text).split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QLatin1String("effect"))) {
            effects.push_back(entry["effect"].toInt());
        }
    }
    return effects;
}

// What the screen showed of one item while the run played it.
struct Showing {
    QRgb Colour = 0;
    long MostWhite = 0;   // pixels of a caption's white, at most
    long LeastWhite = 0;  // and at least
};

// As a new user would: open a folder of photos, order them, caption two, choose three effects,
// build, install; the installed saver then plays those items in that order with those captions,
// changed by those effects.
TEST_F(StudioJourney, NewUserMakesAndInstallsASaver) {
    MakePicture(Folder / "a.png", Red, {320, 240});
    MakePicture(Folder / "b.png", Green, {320, 240});
    MakePicture(Folder / "c.png", Blue, {320, 240});
    InstalledHome home(Dir.Path() / "home");
    test::Process studio({GLIMMER_STUDIO});
    ASSERT_TRUE(Focus("Untitled.* Glimmer Studio"));
    Keys("ctrl+shift+o");
    ASSERT_TRUE(Focus("^Open Folder$"));
    Type(Folder.string());
    Keys("Return");
    Screen screen(Dir.Path());
    std::optional<Spot> red, green, blue;
    ASSERT_TRUE(Eventually([&] {
        red = screen.Find(0);
        green = screen.Find(1);
        blue = screen.Find(2);
        return red && green && blue;
    })) << "the folder's thumbnails never showed";
    // Ordered: red goes last.
    Drag(*red, {blue->X + 30, blue->Y});
    ASSERT_TRUE(Eventually([&] {
        red = screen.Find(0);
        green = screen.Find(1);
        blue = screen.Find(2);
        return red && green && blue && green->X < blue->X && blue->X < red->X;
    })) << "the drag did not reorder the grid";
    // Two captions.
    for (const auto& [spot, caption] : {std::pair{*green, "Green hills"}, {*red, "Red sunset"}}) {
        Click(spot);
        Keys("alt+c");
        Type(caption);
        Keys("Return");
    }
    // Two seconds an item, so that the run soon shows them all.
    Keys("alt+i");
    Keys("ctrl+a");
    Type("2");
    Keys("Return");
    // Three effects: every effect is on at first, so all go off, then the 1st, 11th and 21st on.
    Keys("alt+k");
    std::vector<std::string> allOff = {"key", "--delay", "15", "Home"};
    for (int i = 0; i < 120; ++i) {
        allOff.insert(allOff.end(), {"space", "Down"});
    }
    Xdotool(allOff);
    std::vector<std::string> threeOn = {"key", "--delay", "40", "Home", "space"};
    for (int n = 0; n < 20; ++n) {
        threeOn.push_back("Down");
        if (n % 10 == 9) {
            threeOn.push_back("space");
        }
    }
    Xdotool(threeOn);
    Click(*green);
    Keys("ctrl+s");
    ASSERT_TRUE(Eventually([&] { return fs::exists(Folder / "manifest.json"); }));

    const fs::path saver = Folder / "holiday";
    Keys("ctrl+b");
    BuildInDialog(Temporary, saver);
    const QJsonObject listed = Listing(saver.string());
    const QJsonArray chosen = listed["texts"].toObject()["Effect"].toArray();
    ASSERT_EQ(chosen.size(), 3) << ReadText(Folder / "manifest.json");
    std::set<int> effects;
    for (const QJsonValue effect : chosen) {
        effects.insert(effect.toInt());
    }
    Keys("alt+i");
    ASSERT_TRUE(Focus("^Install Screen Saver$"));
    Keys("Return");
    const fs::path program = home.Program("holiday");
    ASSERT_TRUE(fs::exists(program));

    // The installed saver, as XScreenSaver starts it.
    const fs::path log = Dir.Path() / "transitions.log";
    setenv("GLIMMER_TRANSITION_LOG", log.c_str(), 1);
    test::Process run({program.string(), "/s"});
    unsetenv("GLIMMER_TRANSITION_LOG");
    test::ScreenSampler sampler(std::getenv("DISPLAY"));
    ASSERT_TRUE(sampler.Connected());
    const auto size = test::RunForLine({"xdotool", "getdisplaygeometry"});
    ASSERT_TRUE(size);
    const int width = std::stoi(*size);
    const int height = std::stoi(size->substr(size->find(' ') + 1));
    const QRgb items[] = {Green, Blue, Red};
    std::vector<Showing> shown;
    ASSERT_TRUE(
        Within(60s,
               [&] {
                   const std::vector<std::uint32_t> pixels = sampler.Area(0, 0, width, height);
                   if (pixels.size() != static_cast<std::size_t>(width) * height) {
                       return false;
                   }
                   const QRgb middle = pixels[(height / 2) * width + width / 2] | 0xFF000000u;
                   if (std::find(std::begin(items), std::end(items), middle) == std::end(items)) {
                       return false;
                   }
                   const long white = std::count(pixels.begin(), pixels.end(), 0xFFFFFFu);
                   if (shown.empty() || shown.back().Colour != middle) {
                       shown.push_back({middle, white, white});
                   }
                   shown.back().MostWhite = std::max(shown.back().MostWhite, white);
                   shown.back().LeastWhite = std::min(shown.back().LeastWhite, white);
                   return shown.size() >= 4;
               }))
        << "the run showed " << shown.size() << " items";
    Keys("space");
    run.Wait(10s);
    // From the first: green, blue, red, and green again.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].Colour, items[i % 3]) << "item " << i;
    }
    // Green and red carry their captions; blue, uncaptioned, shows no caption's white at all
    // once it stands.
    EXPECT_GT(shown[0].MostWhite, 50);
    EXPECT_EQ(shown[1].LeastWhite, 0);
    EXPECT_GT(shown[2].MostWhite, 50);
    const std::vector<int> logged = EffectsLogged(log);
    EXPECT_GE(logged.size(), 3u);
    for (const int effect : logged) {
        EXPECT_TRUE(effects.count(effect)) << "effect " << effect << " was not chosen";
    }
}

}  // namespace
}  // namespace glimmer
