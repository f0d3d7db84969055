// glimmer-fx: runs transition effects headless, exactly as the runtime does (a worker thread
// handing its paints to this program's event loop), onto an in-memory surface that starts as
// the old picture, and prints one line of figures per effect. It is the conformance and
// benchmark tool of the transition engine.
//
// The figures: frames and paints as the engine reports them; frame times as the intervals
// between the end of one frame's paints and the next (the first measured from the start);
// floor_ms, the median time of one memcpy of a whole frame, measured in the same run, which is
// the physical floor frame times are read against.
#include <QColorSpace>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "transitions/EffectRegistry.h"
#include "transitions/MemorySurface.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct FxOptions {
    std::vector<int> EffectNumbers;
    QSize Size{800, 600};
    int Steps = 32;
    int FrameDelay = 10;
    QString From;
    QString To;
    QString FramesDir;
    int AbortAfter = 0;
    std::optional<std::uint32_t> Seed;
    bool Json = false;
};

struct Figures {
    int Requested = 0;
    TransitionReport Report;
    bool Started = false;
    double ElapsedMs = 0;
    std::vector<double> FrameMs;
    bool FinalMatchesNew = false;
};

// Two pictures that differ in every pixel: a gradient with a checker, and its inverse.
QImage GeneratedPicture(QSize size, bool inverted) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int r = x * 255 / std::max(1, size.width() - 1);
            const int g = y * 255 / std::max(1, size.height() - 1);
            const int b = ((x / 16 + y / 16) % 2) ? 200 : 40;
            line[x] = inverted ? qRgb(255 - r, 255 - g, 255 - b) : qRgb(r, g, b);
        }
    }
    return picture;
}

double MeasureFloorMs(QSize size) {
    const auto bytes = static_cast<std::size_t>(size.width()) * size.height() * 4;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 2);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        times.push_back(Milliseconds(Clock::now() - start));
        from[static_cast<std::size_t>(i)] = to[bytes - 1 - static_cast<std::size_t>(i)];
    }
    return Median(times);
}

QString FramesDirFor(const FxOptions& options, int effect) {
    if (options.FramesDir.isEmpty()) {
        return {};
    }
    const QString dir =
        options.EffectNumbers.size() == 1
            ? options.FramesDir
            : QString("%1/effect_%2").arg(options.FramesDir).arg(effect, 3, 10, QChar('0'));
    QDir().mkpath(dir);
    return dir;
}

Figures RunEffect(const FxOptions& options, int effect, const QImage& from, const QImage& to) {
    Figures figures;
    figures.Requested = effect;
    const QString framesDir = FramesDirFor(options, effect);
    MemorySurface surface(from);
    TransitionHandle transition;
    auto frameStart = Clock::now();
    int frames = 0;
    surface.OnFrameComplete = [&](bool finalPaint) {
        if (finalPaint) {
            return;
        }
        figures.FrameMs.push_back(Milliseconds(Clock::now() - frameStart));
        ++frames;
        if (!framesDir.isEmpty()) {
            surface.Picture().save(
                QString("%1/frame_%2.png").arg(framesDir).arg(frames, 4, 10, QChar('0')));
        }
        if (options.AbortAfter > 0 && frames == options.AbortAfter) {
            transition.Abort();
        }
        frameStart = Clock::now();
    };

    QEventLoop loop;
    bool done = false;
    TransitionOptions settings(options.Seed ? TransitionSeed::Fixed(*options.Seed)
                                            : TransitionSeed::FromClock());
    settings.OnComplete = [&](const TransitionReport& report) {
        figures.Report = report;
        done = true;
        loop.quit();
    };
    const auto start = Clock::now();
    transition = StartTransition(surface, to, effect, options.FrameDelay, options.Steps, false,
                                 std::move(settings));
    figures.Started = transition.Started();
    frameStart = Clock::now();
    if (figures.Started && !done) {
        loop.exec();
    }
    figures.ElapsedMs = Milliseconds(Clock::now() - start);
    if (!figures.Started) {
        figures.Report.EffectNumber = 0;
    }
    if (!framesDir.isEmpty()) {
        surface.Picture().save(framesDir + "/final.png");
    }
    figures.FinalMatchesNew = surface.Picture() == to.convertToFormat(surface.PixelFormat());
    return figures;
}

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string_view NameOf(int effect) {
    const EffectInfo* info = FindEffect(effect);
    return info ? info->Name : std::string_view("None");
}

void Print(const FxOptions& options, const Figures& f, double floorMs) {
    const int ran = f.Started ? f.Report.EffectNumber : f.Requested;
    const double median = Median(f.FrameMs);
    const double max =
        f.FrameMs.empty() ? 0 : *std::max_element(f.FrameMs.begin(), f.FrameMs.end());
    if (options.Json) {
        std::printf(
            "{\"effect\": %d, \"name\": %s, \"width\": %d, \"height\": %d, \"steps\": %d, "
            "\"frame_delay_ms\": %d, \"frames\": %d, \"paints\": %d, \"elapsed_ms\": %.3f, "
            "\"frame_ms_median\": %.3f, \"frame_ms_max\": %.3f, \"floor_ms\": %.3f, "
            "\"final_matches_new\": %s",
            ran, JsonString(NameOf(ran)).c_str(), options.Size.width(), options.Size.height(),
            options.Steps, options.FrameDelay, f.Report.Frames, f.Report.Paints, f.ElapsedMs,
            median, max, floorMs, f.FinalMatchesNew ? "true" : "false");
        if (ran != f.Requested) {
            std::printf(", \"requested\": %d", f.Requested);
        }
        std::printf("}\n");
    } else {
        std::printf(
            "%3d %-36s %5d frames %6d paints %9.1f ms  frame median %.3f ms (%.1fx floor) max "
            "%.3f ms  %s\n",
            ran, std::string(NameOf(ran)).c_str(), f.Report.Frames, f.Report.Paints, f.ElapsedMs,
            median, floorMs > 0 ? median / floorMs : 0.0, max,
            f.FinalMatchesNew ? "ends on the new picture" : "DOES NOT END ON THE NEW PICTURE");
    }
    std::fflush(stdout);
}

void PrintEffectList() {
    for (const EffectInfo& info : Effects()) {
        // The gallery groups its contact sheets by the family's name.
        std::printf("%d\t%s\t%s\n", info.Number, std::string(FamilyOf(info.Family).Name).c_str(),
                    std::string(info.Name).c_str());
    }
}

int Fail(const QString& message) {
    std::fprintf(stderr, "glimmer-fx: %s\n", qPrintable(message));
    return 2;
}

std::optional<int> ParseInt(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The command line's options, or the message of the first one that is wrong.
struct ParsedOptions {
    FxOptions Options;
    QString Error;
};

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
        {"abort-after", "Set the abort flag after frame K.", "K"},
        {"seed", "Seed of the random generator.", "N"},
        {"json", "One JSON object per effect."},
    });
}

// --effect N or --all: the effects to run.
QString ParseEffects(const QCommandLineParser& parser, FxOptions& options) {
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
    const QStringList parts = parser.value("size").split('x');
    const auto w = parts.size() == 2 ? ParseInt(parts[0], 1, 16384) : std::nullopt;
    const auto h = parts.size() == 2 ? ParseInt(parts[1], 1, 16384) : std::nullopt;
    if (!w || !h) {
        return "--size takes WxH, each 1 to 16384";
    }
    options.Size = QSize(*w, *h);
    return {};
}

ParsedOptions ParseOptions(const QCommandLineParser& parser) {
    ParsedOptions parsed;
    FxOptions& options = parsed.Options;
    options.Json = parser.isSet("json");
    options.FramesDir = parser.value("frames-dir");
    options.From = parser.value("from");
    options.To = parser.value("to");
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
        if (!error.isEmpty()) {
            parsed.Error = error;
            return parsed;
        }
    }
    return parsed;
}

// The old and the new picture, at options' size and in one 32-bit format: read from --from and
// --to (whose size is the default then), or generated. Null pictures when a file cannot be read.
std::pair<QImage, QImage> Pictures(FxOptions& options, const QCommandLineParser& parser,
                                   QString& error) {
    QImage from;
    QImage to;
    if (!options.From.isEmpty()) {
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
        options.Size = to.size();
    }
    error = ParseSize(parser, options);
    if (!error.isEmpty()) {
        return {};
    }
    if (from.isNull()) {
        from = GeneratedPicture(options.Size, false);
        to = GeneratedPicture(options.Size, true);
    }
    if (from.size() != options.Size) {
        from = from.scaled(options.Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (to.size() != options.Size) {
        to = to.scaled(options.Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    from = from.convertToFormat(from.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    to = to.convertToFormat(from.format());
    return {from, to};
}

int Main(QCoreApplication& app) {
    QCommandLineParser parser;
    AddOptions(parser);
    parser.process(app);
    if (parser.isSet("list")) {
        PrintEffectList();
        return 0;
    }
    ParsedOptions parsed = ParseOptions(parser);
    if (!parsed.Error.isEmpty()) {
        return Fail(parsed.Error);
    }
    FxOptions& options = parsed.Options;
    QString error;
    const auto [from, to] = Pictures(options, parser, error);
    if (!error.isEmpty()) {
        return Fail(error);
    }
    const double floorMs = MeasureFloorMs(options.Size);
    for (const int effect : options.EffectNumbers) {
        const Figures figures = RunEffect(options, effect, from, to);
        Print(options, figures, floorMs);
    }
    WaitForTransitionEnd();
    return 0;
}

}  // namespace
}  // namespace glimmer

int main(int argc, char** argv) {
    // Headless unless the caller picked a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("glimmer-fx");
    QGuiApplication::setApplicationVersion(GLIMMER_VERSION);
    return glimmer::Main(app);
}
