// Item composition at 1920x1080 with a photo-like 6000x4000 JPEG: the first showing (extract,
// decode to the size shown, effect, blend, caption) and a cached one, and the peak resident memory
// of a run through 300 such items under a run's cache bound; and a metafile decoded in this
// process against one decoded in the loader's child process. Run from the build folder:
//   ninja -C build glimmer-bench-pictures && build/bench/glimmer-bench-pictures
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "PhotoLike.h"
#include "core/Random.h"
#include "display/Background.h"
#include "display/ItemLoader.h"
#include "display/RunState.h"
#include "gfx/Metafile.h"
#include "gfx/PictureLoader.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmer;

const QSize Screen(1920, 1080);

// A photo-like 6000 x 4000 JPEG of about 4.8 MB (quality 90, sensor noise, texture and edges, as
// a 24 MP camera writes it), written once and kept in the temporary folder.
const std::string& PhotoFile() {
    static const std::string path = [] {
        const std::string file =
            (fs::temp_directory_path() / "glimmer-bench-photo-like-v1.jpg").string();
        if (!fs::exists(file)) {
            const auto bytes = bench::PhotoLikeJpeg({});
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        return file;
    }();
    return path;
}

// A package of count items, each the photo, in mode 0 with a caption; appended to an empty file.
// Package offsets are 32-bit, so 300 items of the photo must stay under 2 GB together.
std::string PackageOf(int count) {
    const std::string file =
        (fs::temp_directory_path() / ("glimmer-bench-photo-like-" + std::to_string(count) + ".scr"))
            .string();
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
    std::optional<RunState> Run;
    Background Backdrop;
    std::unique_ptr<ItemLoader> Loader;

    // Without a bound the cache keeps what a run's does (a few screens).
    explicit Composer(const std::string& file, std::optional<qint64> bound = std::nullopt) {
        auto package = ReadPackage(file, ReadScope::Everything);
        if (!package) {
            std::abort();
        }
        Data = std::move(*package);
        RunRandom().Seed(1);
        Run.emplace(Data);
        Backdrop.Paint(Data, Screen);
        Loader = std::make_unique<ItemLoader>(Data, *Run, Backdrop, Screen, RunRandom(), bound);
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

// Metafiles: an 800 x 600 drawing of 200 filled rectangles, decoded in this process and in the
// child process that the loader uses (start, limits, decode, hand-over of the pixels, reaping).
void Put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

const std::string& MetafileOf(MetafileKind kind) {
    static const auto write = [](MetafileKind which) {
        std::string records;
        std::string out;
        const int count = 200;
        if (which == MetafileKind::Wmf) {
            auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
                Put32(records, 3 + static_cast<std::uint32_t>(words.size()));
                Put16(records, function);
                for (unsigned word : words) {
                    Put16(records, word);
                }
            };
            record(0x02FC, {0, 0x00FF, 0x0000, 0});
            record(0x012D, {0});
            for (unsigned i = 0; i < count; ++i) {
                record(0x041B, {10 + i * 2, 10 + i * 3, i * 2, i * 3});
            }
            record(0, {});
            Put32(out, 0x9AC6CDD7);
            Put16(out, 0);
            for (unsigned v : {0u, 0u, 800u, 600u, 96u}) {
                Put16(out, v);
            }
            Put32(out, 0);
            unsigned checksum = 0;
            for (std::size_t i = 0; i < 20; i += 2) {
                checksum ^= static_cast<unsigned char>(out[i]) |
                            static_cast<unsigned>(static_cast<unsigned char>(out[i + 1])) << 8;
            }
            Put16(out, checksum);
            for (unsigned v : {1u, 9u, 0x0300u}) {
                Put16(out, v);
            }
            Put32(out, 9 + static_cast<std::uint32_t>(records.size()) / 2);
            Put16(out, 1);
            Put32(out, 7);
            Put16(out, 0);
        } else {
            for (std::uint32_t v : {39u, 24u, 1u, 0u, 0x0000FFu, 0u, 37u, 12u, 1u}) {
                Put32(records, v);
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                for (std::uint32_t v : {43u, 24u, i * 3, i * 2, i * 3 + 10, i * 2 + 10}) {
                    Put32(records, v);
                }
            }
            for (std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) {
                Put32(records, v);
            }
            for (std::uint32_t v :
                 {1u, 88u, 0u, 0u, 799u, 599u, 0u, 0u, 21167u, 15875u, 0x464D4520u, 0x10000u,
                  88u + static_cast<std::uint32_t>(records.size()),
                  static_cast<std::uint32_t>(count + 3)}) {
                Put32(out, v);
            }
            Put16(out, 2);
            Put16(out, 0);
            for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) {
                Put32(out, v);
            }
        }
        out += records;
        const std::string file =
            (fs::temp_directory_path() /
             (which == MetafileKind::Wmf ? "glimmer-bench.wmf" : "glimmer-bench.emf"))
                .string();
        std::ofstream(file, std::ios::binary) << out;
        return file;
    };
    static const std::string wmf = write(MetafileKind::Wmf);
    static const std::string emf = write(MetafileKind::Emf);
    return kind == MetafileKind::Wmf ? wmf : emf;
}

void MetafileInProcess(benchmark::State& state) {
    const auto kind = static_cast<MetafileKind>(state.range(0));
    const std::string& file = MetafileOf(kind);
    for (auto _ : state) {
        auto picture = kind == MetafileKind::Wmf ? DecodeWmf(file, MaxPictureBytes)
                                                 : DecodeEmf(file, MaxPictureBytes);
        if (!picture || picture->size() != QSize(800, 600)) {
            state.SkipWithError("the metafile did not decode");
            break;
        }
    }
}
BENCHMARK(MetafileInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void MetafileInChild(benchmark::State& state) {
    const auto kind = static_cast<MetafileKind>(state.range(0));
    const std::string& file = MetafileOf(kind);
    // The children's CPU time is not the benchmark's own: it is counted apart.
    auto childSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = childSeconds();
    for (auto _ : state) {
        auto picture = DecodeMetafileInChild(file, kind, MaxPictureBytes);
        if (!picture || picture->size() != QSize(800, 600)) {
            state.SkipWithError("the metafile did not decode");
            break;
        }
    }
    state.counters["child_cpu_ms"] = benchmark::Counter((childSeconds() - before) * 1000.0 /
                                                        static_cast<double>(state.iterations()));
}
BENCHMARK(MetafileInChild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    glimmer::AnswerAsMetafileHelperIfAsked(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
