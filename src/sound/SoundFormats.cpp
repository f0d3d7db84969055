#include "sound/SoundFormats.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace glimmer {

namespace {

// WAV, MP3, Ogg Vorbis, Windows Media Audio, MIDI, FLAC, Opus and AAC in MP4 (.m4a), through
// the media back end's decoders.
constexpr std::array<std::string_view, 9> SoundExtensions = {
    ".wav", ".mp3", ".ogg", ".wma", ".mid", ".midi", ".flac", ".opus", ".m4a"};

}  // namespace

bool IsSoundExtension(std::string_view extension) {
    std::string lower(".");
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    for (char c : extension) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::find(SoundExtensions.begin(), SoundExtensions.end(), lower) !=
           SoundExtensions.end();
}

std::string SoundExtensionList() {
    std::string list;
    for (std::string_view ext : SoundExtensions) {
        list += (list.empty() ? "" : ", ") + std::string(ext);
    }
    return list;
}

}  // namespace glimmer
