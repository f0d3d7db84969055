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

#include "Options.h"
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

struct Figures {
    int Requested = 0;
    TransitionReport Report;
    bool Started = false;
    double ElapsedMs = 0;
    std::vector<double> FrameMs;
    bool FinalMatchesNew = false;
};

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
