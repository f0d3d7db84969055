// Item composition at 1920x1080 with a 6000x4000 JPEG: the first showing (extract, decode
// reduced, effect, blend, caption) and a cached one, and the peak resident memory of a run
// through 300 such items under the picture cache's default bound. Run from the build folder:
//   ninja -C build glimmer-bench-pictures && build/bench/glimmer-bench-pictures
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Random.h"
#include "display/Background.h"
#include "display/ItemLoader.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmer;

const QSize Screen(1920, 1080);

// A photo-like 6000 x 4000 JPEG (gradients and noise), written once per run of the suite.
const std::string& PhotoFile() {
    static const std::string path = [] {
        const std::string file = (fs::temp_directory_path() / "glimmer-bench-photo.jpg").string();
        if (!fs::exists(file)) {
            QImage photo(6000, 4000, QImage::Format_RGB32);
            QRandomGenerator noise(7);
            for (int y = 0; y < photo.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
                for (int x = 0; x < photo.width(); ++x) {
                    const int n = static_cast<int>(noise.bounded(6));
                    line[x] = qRgb((x / 24 + n) & 0xFF, (y / 16 + n) & 0xFF, ((x + y) / 40) & 0xFF);
                }
            }
            QImageWriter writer(QString::fromStdString(file), "jpg");
            writer.setQuality(75);
            writer.write(photo);
        }
        return file;
    }();
    return path;
}

// A package of count items, each the photo, in mode 0 with a caption; appended to an empty file.
// Package offsets are 32-bit, so 300 items of the photo must stay under 2 GB together.
std::string PackageOf(int count) {
    const std::string file =
        (fs::temp_directory_path() / ("glimmer-bench-" + std::to_string(count) + ".scr")).string();
    if (fs::exists(file)) {
        return file;
    }
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    content.Header.GradientKind = 3;
    content.Header.Stretch = 0;
    content.Texts.Effect = "\x01";
    for (int i = 0; i < count; ++i) {
        ItemInput item;
        item.Record.Ext = ".jpg";
        item.Record.ItemEffect = i % 3;
        item.Record.Caption = "Photo " + std::to_string(i);
        item.Record.CaptionSize = 20;
        item.Record.CaptionPosition = 5;
        item.Source = EntrySource::FromFile(PhotoFile());
        content.Items.push_back(std::move(item));
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!WritePackage(out, content)) {
        std::abort();
    }
    return file;
}

struct Composer {
    Package Data;
    TBackground Background;
    std::unique_ptr<ItemLoader> Loader;

    explicit Composer(const std::string& file, qint64 bound = DefaultPictureCacheBound()) {
        auto package = ReadPackage(file, ReadScope::Everything);
        if (!package) {
            std::abort();
        }
        Data = std::move(*package);
        RunRandom().Seed(1);
        Background.Paint(Data, Screen);
        Loader = std::make_unique<ItemLoader>(Data, Background, Screen, RunRandom(), bound);
    }
};

void FirstShowing(benchmark::State& state) {
    const std::string file = PackageOf(1);
    for (auto _ : state) {
        state.PauseTiming();
        Composer composer(file);
        state.ResumeTiming();
        auto item = composer.Loader->LoadImage(0, false);
        benchmark::DoNotOptimize(item);
        if (!item) {
            state.SkipWithError("the item did not compose");
        }
    }
}
BENCHMARK(FirstShowing)->Unit(benchmark::kMillisecond)->UseRealTime();

void CachedShowing(benchmark::State& state) {
    Composer composer(PackageOf(1));
    composer.Loader->LoadImage(0, false);
    for (auto _ : state) {
        auto item = composer.Loader->LoadImage(0, false);
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(CachedShowing)->Unit(benchmark::kMillisecond)->UseRealTime();

long ResidentPeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// 300 showings of 300 items; the peak resident memory of the process during them.
void RunThrough300Items(benchmark::State& state) {
    const std::string file = PackageOf(300);
    for (auto _ : state) {
        // Resets the peak so that only the run counts (Linux 4.0 and later).
        std::ofstream("/proc/self/clear_refs") << "5";
        Composer composer(file);
        for (int i = 0; i < 300; ++i) {
            auto item = composer.Loader->LoadImage(i, false);
            benchmark::DoNotOptimize(item);
        }
        state.counters["peak_rss_MB"] = static_cast<double>(ResidentPeakKb()) / 1024.0;
        state.counters["cache_peak_MB"] =
            static_cast<double>(composer.Loader->Slots().PeakHeld()) / (1024.0 * 1024.0);
        state.counters["cache_bound_MB"] =
            static_cast<double>(composer.Loader->Slots().Bound()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(RunThrough300Items)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
