// glimmer-fx: runs transition effects headless, exactly as the runtime does (a worker thread
// handing its paints to this program's event loop), onto an in-memory surface that starts as
// the old picture, and prints one line of figures per effect. It is the conformance and
// benchmark tool of the transition engine.
//
// The figures: frames and paints as the engine reports them; frame times as the intervals
// between the end of one frame's paints and the next (the first measured from the start);
// floor_ms, the median time of one memcpy of a whole frame between the same two buffers, measured
// in the same run, which is the physical floor frame times are read against while the frame fits
// in the last-level cache; and floor_memory_ms, the same copy from and to memory (frames taken
// across a ring larger than that cache), the floor at every size.
#include <sys/mman.h>
#include <unistd.h>

#include <QColorSpace>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// The two memcpy floors of one frame: from a buffer that stays in the cache (a 1080p frame fits
// in most last-level caches, a 4K one does not), and from memory, the frame taken each time from
// a ring larger than the last-level cache, which is what a 4K frame always costs. Frame times
// read against the second mean the same at every size.
struct Floors {
    double CachedMs = 0;
    double MemoryMs = 0;
    std::size_t CacheBytes = 0;
    std::size_t RingBytes = 0;
};

// The largest data or unified cache of cpu0 in sysfs; else what the C library reports; else a
// common size.
std::size_t LastLevelCacheBytes() {
    std::size_t best = 0;
    int bestLevel = 0;
    for (int i = 0;; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i);
        std::ifstream levelFile(dir + "/level");
        std::ifstream typeFile(dir + "/type");
        std::ifstream sizeFile(dir + "/size");
        int level = 0;
        std::string type;
        std::size_t size = 0;
        char unit = 0;
        if (!(levelFile >> level) || !(typeFile >> type) || !(sizeFile >> size)) {
            break;
        }
        sizeFile >> unit;
        size *= unit == 'K'   ? 1024
                : unit == 'M' ? 1024 * 1024
                : unit == 'G' ? 1024 * 1024 * 1024
                              : 1;
        if (type != "Instruction" && level >= bestLevel) {
            bestLevel = level;
            best = size;
        }
    }
    if (best == 0) {
        for (const int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
            const long size = ::sysconf(name);
            if (size > 0) {
                best = static_cast<std::size_t>(size);
                break;
            }
        }
    }
    return best > 0 ? best : 32 * 1024 * 1024;
}

double MeasureCachedFloorMs(std::size_t bytes) {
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

// Frames copied across a ring of at least twice the cache: each copy reads a slot and writes the
// one half a ring away, both last touched at least half a ring of traffic before, so neither is
// cached. The ring is bounded at 256 MiB, which covers the caches of today's desktops, so that a
// machine (or a virtual one) that reports a huge shared cache does not make every run slow.
constexpr std::size_t RingBound = std::size_t{256} << 20;

std::size_t RingSlots(std::size_t frameBytes, std::size_t cacheBytes) {
    const std::size_t wanted = std::min(RingBound, 2 * cacheBytes);
    return std::max<std::size_t>(4, (wanted + frameBytes - 1) / frameBytes + 1) & ~std::size_t{1};
}

// The ring's memory, in huge pages where the kernel gives them: a few hundred faults instead of
// a hundred thousand, which on a busy or virtual machine would take longer than the effects.
class RingMemory {
public:
    explicit RingMemory(std::size_t bytes) : Size(bytes) {
        void* memory =
            ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            Size = 0;
            return;
        }
        ::madvise(memory, Size, MADV_HUGEPAGE);
        Bytes = static_cast<unsigned char*>(memory);
        std::memset(Bytes, 1, Size);  // real pages, not the shared zero page
    }
    RingMemory(const RingMemory&) = delete;
    RingMemory& operator=(const RingMemory&) = delete;
    ~RingMemory() {
        if (Bytes != nullptr) {
            ::munmap(Bytes, Size);
        }
    }

    unsigned char* Data() const { return Bytes; }

private:
    std::size_t Size;
    unsigned char* Bytes = nullptr;
};

double MeasureMemoryFloorMs(std::size_t bytes, std::size_t slotCount) {
    const RingMemory ring(slotCount * bytes);
    if (ring.Data() == nullptr) {
        return 0;
    }
    std::vector<double> times;
    for (std::size_t i = 0; i < 21; ++i) {
        const std::size_t from = i % slotCount;
        const std::size_t to = (from + slotCount / 2) % slotCount;
        const auto start = Clock::now();
        std::memcpy(ring.Data() + to * bytes, ring.Data() + from * bytes, bytes);
        times.push_back(Milliseconds(Clock::now() - start));
    }
    return Median(times);
}

Floors MeasureFloors(QSize size) {
    const auto bytes = static_cast<std::size_t>(size.width()) * size.height() * 4;
    Floors floors;
    floors.CacheBytes = LastLevelCacheBytes();
    floors.CachedMs = MeasureCachedFloorMs(bytes);
    const std::size_t slotCount = RingSlots(bytes, floors.CacheBytes);
    floors.RingBytes = slotCount * bytes;
    floors.MemoryMs = MeasureMemoryFloorMs(bytes, slotCount);
    return floors;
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

// The MD5 of a picture's visible pixels, row by row (the padding at the end of a row is left
// out), with its size and format: two runs give the same digest exactly when their frames hold
// the same pixels (MD5 for its speed: the frames are our own, not an attacker's), which compares
// thousands of 4K frames without writing them out.
QByteArray PixelDigest(const QImage& picture) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    const QByteArray shape = QByteArray::number(picture.width()) + 'x' +
                             QByteArray::number(picture.height()) + '/' +
                             QByteArray::number(static_cast<int>(picture.format()));
    hash.addData(shape);
    const auto rowBytes = static_cast<qsizetype>(picture.width()) * picture.depth() / 8;
    for (int y = 0; y < picture.height(); ++y) {
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(picture.constScanLine(y)), rowBytes));
    }
    return hash.result().toHex();
}

// Writes "effect frame digest" lines when --frame-digests names a file; a closed file writes
// nothing.
class DigestLog {
public:
    explicit DigestLog(const QString& path) : File(path) {
        if (!path.isEmpty() && !File.open(QIODevice::Append | QIODevice::Text)) {
            Error = QString("cannot write %1").arg(path);
        }
    }

    const QString& OpenError() const { return Error; }

    void Add(int effect, const QByteArray& frame, const QImage& picture) {
        if (File.isOpen()) {
            File.write(QByteArray::number(effect) + ' ' + frame + ' ' + PixelDigest(picture) +
                       '\n');
        }
    }

private:
    QFile File;
    QString Error;
};

Figures RunEffect(const FxOptions& options, int effect, const QImage& from, const QImage& to,
                  DigestLog& digests) {
    Figures figures;
    figures.Requested = effect;
    const QString framesDir = FramesDirFor(options, effect);
    MemorySurface surface(from);
    TransitionHandle transition;
    auto frameStart = Clock::now();
    int frames = 0;
    surface.OnFrameComplete = [&](bool finalPaint) {
        if (finalPaint) {
            digests.Add(effect, "final", surface.Picture());
            return;
        }
        figures.FrameMs.push_back(Milliseconds(Clock::now() - frameStart));
        ++frames;
        digests.Add(effect, QByteArray::number(frames), surface.Picture());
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

void Print(const FxOptions& options, const Figures& f, const Floors& floors) {
    const double floorMs = floors.CachedMs;
    const int ran = f.Started ? f.Report.EffectNumber : f.Requested;
    const double median = Median(f.FrameMs);
    const double max =
        f.FrameMs.empty() ? 0 : *std::max_element(f.FrameMs.begin(), f.FrameMs.end());
    if (options.Json) {
        std::printf(
            "{\"effect\": %d, \"name\": %s, \"width\": %d, \"height\": %d, \"steps\": %d, "
            "\"frame_delay_ms\": %d, \"frames\": %d, \"paints\": %d, \"elapsed_ms\": %.3f, "
            "\"frame_ms_median\": %.3f, \"frame_ms_max\": %.3f, \"floor_ms\": %.3f, "
            "\"floor_memory_ms\": %.3f, \"cache_bytes\": %zu, \"ring_bytes\": %zu, "
            "\"final_matches_new\": %s",
            ran, JsonString(NameOf(ran)).c_str(), options.Size.width(), options.Size.height(),
            options.Steps, options.FrameDelay, f.Report.Frames, f.Report.Paints, f.ElapsedMs,
            median, max, floorMs, floors.MemoryMs, floors.CacheBytes, floors.RingBytes,
            f.FinalMatchesNew ? "true" : "false");
        if (ran != f.Requested) {
            std::printf(", \"requested\": %d", f.Requested);
        }
        std::printf("}\n");
    } else {
        std::printf(
            "%3d %-36s %5d frames %6d paints %9.1f ms  frame median %.3f ms (%.1fx floor, %.1fx "
            "memory floor) max "
            "%.3f ms  %s\n",
            ran, std::string(NameOf(ran)).c_str(), f.Report.Frames, f.Report.Paints, f.ElapsedMs,
            median, floorMs > 0 ? median / floorMs : 0.0,
            floors.MemoryMs > 0 ? median / floors.MemoryMs : 0.0, max,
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
    DigestLog digests(options.FrameDigests);
    if (!digests.OpenError().isEmpty()) {
        return Fail(digests.OpenError());
    }
    const Floors floors = MeasureFloors(options.Size);
    for (const int effect : options.EffectNumbers) {
        const Figures figures = RunEffect(options, effect, from, to, digests);
        Print(options, figures, floors);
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
