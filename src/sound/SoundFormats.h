// The sound formats a run plays: the one list that says which files may be playlist sounds.
//
// The media player opens any file it is given and reports a failure only when it tries, by
// which time the run is on screen and the playlist has stopped. Tools that build packages ask
// here first, so that a sound the player has no decoder for is refused while it can still be
// replaced. The list names the formats whose decoders the runtime's setup installs.
#pragma once

#include <string>
#include <string_view>

namespace glimmer {

// Whether a playlist sound of this extension (with or without its dot, any letter case) plays.
bool IsSoundExtension(std::string_view extension);

// The playable extensions for people, in the list's order: ".wav, .mp3, ...".
std::string SoundExtensionList();

}  // namespace glimmer
