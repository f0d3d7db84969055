/*
 * Builds audio and video fixtures. A WAV is made by writing a RIFF header and a sine wave's
 * samples directly. Every other kind is made by assembling an ffmpeg command line from generated
 * lavfi sources and the kind's encoder arguments. A pixel is read back by having ffmpeg decode a
 * clip's first frame to raw RGB. WriteMedia chooses the video source from the recipe, adds a 440
 * Hz sine source of the same length for the sound, and appends Encoder's codec and container
 * flags, with the output path last.
 */
#include "support/MediaFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "support/Process.h"

namespace glimmer::test {

namespace {

// Rate of the synthesised WAV only; ffmpeg's sine source below uses 44100.
constexpr int SampleRate = 22050;

// Appends the low bytes of value, least significant first, as RIFF stores integers; with bytes 2
// only the low 16 bits are written.
void PutLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

// The container is named with -f rather than taken from the file's extension. Wav gives no
// arguments, because WriteMedia writes it without ffmpeg.
std::vector<std::string> Encoder(MediaKind kind) {
    switch (kind) {
        case MediaKind::Mp3:
            return {"-c:a", "libmp3lame", "-f", "mp3"};
        case MediaKind::Ogg:
            return {"-c:a", "libvorbis", "-f", "ogg"};
        case MediaKind::Wma:
            return {"-c:a", "wmav2", "-f", "asf"};
        case MediaKind::Flac:
            return {"-c:a", "flac", "-f", "flac"};
        case MediaKind::Opus:
            return {"-c:a", "libopus", "-f", "opus"};
        case MediaKind::M4a:
            return {"-c:a", "aac", "-f", "ipod"};
        case MediaKind::AviMpeg4:
            return {"-c:v",    "mpeg4", "-q:v",       "4",  "-pix_fmt",
                    "yuv420p", "-c:a",  "libmp3lame", "-f", "avi"};
        case MediaKind::AviMjpeg:
            return {"-c:v",     "mjpeg", "-q:v",      "4",  "-pix_fmt",
                    "yuvj420p", "-c:a",  "pcm_s16le", "-f", "avi"};
        case MediaKind::AviH264:
            return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame", "-f", "avi"};
        case MediaKind::Mpg:
            return {"-c:v", "mpeg1video", "-q:v", "4", "-c:a", "mp2", "-f", "mpeg"};
        case MediaKind::Wmv:
            return {"-c:v", "wmv2", "-q:v", "4", "-c:a", "wmav2", "-f", "asf"};
        case MediaKind::Mp4H264:
            return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4"};
        case MediaKind::MovHevc:
            // Tagged hvc1, as phones and cameras write HEVC into MOV.
            return {"-c:v",     "libx265", "-x265-params", "log-level=error",
                    "-pix_fmt", "yuv420p", "-tag:v",       "hvc1",
                    "-c:a",     "aac",     "-f",           "mov"};
        case MediaKind::WebmVp9:
            return {"-c:v",     "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                    "-pix_fmt", "yuv420p",    "-c:a",      "libopus",  "-f",        "webm"};
        case MediaKind::MkvH264:
            return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "flac", "-f", "matroska"};
        case MediaKind::Wav:
            break;
    }
    return {};
}

// std::to_string gives six decimals, so 1.5 becomes 1.500000, which ffmpeg reads as seconds.
std::string Seconds(double seconds) {
    return std::to_string(seconds);
}

}  // namespace

bool IsClip(MediaKind kind) {
    return kind == MediaKind::AviMpeg4 || kind == MediaKind::AviMjpeg ||
           kind == MediaKind::AviH264 || kind == MediaKind::Mpg || kind == MediaKind::Wmv ||
           kind == MediaKind::Mp4H264 || kind == MediaKind::MovHevc || kind == MediaKind::WebmVp9 ||
           kind == MediaKind::MkvH264;
}

void WriteToneWav(const std::string& path, double seconds, int frequency) {
    // With seconds 1.0, 22050 samples of 2 bytes make a data chunk of 44100 bytes and a RIFF size
    // of 44136: the 36 header bytes after the size field, plus the data.
    const auto samples = static_cast<std::uint32_t>(seconds * SampleRate);
    std::vector<char> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    PutLittleEndian(wav, 36 + samples * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittleEndian(wav, 16, 4);              // format chunk size
    PutLittleEndian(wav, 1, 2);               // PCM
    PutLittleEndian(wav, 1, 2);               // mono
    PutLittleEndian(wav, SampleRate, 4);      // samples per second
    PutLittleEndian(wav, SampleRate * 2, 4);  // bytes per second
    PutLittleEndian(wav, 2, 2);               // bytes per sample frame
    PutLittleEndian(wav, 16, 2);              // bits per sample
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLittleEndian(wav, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / SampleRate;
        // An amplitude of 8000 stays well inside the 16-bit range; negative samples are stored as
        // their two's-complement pattern through the uint16 cast.
        const auto sample = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase)));
        PutLittleEndian(wav, static_cast<std::uint16_t>(sample), 2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteMedia(const std::string& path, const MediaRecipe& recipe) {
    if (recipe.Kind == MediaKind::Wav) {
        WriteToneWav(path, recipe.Seconds);
        return;
    }
    std::vector<std::string> command = {"ffmpeg",    "-nostdin", "-hide_banner",
                                        "-loglevel", "error",    "-y"};
    // Only clips switch colour; audio kinds ignore LaterColour.
    const bool later = IsClip(recipe.Kind) && !recipe.LaterColour.empty();
    if (IsClip(recipe.Kind)) {
        const std::string size = std::to_string(recipe.Width) + "x" + std::to_string(recipe.Height);
        // Picture wins over Moving, and Moving over Colour. The Picture filters are appended after
        // an empty nullsrc frame of the clip's size.
        const std::string source = !recipe.Picture.empty() ? "nullsrc=s=" + size
                                   : recipe.Moving         ? "testsrc2=s=" + size
                                                   : "color=c=" + recipe.Colour + ":s=" + size;
        // With a later colour, the first input runs min(1, Seconds) and the second runs the rest.
        // A 3-second clip gives 1 s of Colour, then 2 s of LaterColour; a 0.5-second clip gives
        // 0.5 s and a second input of zero length.
        const double first = later ? std::min(1.0, recipe.Seconds) : recipe.Seconds;
        const std::string drawn = recipe.Picture.empty() ? "" : "," + recipe.Picture;
        command.insert(command.end(),
                       {"-f", "lavfi", "-i", source + ":r=25:d=" + Seconds(first) + drawn});
        if (later) {
            command.insert(command.end(), {"-f", "lavfi", "-i",
                                           "color=c=" + recipe.LaterColour + ":s=" + size +
                                               ":r=25:d=" + Seconds(recipe.Seconds - first)});
        }
    }
    // Every kind gets sound. For a clip this is input 1, or input 2 when a second colour input
    // comes before it, which the mapping below relies on.
    command.insert(command.end(),
                   {"-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=" + Seconds(recipe.Seconds)});
    if (later) {
        // Concatenates inputs 0 and 1 into one video stream. Once one stream is mapped by hand,
        // ffmpeg picks no others, so the sound is mapped from input 2 as well.
        command.insert(command.end(), {"-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map",
                                       "[v]", "-map", "2:a"});
    }
    if (recipe.Kind == MediaKind::AviH264) {
        // The picture is converted with the matrix and range it is tagged with.
        const std::string tag = recipe.Matrix == "bt709" ? "bt709" : "smpte170m";
        command.insert(command.end(), {"-vf",
                                       "scale=out_color_matrix=" + recipe.Matrix +
                                           ":out_range=" + (recipe.FullRange ? "full" : "limited"),
                                       "-colorspace", tag, "-color_primaries", tag, "-color_trc",
                                       tag, "-color_range", recipe.FullRange ? "pc" : "tv"});
    }
    const auto encoder = Encoder(recipe.Kind);
    command.insert(command.end(), encoder.begin(), encoder.end());
    command.push_back(path);
    // Encoders get two minutes. A run that outlasts them is killed and reported as not exited,
    // which throws below.
    const ProcessResult result = Run(command, std::chrono::seconds(120));
    if (!result.Exited || result.ExitCode != 0) {
        throw std::runtime_error("ffmpeg could not write " + path + ": " + result.Stderr);
    }
}

long DecodedColour(const std::string& path, int width, int x, int y) {
    const ProcessResult result =
        Run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path, "-frames:v",
             "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
            std::chrono::seconds(60));
    // The frame is decoded as packed RGB, three bytes per pixel, row by row, so pixel (x, y)
    // starts at (y*width + x)*3. In a 320-wide frame, (10, 2) starts at byte 1950. A failed
    // decode, or output too short for that pixel, gives -1.
    const auto at = static_cast<std::size_t>((y * width + x) * 3);
    if (!result.Exited || result.ExitCode != 0 || result.Stdout.size() < at + 3) {
        return -1;
    }
    // Bytes go through unsigned char first so that levels above 127 don't turn negative.
    const auto level = [&](std::size_t i) {
        return static_cast<long>(static_cast<unsigned char>(result.Stdout[at + i]));
    };
    return (level(0) << 16) | (level(1) << 8) | level(2);
}

}  // namespace glimmer::test
