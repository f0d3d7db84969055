/*
 * Drives the run's sounds: ChooseNextMelody picks an index, LoadMelody extracts that sound through
 * MediaExtraction, and OpenAndPlay opens and plays it once the extraction answers. Two guards drop
 * late answers: Load, advanced by CancelLoad, makes a stale Open answer do nothing, and the
 * extraction's own generation drops a stale extraction answer. Shuffled, indices come from
 * ShuffledMelodies, refilled one cycle at a time; otherwise MelodyCounter just advances.
 */
#include "sound/Playlist.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "core/Random.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"
#include "platform/MediaPlayer.h"

namespace glimmer {

Playlist::Playlist(const Package& package, MediaPlayer& player, RandomGenerator& random)
    : Data(package), Player(player), Random(random) {}

void Playlist::Start(bool play) {
    if (Data.Header.Mute) {
        return;
    }
    if (!play) {
        if (Data.Header.ShuffleMelody) {
            ChooseNextMelody();
        }
        return;
    }
    if (Data.Header.ShuffleMelody) {
        // As if a playback had just ended: the first cycle is shuffled and its first sound
        // starts.
        Player.Close();
        PlayNext();
        return;
    }
    LoadMelody(MelodyCounter);
}

void Playlist::LoadMelody(int index) {
    if (!IsSound(index)) {
        return;
    }
    // Cancelling first makes this load the only live one: an earlier extraction is stopped and
    // joined, and an earlier Open's answer is ignored.
    CancelLoad();
    LoadPending = true;
    const std::string file = SoundFile(index);
    Extraction.Start(Data.FilePath, Data.SoundEntry(Data.Sounds[static_cast<std::size_t>(index)]),
                     file, MaxMediaEntryBytes, [this, file](bool) {
                         // Opened whether or not the extraction succeeded: the player then finds
                         // no file, and the playlist rests.
                         OpenAndPlay(file);
                     });
}

void Playlist::OpenAndPlay(const std::string& file) {
    Player.Close();
    Player.Open(file, [this, alive = std::weak_ptr<bool>(Alive), load = Load](
                          bool opened, std::optional<QSize>) {
        // The weak copy of Alive catches a player answering after the playlist is gone; load
        // catches an answer that a newer load or cancel has overtaken.
        if (alive.expired() || load != Load) {
            return;
        }
        LoadPending = false;
        if (opened) {
            Player.Play();
        }
    });
}

void Playlist::CancelLoad() {
    ++Load;
    LoadPending = false;
    Extraction.Stop();
}

void Playlist::PlayNext() {
    DeleteCurrentFile();
    if (Data.Header.Mute) {
        return;
    }
    ChooseNextMelody();
    LoadMelody(MelodyCounter);
}

void Playlist::DeleteCurrentFile() {
    CancelLoad();
    if (IsSound(MelodyCounter)) {
        RemoveTempFile(SoundFile(MelodyCounter));
    }
}

void Playlist::ChooseNextMelody() {
    const PackageHeader& header = Data.Header;
    if (!header.ShuffleMelody) {
        ++MelodyCounter;
        // Without loop the counter runs past the end, e.g. 3 sounds give 3, and IsSound then makes
        // LoadMelody do nothing.
        if (MelodyCounter >= header.SoundCount && header.Loop) {
            MelodyCounter = 0;
        }
        return;
    }
    if (ShuffledMelodies.empty() && !PlaylistDone) {
        ShuffleCycle();
    }
    if (ShuffledMelodies.empty()) {
        MelodyCounter = -1;
        return;
    }
    MelodyCounter = ShuffledMelodies.back();
    ShuffledMelodies.pop_back();
    // With loop off this flag stops any refill, so the choice after the last sound gives -1.
    if (ShuffledMelodies.empty() && !header.Loop) {
        PlaylistDone = true;
    }
}

void Playlist::ShuffleCycle() {
    const int count = Data.Header.SoundCount;
    ShuffledMelodies.resize(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(ShuffledMelodies.begin(), ShuffledMelodies.end(), 0);
    // Each position swaps with a randomly drawn one; e.g. count 3 starts from 0,1,2 and makes
    // three swaps. A count of 0 or less leaves the cycle empty.
    for (int j = 0; j < count; ++j) {
        const int k = Random.Next(count);
        std::swap(ShuffledMelodies[static_cast<std::size_t>(j)],
                  ShuffledMelodies[static_cast<std::size_t>(k)]);
    }
}

bool Playlist::IsSound(int index) const {
    return index >= 0 && index < Data.Header.SoundCount &&
           static_cast<std::size_t>(index) < Data.Sounds.size();
}

std::string Playlist::SoundFile(int index) const {
    return TempFileName("SSSND", Data.Sounds[static_cast<std::size_t>(index)].Ext);
}

}  // namespace glimmer
