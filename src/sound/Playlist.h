// The package's sounds as a playlist of a full-screen run.
//
// The sounds play one after another through the run's media player, in stored order or in
// shuffled cycles, once or repeated; with "one random sound" the reader has already reduced the
// playlist to one drawn sound. Only a successful end of play moves the playlist on, so a sound
// that cannot be played, or one cut off by a video item, leaves it where it is until the next
// successful end. Each sound is extracted to the run's folder as "SSSND" + its extension while it
// plays and deleted when it has ended.
//
// Loading a sound takes two steps that answer later: the extraction on a worker thread (a sound
// may be a gigabyte), then the player's Open; the sound plays once both have answered. A video
// item that takes the player meanwhile cancels the load (CancelLoad).
//
// GUI thread only. The playlist keeps references to the package and the player, which must
// outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/MediaExtraction.h"

namespace glimmer {

class MediaPlayer;
class RandomGenerator;
struct Package;

class Playlist {
public:
    Playlist(const Package& package, MediaPlayer& player, RandomGenerator& random);

    // The start of a full-screen run: the first sound, or, shuffled, the first of a cycle.
    // Nothing plays when sounds are muted. With play false the first sound is chosen but not
    // started, as when a clip cuts it off at once (the run began with a clip): the clip's end
    // then moves on from it.
    void Start(bool play = true);

    // Extracts sound index and plays it, once extracted and opened; an index past the playlist
    // does nothing. A sound that cannot be extracted or opened is skipped silently: without a
    // successful end of play the playlist rests there.
    void LoadMelody(int index);

    // Stops a sound's load under way (its extraction, or its Open): something else takes the
    // player now. The sound stays the current one.
    void CancelLoad();

    // A sound is being extracted or opened.
    bool Loading() const { return LoadPending; }

    // After a successful end of play, once the player is closed: deletes the file of the sound
    // that ended and starts the next one, if the options leave one.
    void PlayNext();

    // Deletes the file of the current sound, stopping its load first (the end of the run).
    void DeleteCurrentFile();

    // The sound playing or last started; -1 once a shuffled playlist without repeat is used up.
    int MelodyCounter = 0;
    // The rest of the current shuffled cycle; the next sound is taken from its end.
    std::vector<int> ShuffledMelodies;
    // A shuffled playlist without repeat has handed out its last sound.
    bool PlaylistDone = false;

private:
    void ChooseNextMelody();
    void ShuffleCycle();
    bool IsSound(int index) const;
    std::string SoundFile(int index) const;
    void OpenAndPlay(const std::string& file);

    const Package& Data;
    MediaPlayer& Player;
    RandomGenerator& Random;
    MediaExtraction Extraction;
    std::uint64_t Load = 0;  // advanced by every load and cancel: tells a stale Open's answer
    bool LoadPending = false;
    // The player may outlive the playlist: its answer checks that the playlist is still there.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

}  // namespace glimmer
