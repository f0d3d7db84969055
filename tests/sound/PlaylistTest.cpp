// The playlist's orders, its temporary files and its failures, played through a recording
// player whose playbacks end when the test says. A sound loads in steps that answer later (its
// extraction on a worker, the player's Open), which Settle lets happen.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/Random.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "package/TempFolder.h"
#include "platform/null/RecordingMediaPlayer.h"
#include "sound/Playlist.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

struct Options {
    bool Shuffle = false;
    bool Loop = false;
    bool Mute = false;
    bool OneRandom = false;
};

// A run's playlist over sounds that carry their index in their extension (".s0", ".s1", ...),
// so the file the player opens tells which sound plays.
class PlaylistRun {
public:
    PlaylistRun(int soundCount, Options options, std::uint32_t seed = 1) {
        PackageContent content;
        content.Header.ShuffleMelody = options.Shuffle;
        content.Header.Loop = options.Loop;
        content.Header.Mute = options.Mute;
        content.Header.PlayOneRandom = options.OneRandom;
        for (int i = 0; i < soundCount; ++i) {
            SoundInput sound;
            sound.Record.Ext = ".s" + std::to_string(i);
            sound.Source = EntrySource::FromText("sound " + std::to_string(i));
            sound.Compress = i % 2 == 1;
            content.Sounds.push_back(std::move(sound));
        }
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        Path = Dir.File("saver");
        test::WriteFile(Path, test::Concat(test::FakeRuntime(), *bytes));
        auto package = ReadPackage(Path, ReadScope::Everything);
        EXPECT_TRUE(package);
        Data = std::move(*package);
        Random.Seed(seed);
        ReduceToOneRandomSound(Data, Random);
        Melodies = std::make_unique<Playlist>(Data, Player, Random);
        // The sound half of the end-of-play handler.
        Player.OnNotify = [this](MediaNotification value) {
            if (value == MediaNotification::Successful) {
                Player.Close();
                Melodies->PlayNext();
            }
        };
    }

    ~PlaylistRun() { RemoveTempFolder(); }

    // Starts the playlist and lets every playback end, up to count plays; the sounds played.
    std::vector<int> Play(std::size_t count) {
        Melodies->Start();
        Settle();
        while (Player.Playing && Player.Played.size() < count) {
            CheckFileOfPlayingSound();
            Player.Finish();
            Settle();
        }
        return Played();
    }

    // Lets the load under way answer: the sound plays, or the load has failed.
    void Settle() const {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Melodies->Loading(); }, 10'000))
            << "a sound's load never answered";
    }

    std::vector<int> Played() const {
        std::vector<int> indices;
        for (const std::string& file : Player.Played) {
            const std::string extension = std::filesystem::path(file).extension().string();
            indices.push_back(std::stoi(extension.substr(2)));
        }
        return indices;
    }

    // The sound playing has its own file with its bytes, and no other sound file exists.
    void CheckFileOfPlayingSound() const {
        const int index = Played().back();
        const std::string text = "sound " + std::to_string(index);
        EXPECT_EQ(test::ReadFile(Player.OpenFile), test::Bytes(text.begin(), text.end()));
        EXPECT_EQ(SoundFiles(), std::set<std::string>{"SSSND.s" + std::to_string(index)});
    }

    static std::set<std::string> SoundFiles() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.front() != '.') {  // the folder's own lock file
                names.insert(name);
            }
        }
        return names;
    }

    test::TempDir Dir;
    std::string Path;
    Package Data;
    RandomGenerator Random;
    RecordingMediaPlayer Player;
    std::unique_ptr<Playlist> Melodies;
};

TEST(Playlist, PlaysInTheOrderTheOptionsSay) {
    struct Case {
        int Sounds;
        Options Set;
        std::vector<int> Plays;  // the first plays, at most 7
        bool PlaysOn;            // still playing after them
    };
    const std::vector<Case> cases = {
        {3, {.Loop = true}, {0, 1, 2, 0, 1, 2, 0}, true},
        {3, {}, {0, 1, 2}, false},
        {1, {.Loop = true}, {0, 0, 0, 0, 0, 0, 0}, true},
        {1, {}, {0}, false},
        {0, {}, {}, false},
        {0, {.Shuffle = true}, {}, false},
        {0, {.Shuffle = true, .Loop = true}, {}, false},
        {3, {.Shuffle = true, .Loop = true, .Mute = true}, {}, false},
        {3, {.Loop = true, .Mute = true}, {}, false},
        {3, {.Mute = true, .OneRandom = true}, {}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        PlaylistRun run(c.Sounds, c.Set);
        EXPECT_EQ(run.Play(7), c.Plays) << "case " << i;
        EXPECT_EQ(run.Player.Playing, c.PlaysOn) << "case " << i;
    }
}

bool IsPermutation(std::vector<int> cycle, int count) {
    std::sort(cycle.begin(), cycle.end());
    for (int i = 0; i < count; ++i) {
        if (cycle[static_cast<std::size_t>(i)] != i) {
            return false;
        }
    }
    return cycle.size() == static_cast<std::size_t>(count);
}

TEST(Playlist, ShuffledWithRepeatPlaysCycleAfterCycle) {
    std::set<std::vector<int>> firstCycles;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        PlaylistRun run(3, {.Shuffle = true, .Loop = true}, seed);
        const std::vector<int> plays = run.Play(30);
        ASSERT_EQ(plays.size(), 30u);
        for (std::size_t start = 0; start < plays.size(); start += 3) {
            const std::vector<int> cycle(plays.begin() + static_cast<long>(start),
                                         plays.begin() + static_cast<long>(start + 3));
            EXPECT_TRUE(IsPermutation(cycle, 3)) << "seed " << seed << " at " << start;
        }
        firstCycles.insert({plays.begin(), plays.begin() + 3});
    }
    EXPECT_GT(firstCycles.size(), 3u) << "the cycles are shuffled";
}

TEST(Playlist, ShuffledWithoutRepeatPlaysEverySoundOnceThenStaysSilent) {
    PlaylistRun run(5, {.Shuffle = true});
    const std::vector<int> plays = run.Play(100);
    EXPECT_TRUE(IsPermutation(plays, 5));
    EXPECT_FALSE(run.Player.Playing);
    EXPECT_TRUE(run.Melodies->PlaylistDone);
    // Video items that end later move the playlist on, but it has nothing left.
    for (int i = 0; i < 3; ++i) {
        run.Melodies->PlayNext();
        run.Settle();
    }
    EXPECT_EQ(run.Played().size(), 5u);
    EXPECT_EQ(run.Melodies->MelodyCounter, -1);
}

TEST(Playlist, OneRandomSoundIsTheSameForTheWholeRun) {
    std::set<int> chosen;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        for (const bool shuffle : {false, true}) {
            PlaylistRun repeated(5, {.Shuffle = shuffle, .Loop = true, .OneRandom = true}, seed);
            const std::vector<int> plays = repeated.Play(6);
            ASSERT_EQ(plays.size(), 6u);
            EXPECT_EQ(std::set<int>(plays.begin(), plays.end()).size(), 1u) << seed;
            PlaylistRun once(5, {.Shuffle = shuffle, .OneRandom = true}, seed);
            EXPECT_EQ(once.Play(6), std::vector<int>{plays[0]}) << seed;
            chosen.insert(plays[0]);
        }
    }
    EXPECT_EQ(chosen.size(), 5u) << "any of the five may be drawn";
}

TEST(Playlist, SoundFilesLiveWhileTheyPlay) {
    PlaylistRun run(3, {.Loop = true});
    run.Play(5);  // checks each sound's file while it plays
    run.Player.Close();
    run.Melodies->DeleteCurrentFile();
    EXPECT_TRUE(PlaylistRun::SoundFiles().empty());
}

TEST(Playlist, AnUnplayableSoundStopsThePlaylistUntilAVideoEnds) {
    PlaylistRun run(3, {});
    run.Player.Unplayable.insert(TempFileName("SSSND", ".s1"));
    EXPECT_EQ(run.Play(10), std::vector<int>{0});
    EXPECT_FALSE(run.Player.Playing);
    EXPECT_EQ(run.Melodies->MelodyCounter, 1);
    // A video item's successful end moves it on past the sound that could not play.
    run.Melodies->PlayNext();
    run.Settle();
    EXPECT_EQ(run.Played(), (std::vector<int>{0, 2}));
}

// A sound whose entry claims more than a sound may have is refused unwritten: the playlist tries
// to play a file that is not there, as for any sound that cannot be extracted.
TEST(Playlist, RefusesASoundLargerThanTheLimit) {
    PlaylistRun run(2, {});
    SoundRecord& sound = run.Data.Sounds[1];  // a compressed one
    ASSERT_GT(sound.PackedSize, 0);
    sound.Size = static_cast<std::int32_t>(MaxMediaEntryBytes + 1);
    run.Melodies->Start();
    run.Settle();
    EXPECT_EQ(run.Played(), std::vector<int>{0});
    run.Player.Finish();
    run.Settle();
    EXPECT_EQ(run.Player.OpenFile, TempFileName("SSSND", ".s1"));
    EXPECT_TRUE(PlaylistRun::SoundFiles().empty()) << "nothing was written";
}

// A video item takes the player while a sound loads: the load gives way without a late Open or
// Play, and the sound's file does not stay half written.
TEST(Playlist, ALoadCancelledForAClipNeverReachesThePlayer) {
    PlaylistRun run(2, {});
    run.Melodies->Start();
    EXPECT_TRUE(run.Melodies->Loading());
    EXPECT_TRUE(run.Player.Commands.empty()) << "nothing opens inside Start";
    run.Melodies->CancelLoad();
    QTest::qWait(300);
    EXPECT_FALSE(run.Melodies->Loading());
    EXPECT_TRUE(run.Player.Commands.empty());

    // Cancelled between the extraction and the Open's answer.
    run.Melodies->LoadMelody(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.Player.Opening.empty(); }, 10'000));
    run.Melodies->CancelLoad();
    QTest::qWait(300);
    EXPECT_TRUE(run.Player.Played.empty());
    EXPECT_EQ(run.Player.OpensAnswered, 1) << "the player answered; the playlist let it be";
}

}  // namespace
}  // namespace glimmer
