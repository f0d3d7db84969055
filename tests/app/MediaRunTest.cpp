// Sounds and video items in the real runtime on a private X server, with the real media player
// and files made by the test: the playlist plays every sound to its end in order, and clips play
// in their panel, over the background, before the show goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/Colours.h"
#include "support/MediaFiles.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/ScreenSampler.h"
#include "support/TestFiles.h"
#include "support/XServer.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::rgb::Blue;
using test::rgb::Yellow;

bool Near(long colour, std::uint32_t expected) {
    if (colour < 0) {
        return false;
    }
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((colour >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 48) {
            return false;
        }
    }
    return true;
}

ItemInput PictureItem(std::uint32_t colour) {
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Record.ItemStretch = 1;
    item.Source = EntrySource::FromBytes(test::SolidBitmapFile(40, 30, colour));
    return item;
}

class MediaRun : public testing::Test {
protected:
    void SetUp() override {
        Temp = Dir.Path() / "tmp";
        std::filesystem::create_directories(Temp);
        OldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("TMPDIR", Temp.c_str(), 1);
        setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
    }
    void TearDown() override {
        setenv("DISPLAY", OldDisplay.c_str(), 1);
        unsetenv("TMPDIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    PackageContent Content(int seconds) const {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Header.Seconds = seconds;
        content.Header.Loop = false;
        content.Header.ExitMouseMove = false;
        content.Header.BackColor1 = 0x000000;
        content.Header.BackColor2 = 0x000000;
        content.Texts.Title = "Media";
        return content;
    }

    std::string WritePackage(const PackageContent& content) const {
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        const std::string path = Dir.File("saver");
        test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
        return path;
    }

    std::string Media(const std::string& name, const test::MediaRecipe& recipe) const {
        const std::string path = Dir.File(name);
        test::WriteMedia(path, recipe);
        return path;
    }

    // The names of the files in the run's temporary folder.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Temp, ignored)) {
            if (entry.is_regular_file(ignored)) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // The size of the sound file in the run's temporary folder; 0 while there is none.
    std::int64_t SoundFileSize() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Temp, ignored)) {
            if (entry.path().filename().string().rfind("SSSND", 0) == 0) {
                const auto size = std::filesystem::file_size(entry.path(), ignored);
                return ignored ? 0 : static_cast<std::int64_t>(size);
            }
        }
        return 0;
    }

    test::TempDir Dir;
    std::filesystem::path Temp;
    std::string OldDisplay;
};

TEST_F(MediaRun, SoundsPlayToTheirEndInOrderAndTheirFilesGo) {
    test::XServer server(640, 480);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    PackageContent content = Content(60);
    content.Items.push_back(PictureItem(Blue));
    const std::vector<std::string> extensions = {".wav", ".mp3", ".ogg", ".wma"};
    const std::vector<test::MediaKind> kinds = {test::MediaKind::Wav, test::MediaKind::Mp3,
                                                test::MediaKind::Ogg, test::MediaKind::Wma};
    constexpr double Length = 1.0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SoundInput sound;
        sound.Record.Ext = extensions[i];
        sound.Source = EntrySource::FromFile(
            Media("sound" + extensions[i], {.Kind = kinds[i], .Seconds = Length}));
        sound.Compress = i % 2 == 1;
        content.Sounds.push_back(std::move(sound));
    }
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    // Each sound's file lives while it plays; record when each is first and last seen.
    struct Seen {
        Clock::time_point First;
        Clock::time_point Last;
        bool Ever = false;
    };
    std::vector<Seen> seen(extensions.size());
    const auto deadline = Clock::now() + 60s;
    bool silent = false;
    while (Clock::now() < deadline && !silent) {
        const std::vector<std::string> files = TempFiles();
        const auto now = Clock::now();
        int playing = 0;
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            if (std::find(files.begin(), files.end(), "SSSND" + extensions[i]) != files.end()) {
                ++playing;
                if (!seen[i].Ever) {
                    seen[i].First = now;
                    seen[i].Ever = true;
                }
                seen[i].Last = now;
            }
        }
        EXPECT_LE(playing, 1) << "one sound at a time";
        silent = seen.back().Ever && playing == 0;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(silent) << "the last sound ended";
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(seen[i].Ever) << extensions[i];
        // Played to its end: the file cannot go before the sound has had its whole length.
        EXPECT_GE(seen[i].Last - seen[i].First, 800ms) << extensions[i];
        if (i > 0) {
            EXPECT_GT(seen[i].First, seen[i - 1].Last) << extensions[i] << " after the one before";
        }
    }
    // Without repeat the playlist stays silent; the show goes on.
    std::this_thread::sleep_for(1500ms);
    for (const std::string& file : TempFiles()) {
        EXPECT_EQ(file.rfind("SSSND", 0), std::string::npos) << file;
    }
    EXPECT_EQ(test::RunForLine({"xdotool", "key", "Escape"}).value_or(""), "");
    const test::ProcessResult result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << result.Stderr;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MediaRun, ClipsPlayInTheirPanelAndTheShowGoesOn) {
    test::XServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    PackageContent content = Content(2);
    content.Items.push_back(PictureItem(Blue));
    struct Clip {
        std::string Extension;
        test::MediaKind Kind;
        std::uint32_t Colour;
        std::string ColourName;
    };
    const std::vector<Clip> clips = {{".avi", test::MediaKind::AviMpeg4, 0xFF0000, "0xFF0000"},
                                     {".mpg", test::MediaKind::Mpg, 0x00FF00, "0x00FF00"},
                                     {".wmv", test::MediaKind::Wmv, 0xFF00FF, "0xFF00FF"}};
    for (const Clip& clip : clips) {
        ItemInput item;
        item.Record.Ext = clip.Extension;
        item.Record.ItemStretch = 2;  // centred at its own size
        item.Source =
            EntrySource::FromFile(Media("clip" + clip.Extension, {.Kind = clip.Kind,
                                                                  .Seconds = 2.0,
                                                                  .Width = 320,
                                                                  .Height = 240,
                                                                  .Colour = clip.ColourName}));
        content.Items.push_back(std::move(item));
    }
    content.Items.push_back(PictureItem(Yellow));
    // Music plays on: each clip cuts it off and each clip's end opens the next sound, while the
    // next item (a clip again) is due at once.
    content.Header.Loop = true;
    for (int i = 0; i < 2; ++i) {
        SoundInput sound;
        sound.Record.Ext = ".wav";
        const std::string path = Dir.File("music" + std::to_string(i) + ".wav");
        test::WriteToneWav(path, 30.0);
        sound.Source = EntrySource::FromFile(path);
        content.Sounds.push_back(std::move(sound));
    }
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    // The centre shows blue, each clip's colour in turn, then yellow; while a clip plays, the
    // screen around its 321x241 panel shows the background, not the picture before it.
    std::size_t next = 0;  // the next clip to see
    bool yellow = false;
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && !yellow) {
        const long centre = server.Pixel(512, 384);
        if (next < clips.size() && Near(centre, clips[next].Colour)) {
            EXPECT_TRUE(Near(server.Pixel(100, 100), 0x000000))
                << clips[next].Extension << ": the background around the panel";
            EXPECT_TRUE(Near(server.Pixel(512 + 150, 384 + 110), clips[next].Colour))
                << clips[next].Extension << ": the panel is the clip's size";
            ++next;
        }
        yellow = Near(centre, Yellow);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(next, clips.size()) << "every clip was seen on screen, in order";
    ASSERT_TRUE(yellow) << "the show went on after the clips";
    std::filesystem::create_directories(GLIMMER_SCREENSHOT_DIR);
    test::Run({"import", "-display", server.Display(), "-window", "root",
               (std::filesystem::path(GLIMMER_SCREENSHOT_DIR) / "after-clips.png").string()});
    for (const std::string& file : TempFiles()) {
        EXPECT_EQ(file.rfind("SSIMG", 0) == 0 && file != "SSIMG.bmp", false) << file;
    }
    EXPECT_EQ(test::RunForLine({"xdotool", "key", "Escape"}).value_or(""), "");
    const test::ProcessResult result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << result.Stderr;
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(TempFiles().empty());
}

// From a picture to a clip and on: the picture stays until the clip's first frame is on screen,
// so neither the bare background nor an empty video surface ever shows between them, and the
// clip is seen from its first frame (its first second is red, the rest green). The screen is
// read every few milliseconds from the start of the run.
TEST_F(MediaRun, AClipFollowsItsPictureFromItsFirstFrameWithNothingBetween) {
    test::XServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    test::ScreenSampler screen(server.Display());
    ASSERT_TRUE(screen.Connected());
    PackageContent content = Content(2);
    using test::rgb::Grey;
    content.Header.BackColor1 = Grey;
    content.Header.BackColor2 = Grey;
    content.Texts.Effect = "";  // direct changes: the clip's turn is the picture's end
    content.Items.push_back(PictureItem(Blue));
    ItemInput clip;
    clip.Record.Ext = ".avi";
    clip.Record.ItemStretch = 2;  // centred at its own size
    clip.Source = EntrySource::FromFile(Media("clip.avi", {.Kind = test::MediaKind::AviMpeg4,
                                                           .Seconds = 3.0,
                                                           .Width = 320,
                                                           .Height = 240,
                                                           .Colour = "0xFF0000",
                                                           .LaterColour = "0x00FF00"}));
    content.Items.push_back(std::move(clip));
    content.Items.push_back(PictureItem(Yellow));
    SoundInput sound;  // music plays and the clip cuts it off
    sound.Record.Ext = ".wav";
    const std::string music = Dir.File("music.wav");
    test::WriteToneWav(music, 30.0);
    sound.Source = EntrySource::FromFile(music);
    content.Sounds.push_back(std::move(sound));
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    // The centre and a point near the panel's corner, inside it.
    const std::vector<std::pair<int, int>> points = {{512, 384}, {512 + 150, 384 + 110}};
    enum class Seen { Nothing, Picture, Red, Green, Next };
    Seen seen = Seen::Nothing;
    std::vector<long> strange;
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && seen != Seen::Next) {
        const long centre = screen.Pixel(points[0].first, points[0].second);
        if (seen == Seen::Nothing) {
            seen = Near(centre, Blue) ? Seen::Picture : seen;
            continue;
        }
        if (Near(centre, Yellow)) {
            seen = Seen::Next;
        } else if (Near(centre, 0xFF0000) && seen == Seen::Picture) {
            seen = Seen::Red;
        } else if (Near(centre, 0x00FF00) && seen != Seen::Green) {
            EXPECT_EQ(seen, Seen::Red) << "the clip's first second was seen before the rest";
            seen = Seen::Green;
        }
        // Up to the clip's second colour; at its end the next picture follows the background.
        for (const auto& [x, y] : seen == Seen::Green ? decltype(points){} : points) {
            const long colour = screen.Pixel(x, y);
            const bool expected = Near(colour, Blue) || Near(colour, 0xFF0000) ||
                                  Near(colour, 0x00FF00) || Near(colour, Yellow) ||
                                  Near(colour, 0x000000);
            if (!expected && (strange.empty() || strange.back() != colour)) {
                strange.push_back(colour);
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(seen, Seen::Next) << "the picture, the clip and the next picture were seen";
    std::string colours;
    for (long colour : strange) {
        char text[16];
        std::snprintf(text, sizeof text, " #%06lx", colour);
        colours += text;
    }
    EXPECT_TRUE(strange.empty()) << "seen where only the picture, black or the clip belong:"
                                 << colours;
    EXPECT_EQ(test::RunForLine({"xdotool", "key", "Escape"}).value_or(""), "");
    const test::ProcessResult result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << result.Stderr;
    EXPECT_EQ(result.ExitCode, 0);
}

TEST_F(MediaRun, MovingTheMouseOverAPlayingClipEndsTheRun) {
    test::XServer server(800, 600);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    PackageContent content = Content(60);
    content.Header.ExitMouseMove = true;
    ItemInput item;
    item.Record.Ext = ".avi";
    item.Record.ItemStretch = 1;  // the whole screen
    item.Source = EntrySource::FromFile(Media("clip.avi", {.Kind = test::MediaKind::AviMjpeg,
                                                           .Seconds = 20.0,
                                                           .Width = 160,
                                                           .Height = 120,
                                                           .Colour = "0xFF0000"}));
    content.Items.push_back(std::move(item));
    test::Process saver({GLIMMER_SAVER, "--package", WritePackage(content), "/s"});

    // The clip is the first item: it shows at once, within its first play.
    bool playing = false;
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline && !playing) {
        playing = Near(server.Pixel(400, 300), 0xFF0000);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(playing);
    test::Run({"xdotool", "mousemove", "300", "200", "mousemove", "420", "320"});
    const test::ProcessResult result = saver.Wait(10s);
    EXPECT_TRUE(result.Exited) << "the clip does not swallow the user's input";
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(TempFiles().empty());
}

// A sound entry of a few hundred KB that inflates to 256 MiB of zeros takes seconds to write.
// The run writes it off its GUI thread, so the user's exit key (or the host's SIGTERM) ends the
// run while the sound is still being written, with its files removed.
TEST_F(MediaRun, TheRunEndsAtOnceWhileALargeSoundIsBeingExtracted) {
    test::XServer server(640, 480);
    ASSERT_FALSE(server.Display().empty());
    setenv("DISPLAY", server.Display().c_str(), 1);
    constexpr std::int64_t soundBytes = std::int64_t{256} << 20;
    const std::string zeros = Dir.File("zeros.wav");
    test::WriteFile(zeros, {});
    std::filesystem::resize_file(zeros, soundBytes);  // sparse: nothing written here
    PackageContent content = Content(60);
    content.Items.push_back(PictureItem(Blue));
    SoundInput sound;
    sound.Record.Ext = ".wav";
    sound.Source = EntrySource::FromFile(zeros);
    sound.Compress = true;
    content.Sounds.push_back(std::move(sound));
    const std::string package = WritePackage(content);
    std::filesystem::remove(zeros);

    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "the exit key");
        test::Process saver({GLIMMER_SAVER, "--package", package, "/s"});
        ASSERT_TRUE(test::WaitForPrivateFile(Temp, "SSSND", 30s)) << "the sound never began";
        if (signal) {
            ASSERT_EQ(::kill(saver.Id(), SIGTERM), 0);
        } else {
            test::Run({"xdotool", "key", "Escape"});
        }
        const auto asked = Clock::now();
        std::int64_t largest = 0;
        while (saver.Running() && Clock::now() - asked < 120s) {
            largest = std::max(largest, SoundFileSize());
            std::this_thread::sleep_for(5ms);
        }
        const auto took = Clock::now() - asked;
        const test::ProcessResult result = saver.Wait(1s);
        std::cout << (signal ? "SIGTERM" : "exit key") << ": ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms after it, " << (largest >> 20) << " MiB of the sound written\n";
        ASSERT_TRUE(result.Exited) << "signal " << result.Signal;
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_LT(largest, soundBytes) << "the run waited for the whole sound to be written";
        EXPECT_LT(took, 10s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                             << " ms";
        EXPECT_TRUE(std::filesystem::is_empty(Temp)) << "the run's folder stays behind";
    }
}

}  // namespace
}  // namespace glimmer
