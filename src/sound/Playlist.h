// The package's sounds as a playlist of a full-screen run.
//
// The sounds play one after another through the run's media player, in stored order or in
// shuffled cycles, once or repeated; with "one random sound" the reader has already reduced the
// playlist to one drawn sound. Only a successful end of play moves the playlist on, so a sound
// that cannot be played, or one cut off by a video item, leaves it where it is until the next
// successful end. Each sound is extracted to the run's folder as "SSSND" + its extension while it
// plays and deleted when it has ended.
//
// GUI thread only. The playlist keeps references to the package and the player, which must
// outlive it.
#pragma once

#include <string>
#include <vector>

namespace glimmer {

class MediaPlayer;
class RandomGenerator;
struct Package;

class TPlaylist {
public:
    TPlaylist(const Package& package, MediaPlayer& player, RandomGenerator& random);

    // The start of a full-screen run: the first sound, or, shuffled, the first of a cycle.
    // Nothing plays when sounds are muted. With play false the first sound is chosen but not
    // started, as when a clip cuts it off at once (the run began with a clip): the clip's end
    // then moves on from it.
    void Start(bool play = true);

    // Extracts sound index and plays it; an index past the playlist does nothing.
    void LoadMelody(int index);

    // After a successful end of play, once the player is closed: deletes the file of the sound
    // that ended and starts the next one, if the options leave one.
    void PlayNext();

    // Deletes the file of the current sound (the end of the run).
    void DeleteCurrentFile() const;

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

    const Package& Data;
    MediaPlayer& Player;
    RandomGenerator& Random;
};

}  // namespace glimmer
