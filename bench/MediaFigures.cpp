// Figures of the media player, printed, never asserted: how long after a file's real end its
// end-of-play notification arrives, per format; and the CPU time the whole process (GStreamer's
// threads included) spends while a 1080p clip plays in a 1920x1080 widget on its own
// 1920x1080 Xvfb. Needs ffmpeg and Xvfb; run from the build folder:
//   ninja -C build glimmer-media-figures && build/bench/glimmer-media-figures
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/linux/QtMediaPlayer.h"
#include "support/MediaFiles.h"
#include "support/TestFiles.h"
#include "support/XServer.h"

namespace {

using glimmer::MediaNotification;
using glimmer::QtMediaPlayer;
using glimmer::test::MediaKind;
using glimmer::test::MediaRecipe;

// A figure measured on a broken run would mislead: stop with the reason instead.
void Require(bool holds, const std::string& what) {
    if (!holds) {
        std::fprintf(stderr, "glimmer-media-figures: %s\n", what.c_str());
        std::exit(1);
    }
}

// User plus system CPU time of this process so far, in milliseconds.
double ProcessCpuMs() {
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    // Fields after the command name (which may hold spaces) start after the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values(std::istream_iterator<std::string>(fields), {});
    const double ticks = std::stod(values[11]) + std::stod(values[12]);  // utime, stime
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Opens path and waits for the player's answer; true when it opened.
bool OpenAndWait(QtMediaPlayer& player, const std::string& path) {
    std::optional<bool> opened;
    player.Open(path, [&](bool ok, std::optional<QSize>) { opened = ok; });
    Require(QTest::qWaitFor([&] { return opened.has_value(); }, 60'000), "an Open never answered");
    return *opened;
}

// Plays the open file to its notification; returns the wall time from Play in milliseconds.
qint64 PlayToEnd(QtMediaPlayer& player) {
    bool ended = false;
    player.OnNotify = [&](MediaNotification) { ended = true; };
    QElapsedTimer clock;
    clock.start();
    player.Play();
    Require(QTest::qWaitFor([&] { return ended; }, 120'000), "a playback never ended");
    return clock.elapsed();
}

void EndToNotification(const glimmer::test::TempDir& folder) {
    const struct {
        const char* Name;
        MediaKind Kind;
        const char* Extension;
    } formats[] = {{"WAV", MediaKind::Wav, "wav"},      {"MP3", MediaKind::Mp3, "mp3"},
                   {"OGG", MediaKind::Ogg, "ogg"},      {"WMA", MediaKind::Wma, "wma"},
                   {"AVI", MediaKind::AviMpeg4, "avi"}, {"AVI MJPEG", MediaKind::AviMjpeg, "avi"},
                   {"MPG", MediaKind::Mpg, "mpg"},      {"WMV", MediaKind::Wmv, "wmv"}};
    constexpr double seconds = 3.0;
    std::printf("end of file to Successful, %.0f s files, median of 5 (ms):\n", seconds);
    for (const auto& format : formats) {
        const std::string path = folder.File(std::string("end.") + format.Extension);
        glimmer::test::WriteMedia(path, {format.Kind, seconds});
        QtMediaPlayer player;
        std::vector<qint64> late;
        for (int run = 0; run < 5; ++run) {
            Require(OpenAndWait(player, path), "cannot open " + path);
            late.push_back(PlayToEnd(player) - static_cast<qint64>(seconds * 1000));
        }
        std::sort(late.begin(), late.end());
        std::printf("  %-10s %5lld   (min %lld, max %lld)\n", format.Name,
                    static_cast<long long>(late[2]), static_cast<long long>(late.front()),
                    static_cast<long long>(late.back()));
    }
}

void FullHdCpu(const glimmer::test::TempDir& folder) {
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    Require(QTest::qWaitForWindowExposed(&window), "the window does not show");
    const struct {
        const char* Name;
        MediaKind Kind;
        const char* Extension;
    } clips[] = {{"MPEG-4 AVI", MediaKind::AviMpeg4, "avi"}, {"MPEG-1 MPG", MediaKind::Mpg, "mpg"}};
    constexpr double seconds = 10.0;
    std::printf("1920x1080 clip of %.0f s in a 1920x1080 widget (CPU of the process):\n", seconds);
    for (const auto& clip : clips) {
        const std::string path = folder.File(std::string("hd.") + clip.Extension);
        MediaRecipe recipe{clip.Kind, seconds, 1920, 1080};
        recipe.Moving = true;
        glimmer::test::WriteMedia(path, recipe);
        QtMediaPlayer player;
        Require(OpenAndWait(player, path), "cannot open " + path);
        player.SetDisplay(&window, window.rect());
        const double cpuBefore = ProcessCpuMs();
        const qint64 wall = PlayToEnd(player);
        const double cpu = ProcessCpuMs() - cpuBefore;
        std::printf("  %-10s wall %lld ms, CPU %.0f ms = %.0f%% of one core\n", clip.Name,
                    static_cast<long long>(wall), cpu, 100.0 * cpu / static_cast<double>(wall));
    }
}

}  // namespace

int main(int argc, char** argv) {
    glimmer::test::XServer screen(1920, 1080);
    if (screen.Display().empty()) {
        std::fprintf(stderr, "glimmer-media-figures: cannot start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", screen.Display().c_str(), 1);
    QApplication application(argc, argv);
    const glimmer::test::TempDir folder;
    EndToNotification(folder);
    FullHdCpu(folder);
    return 0;
}
