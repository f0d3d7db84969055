/*
 * Declares glimmer-fx's options, turns them into FxOptions, and builds the two pictures.
 * ParseOptions runs every per-option check and reports the first message in its list. --size is
 * checked later by Pictures because pictures read from files set the size first; an explicit
 * --size then overrides that. Pictures loads or generates the pictures, scales them to the size
 * and gives both one 32-bit format.
 */
#include "Options.h"

#include <QColorSpace>
#include <QStringList>
#include <algorithm>

#include "transitions/EffectRegistry.h"

namespace glimmer {

namespace {

// Two pictures that differ in every pixel: a gradient with a checker, and its inverse.
QImage GeneratedPicture(QSize size, bool inverted) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Red runs from 0 at the left to 255 at the right; max(1, …) avoids dividing by zero
            // for a width of 1. For width 800, x=400 gives 127.
            const int r = x * 255 / std::max(1, size.width() - 1);
            const int g = y * 255 / std::max(1, size.height() - 1);
            // A 16-pixel checker in blue. Its inverse uses 55 and 215, and 255-r never equals r,
            // so every pixel differs.
            const int b = ((x / 16 + y / 16) % 2) ? 200 : 40;
            line[x] = inverted ? qRgb(255 - r, 255 - g, 255 - b) : qRgb(r, g, b);
        }
    }
    return picture;
}

// Bounds are inclusive; text that is not a number gives nullopt, as does an out-of-range value.
std::optional<int> ParseInt(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// --effect N or --all: the effects to run.
QString ParseEffects(const QCommandLineParser& parser, FxOptions& options) {
    // Giving both options, or neither, is an error.
    if (parser.isSet("all") == parser.isSet("effect")) {
        return "give either --effect N or --all";
    }
    if (parser.isSet("all")) {
        for (const EffectInfo& info : Effects()) {
            options.EffectNumbers.push_back(info.Number);
        }
        return {};
    }
    const auto effect = ParseInt(parser.value("effect"), 0, 255);
    if (!effect) {
        return "--effect takes a number 0 to 255";
    }
    options.EffectNumbers.push_back(*effect);
    return {};
}

// A whole-number option within low..high into value, when it is given.
QString ParseBounded(const QCommandLineParser& parser, const QString& name, int low, int high,
                     const QString& error, int& value) {
    // An absent option leaves value at its default.
    if (!parser.isSet(name)) {
        return {};
    }
    const auto parsed = ParseInt(parser.value(name), low, high);
    if (!parsed) {
        return error;
    }
    value = *parsed;
    return {};
}

QString ParseSeed(const QCommandLineParser& parser, FxOptions& options) {
    if (!parser.isSet("seed")) {
        return {};
    }
    bool ok = false;
    // toUInt rejects negative numbers and values above 32 bits, so any uint32 seed is accepted.
    const uint seed = parser.value("seed").toUInt(&ok);
    if (!ok) {
        return "--seed takes a number 0 to 4294967295";
    }
    options.Seed = seed;
    return {};
}

QString ParseSize(const QCommandLineParser& parser, FxOptions& options) {
    if (!parser.isSet("size")) {
        return {};
    }
    // "800x600" splits into two parts; "800", "1x2x3" or an uppercase X give a part count other
    // than 2, or a part that is not a number, and so an error.
    const QStringList parts = parser.value("size").split('x');
    const auto w = parts.size() == 2 ? ParseInt(parts[0], 1, 16384) : std::nullopt;
    const auto h = parts.size() == 2 ? ParseInt(parts[1], 1, 16384) : std::nullopt;
    if (!w || !h) {
        return "--size takes WxH, each 1 to 16384";
    }
    options.Size = QSize(*w, *h);
    return {};
}

}  // namespace

void AddOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription("Runs transition effects headless and prints their figures.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"effect", "Effect number to run (0 to 255; above 116 picks one at random).", "N"},
        {"all", "Run effects 1 to 116."},
        {"list", "Print every effect: number, family and name, separated by tabs."},
        {"size", "Picture size (default 800x600).", "WxH"},
        {"steps", "Number of steps S (default 32).", "S"},
        {"frame-delay", "Minimum frame duration in ms (default 10).", "MS"},
        {"from", "Old picture (PNG, ...).", "A.png"},
        {"to", "New picture.", "B.png"},
        {"frames-dir", "Write the surface after every frame and after the final paint.", "DIR"},
        {"frame-digests",
         "Append one line per frame to FILE: effect, frame and an MD5 of its pixels (the final "
         "paint is frame \"final\").",
         "FILE"},
        {"abort-after", "Set the abort flag after frame K.", "K"},
        {"seed", "Seed of the random generator.", "N"},
        {"json", "One JSON object per effect."},
    });
}

ParsedOptions ParseOptions(const QCommandLineParser& parser) {
    ParsedOptions parsed;
    FxOptions& options = parsed.Options;
    options.Json = parser.isSet("json");
    options.FramesDir = parser.value("frames-dir");
    options.FrameDigests = parser.value("frame-digests");
    options.From = parser.value("from");
    options.To = parser.value("to");
    // All elements of the list are evaluated before the loop, so every parser runs and may write
    // into options. Only the first non-empty message, in list order, is reported.
    for (const QString& error :
         {ParseEffects(parser, options),
          ParseBounded(parser, "steps", 1, 1000000, "--steps takes a positive number",
                       options.Steps),
          ParseBounded(parser, "frame-delay", 0, 10000,
                       "--frame-delay takes a number of milliseconds 0 to 10000",
                       options.FrameDelay),
          ParseBounded(parser, "abort-after", 1, 1000000,
                       "--abort-after takes a positive frame number", options.AbortAfter),
          ParseSeed(parser, options),
          QString(parser.isSet("from") != parser.isSet("to")
                      ? "give both --from and --to, or neither"
                      : "")}) {
        // The last element, the --from/--to pairing check, is an empty string when both or neither
        // are given.
        if (!error.isEmpty()) {
            parsed.Error = error;
            return parsed;
        }
    }
    return parsed;
}

std::pair<QImage, QImage> Pictures(FxOptions& options, const QCommandLineParser& parser,
                                   QString& error) {
    QImage from;
    QImage to;
    if (!options.From.isEmpty()) {
        // A file that cannot be read gives a null QImage.
        from = QImage(options.From);
        to = QImage(options.To);
        if (from.isNull() || to.isNull()) {
            error = "cannot read the --from or --to picture";
            return {};
        }
        // The engine moves pixels, not colours: a colour space read from one file (a PNG's
        // sRGB chunk, a JPEG's profile) would make the final picture differ from the new one
        // when they are compared, though every pixel matches.
        from.setColorSpace(QColorSpace());
        to.setColorSpace(QColorSpace());
        // The new picture's size replaces the default; an explicit --size parsed next still wins,
        // and both pictures are scaled to it.
        options.Size = to.size();
    }
    error = ParseSize(parser, options);
    if (!error.isEmpty()) {
        return {};
    }
    // Still null here only when no files were given.
    if (from.isNull()) {
        from = GeneratedPicture(options.Size, false);
        to = GeneratedPicture(options.Size, true);
    }
    // Scaling ignores the aspect ratio, so the pictures fill the size exactly.
    if (from.size() != options.Size) {
        from = from.scaled(options.Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (to.size() != options.Size) {
        to = to.scaled(options.Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The old picture's alpha decides the format: premultiplied ARGB if it has alpha, else RGB32.
    from = from.convertToFormat(from.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    // The new picture follows that format, so both pictures share one pixel layout.
    to = to.convertToFormat(from.format());
    return {from, to};
}

}  // namespace glimmer
