// The studio's thumbnails of a big folder: 1,000 photo-like 24 MP JPEGs opened at once, as the
// studio opens a folder, with the disk cache cold and then warm. Prints the time to the first
// and to the last thumbnail, the longest stall of the GUI thread's event loop, the process's CPU
// time and its peak resident memory, with the load average before and after.
//
//   glimmer-thumbnail-figures [--photos N] [--distinct K] [--size WxH] [--folder DIR]
//                             [--baseline SECONDS]
//
// Making 1,000 different photos would take many minutes, so K of them (8 by default) are made
// and each file is one of them with a comment segment of its own after the start-of-image
// marker. Each file's head is then different, so the store's content key and its cache entry
// differ too and every file is decoded in full, as a folder of different photos would be. Every
// fourth distinct photo is stored sideways (EXIF orientation 6), as cameras do. The folder is
// kept (default $TMPDIR/glimmer-thumbnail-photos) and reused by the next run; the cache is a
// fresh folder each run. The page cache is warm: the figures are of decoding, not of the disk.
//
// The stall meter is a 10 ms precise timer on the GUI thread; a stall is the time by which a
// tick comes later than its interval. It first runs alone for a while (20 s by default), which
// gives the machine's own stalls under its present load. The thumbnails are kept, as the studio's
// grid keeps them.
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PhotoLike.h"
#include "gfx/Metafile.h"
#include "studio/thumbnails/ThumbnailStore.h"

namespace {

using glimmer::studio::Thumbnail;
using glimmer::studio::ThumbnailStore;

struct Options {
    int Photos = 1000;
    int Distinct = 8;
    QSize Size{200, 150};
    QString Folder;
    int BaselineSeconds = 20;
};

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

long StatusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Starts the peak resident size afresh from the current one (Linux's clear_refs, value 5).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A comment segment (FF FE) put right after the start-of-image marker.
std::vector<std::uint8_t> WithComment(const std::vector<std::uint8_t>& jpeg, int number) {
    const std::string text = "glimmer bench photo " + std::to_string(number);
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t length = text.size() + 2;
    out.insert(out.end(), {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length & 0xFF)});
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

QString PhotoName(int number) {
    return QStringLiteral("photo-%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
}

bool MakeFolder(const Options& options) {
    QDir folder(options.Folder);
    if (folder.exists(PhotoName(options.Photos - 1)) &&
        folder.entryList({"photo-*.jpg"}, QDir::Files).size() == options.Photos) {
        std::printf("photos: reusing %d in %s\n", options.Photos, qPrintable(options.Folder));
        return true;
    }
    folder.removeRecursively();
    if (!QDir().mkpath(options.Folder)) {
        return false;
    }
    std::printf("photos: making %d distinct 6000x4000 photos for %d files in %s\n",
                options.Distinct, options.Photos, qPrintable(options.Folder));
    std::fflush(stdout);
    std::vector<std::vector<std::uint8_t>> distinct;
    for (int i = 0; i < options.Distinct; ++i) {
        glimmer::bench::PhotoLikeRecipe recipe;
        recipe.Seed = static_cast<std::uint32_t>(i + 1);
        recipe.Orientation = i % 4 == 3 ? 6 : 1;
        distinct.push_back(glimmer::bench::PhotoLikeJpeg(recipe));
    }
    for (int i = 0; i < options.Photos; ++i) {
        const auto bytes = WithComment(distinct[static_cast<std::size_t>(i % options.Distinct)], i);
        QFile file(folder.filePath(PhotoName(i)));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
            return false;
        }
    }
    return true;
}

// The GUI thread's own scheduler figures (/proc/thread-self/schedstat): nanoseconds run on a
// CPU and nanoseconds spent runnable but waiting for one.
struct SchedTimes {
    long long RunNs = 0;
    long long WaitNs = 0;
};

SchedTimes ThreadSchedTimes() {
    std::ifstream in("/proc/thread-self/schedstat");
    SchedTimes times;
    in >> times.RunNs >> times.WaitNs;
    return times;
}

// Measures the longest lateness of a short timer on this thread while it runs, and splits each
// late tick's interval into the time the thread ran (its own work: what the store costs the
// GUI thread, whatever the load) and the time it waited for a CPU (the machine's load).
class StallMeter {
public:
    StallMeter() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(Interval);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
    }

    void Start() {
        Longest = 0;
        LongestRunMs = 0;
        LongestWaitMs = 0;
        LongestBusyMs = 0;
        Over100 = 0;
        Last = ThreadSchedTimes();
        Since.start();
        Timer.start();
    }

    void Stop() { Timer.stop(); }

    qint64 LongestMs() const { return Longest; }
    int CountOver100() const { return Over100; }

    // The longest stall, with the parts of its interval spent running and waiting for a CPU.
    std::string Describe() const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "longest stall %lld ms (ran %lld ms, waited for a CPU %lld ms), "
                      "%d over 100 ms; longest run of the GUI thread in one tick %lld ms",
                      static_cast<long long>(Longest), LongestRunMs, LongestWaitMs, Over100,
                      LongestBusyMs);
        return text;
    }

private:
    void Tick() {
        const qint64 late = Since.restart() - Interval;
        const SchedTimes now = ThreadSchedTimes();
        const long long ranMs = (now.RunNs - Last.RunNs) / 1000000;
        const long long waitedMs = (now.WaitNs - Last.WaitNs) / 1000000;
        Last = now;
        LongestBusyMs = std::max(LongestBusyMs, ranMs);
        if (late > Longest) {
            Longest = late;
            LongestRunMs = ranMs;
            LongestWaitMs = waitedMs;
        }
        if (late > 100) {
            ++Over100;
        }
    }

    static constexpr int Interval = 10;
    QTimer Timer;
    QElapsedTimer Since;
    SchedTimes Last;
    qint64 Longest = 0;
    long long LongestRunMs = 0;
    long long LongestWaitMs = 0;
    long long LongestBusyMs = 0;
    int Over100 = 0;
};

struct Figures {
    qint64 FirstMs = -1;
    qint64 AllMs = -1;
    int Errors = 0;
};

// Opens the folder as the studio does (list it, ask for every photo) and waits for them all.
Figures OpenFolder(const Options& options, const QString& cache, StallMeter& meter,
                   std::vector<QImage>& kept) {
    Figures figures;
    QElapsedTimer clock;
    meter.Start();
    clock.start();
    ThumbnailStore store(cache, options.Size);
    const QStringList names =
        QDir(options.Folder).entryList({"photo-*.jpg"}, QDir::Files, QDir::Name);
    int answered = 0;
    QEventLoop loop;
    QObject::connect(&store, &ThumbnailStore::ready,
                     [&](const QString&, const Thumbnail& thumbnail) {
                         if (answered == 0) {
                             figures.FirstMs = clock.elapsed();
                         }
                         kept.push_back(thumbnail.image);
                         figures.Errors += thumbnail.error.isEmpty() ? 0 : 1;
                         if (++answered == names.size()) {
                             figures.AllMs = clock.elapsed();
                             loop.quit();
                         }
                     });
    for (const QString& name : names) {
        store.request(options.Folder + QLatin1Char('/') + name);
    }
    loop.exec();
    meter.Stop();
    return figures;
}

void Print(const char* what, const Figures& f, const StallMeter& meter, double cpu) {
    std::printf("%s: first %lld ms, all %lld ms, errors %d, CPU %.1f s, peak RSS %ld MB\n  %s\n",
                what, static_cast<long long>(f.FirstMs), static_cast<long long>(f.AllMs), f.Errors,
                cpu, StatusKilobytes("VmHWM:") / 1024, meter.Describe().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    glimmer::AnswerAsMetafileHelperIfAsked(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    Options options;
    options.Folder = QDir::tempPath() + QStringLiteral("/glimmer-thumbnail-photos");
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--photos") {
            options.Photos = args[i + 1].toInt();
        } else if (args[i] == "--distinct") {
            options.Distinct = args[i + 1].toInt();
        } else if (args[i] == "--size") {
            const QStringList parts = args[i + 1].split('x');
            options.Size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (args[i] == "--baseline") {
            options.BaselineSeconds = args[i + 1].toInt();
        } else if (args[i] == "--folder") {
            options.Folder = args[i + 1];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--photos N] [--distinct K] [--size WxH] [--folder DIR] "
                         "[--baseline S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (options.Photos < 1 || options.Distinct < 1 || options.Size.isEmpty()) {
        std::fprintf(stderr, "%s: photos, distinct and size must be positive\n", argv[0]);
        return 2;
    }
    if (!MakeFolder(options)) {
        std::fprintf(stderr, "%s: cannot write the photos to %s\n", argv[0],
                     qPrintable(options.Folder));
        return 1;
    }
    QTemporaryDir cache;
    malloc_trim(0);
    ResetPeakMemory();
    std::printf("thumbnails of %d photos at %dx%d, %d worker threads; load average before %s\n",
                options.Photos, options.Size.width(), options.Size.height(),
                QThread::idealThreadCount(), LoadAverage().c_str());
    std::printf("resident at start: %ld MB\n", StatusKilobytes("VmRSS:") / 1024);
    StallMeter meter;
    // The machine's own stalls, with no thumbnails being made, as a yardstick for the others.
    {
        meter.Start();
        QEventLoop idle;
        QTimer::singleShot(options.BaselineSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        meter.Stop();
        std::printf("no work for %d s: %s\n", options.BaselineSeconds, meter.Describe().c_str());
    }
    std::vector<QImage> kept;
    kept.reserve(static_cast<std::size_t>(options.Photos));
    double cpu = CpuSeconds();
    const Figures cold = OpenFolder(options, cache.path(), meter, kept);
    Print("cold cache", cold, meter, CpuSeconds() - cpu);
    // Reopened as a second project window would: the first one's thumbnails are still kept.
    cpu = CpuSeconds();
    const Figures warm = OpenFolder(options, cache.path(), meter, kept);
    Print("warm cache", warm, meter, CpuSeconds() - cpu);
    std::printf("load average after %s\n", LoadAverage().c_str());
    return cold.Errors + warm.Errors == 0 ? 0 : 1;
}
