// Sounds and video clips made by the tests themselves: a WAV tone written in code, and the other
// formats encoded by ffmpeg from its generated sources (a solid colour and a sine tone), so no
// media file is kept in the repository and a screenshot can recognise a clip by its colour.
#pragma once

#include <string>

namespace glimmer::test {

enum class MediaKind {
    Wav,
    Mp3,
    Ogg,
    Wma,
    Flac,
    Opus,
    M4a,
    AviMpeg4,
    AviMjpeg,
    AviH264,
    Mpg,
    Wmv,
    Mp4H264,
    MovHevc,
    WebmVp9,
    MkvH264
};

struct MediaRecipe {
    MediaKind Kind = MediaKind::Wav;
    double Seconds = 1.0;
    // Clips only: the picture's size and its one colour (an ffmpeg colour name or 0xRRGGBB).
    int Width = 320;
    int Height = 240;
    std::string Colour = "red";
    bool Moving = false;  // ffmpeg's moving test pattern instead of the colour
    // When set, ffmpeg filters that draw the picture on an empty one of the clip's size, instead
    // of the colour: "geq=..." for a picture with detail in every pixel.
    std::string Picture{};
    // When set, the clip shows Colour for its first second and this colour after it.
    std::string LaterColour{};
    // H.264 only: the colour matrix ("bt601" or "bt709") and range the picture is encoded in
    // and tagged with.
    std::string Matrix = "bt601";
    bool FullRange = false;
};

bool IsClip(MediaKind kind);

// Writes the file; throws std::runtime_error with ffmpeg's complaint when encoding fails.
void WriteMedia(const std::string& path, const MediaRecipe& recipe);

// The colour ffmpeg's own decoder gives at (x, y) of the first frame of a clip width pixels
// wide, as 0xRRGGBB; -1 when it cannot decode it.
long DecodedColour(const std::string& path, int width, int x, int y);

// A 16-bit mono PCM tone of the given length, synthesised here.
void WriteToneWav(const std::string& path, double seconds, int frequency = 440);

}  // namespace glimmer::test
