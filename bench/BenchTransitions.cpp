// Transition engine suites: the pixel copy every paint makes, and whole effects run through the
// engine (worker thread, paints handed to this program's event loop) at 1920x1080 without frame
// pacing. glimmer-fx gives the same figures per effect, with the memcpy floor beside them.
#include <benchmark/benchmark.h>
#include <QGuiApplication>

#include <cstring>
#include <vector>

#include "gfx/Bitmap.h"
#include "transitions/MemorySurface.h"
#include "transitions/Regions.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {
namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

QImage Filled(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The floor: one memcpy of a whole frame.
void BM_FrameMemcpy(benchmark::State& state) {
    const std::size_t bytes = std::size_t(FrameWidth) * FrameHeight * 4;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_FrameMemcpy);

void BM_CopyPixelsWholeFrame(benchmark::State& state) {
    QImage dest = Filled(FrameWidth, FrameHeight, qRgb(1, 2, 3));
    const QImage source = Filled(FrameWidth, FrameHeight, qRgb(4, 5, 6));
    const Rect whole{0, 0, FrameWidth, FrameHeight};
    for (auto _ : state) {
        CopyPixels(dest, whole, source, whole);
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_CopyPixelsWholeFrame);

void BM_CopyPixelsStretched(benchmark::State& state) {
    QImage dest = Filled(FrameWidth, FrameHeight, qRgb(1, 2, 3));
    const QImage source = Filled(FrameWidth / 2, FrameHeight / 2, qRgb(4, 5, 6));
    for (auto _ : state) {
        CopyPixels(dest, {0, 0, FrameWidth, FrameHeight}, source,
                   {0, 0, FrameWidth / 2, FrameHeight / 2});
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_CopyPixelsStretched);

// The crossfade's mix of two whole frames.
void BM_BlendWholeFrame(benchmark::State& state) {
    QImage dest = Filled(FrameWidth, FrameHeight, qRgb(1, 2, 3));
    const QImage base = Filled(FrameWidth, FrameHeight, qRgb(10, 20, 30));
    const QImage top = Filled(FrameWidth, FrameHeight, qRgb(200, 100, 50));
    for (auto _ : state) {
        BlendPixels(dest, &base, top, 100);
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_BlendWholeFrame);

// A propeller frame's region: four triangles through the centre, joined, and the copy through it.
void BM_TrianglesThroughRegion(benchmark::State& state) {
    QImage dest = Filled(FrameWidth, FrameHeight, qRgb(1, 2, 3));
    const QImage source = Filled(FrameWidth, FrameHeight, qRgb(4, 5, 6));
    RegionBuilder shapes(QRect(0, 0, FrameWidth, FrameHeight));
    for (auto _ : state) {
        shapes.AddTriangle(0, 0, 960, 540, 1500, 0);
        shapes.AddTriangle(0, 1080, 960, 540, 0, 300);
        shapes.AddTriangle(1920, 1080, 960, 540, 400, 1080);
        shapes.AddTriangle(1920, 0, 960, 540, 1920, 800);
        CopyThroughRegion(dest, source, shapes.Take());
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_TrianglesThroughRegion);

// A whole effect at frame delay 0 and S = 32; frame_ms is the mean time of one frame.
void BM_Effect(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    const QImage from = Filled(FrameWidth, FrameHeight, qRgb(10, 20, 30));
    const QImage to = Filled(FrameWidth, FrameHeight, qRgb(200, 100, 50));
    double frames = 0;
    double paints = 0;
    for (auto _ : state) {
        MemorySurface surface(from);
        TransitionOptions options(TransitionSeed::FromClock());
        options.OnComplete = [&](const TransitionReport& report) {
            frames += report.Frames;
            paints += report.Paints;
        };
        StartTransition(surface, to, effect, 0, 32, true, std::move(options));
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
// One effect of each shape: a slide, staggered columns, the 20-piece slide, bands, staggered
// bands, striped lines (32 bands), sweeps, downloads; a line drop, box in, an ellipse, a
// propeller, the triangle grid, random ellipses, a spiral, a zoom, the quarter zooms, crossfade.
BENCHMARK(BM_Effect)
    ->Arg(5)
    ->Arg(14)
    ->Arg(19)
    ->Arg(23)
    ->Arg(36)
    ->Arg(47)
    ->Arg(61)
    ->Arg(63)
    ->Arg(65)
    ->Arg(70)
    ->Arg(71)
    ->Arg(81)
    ->Arg(87)
    ->Arg(99)
    ->Arg(102)
    ->Arg(103)
    ->Arg(114)
    ->Arg(115)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimmer

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
