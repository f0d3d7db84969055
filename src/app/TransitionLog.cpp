/*
 * Appends JSON lines to the file named by GLIMMER_TRANSITION_LOG: one per run event and one per
 * measured transition. Without the variable every call returns at once, and Begin gives a disabled
 * measurement whose End writes nothing.
 */
#include "app/TransitionLog.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/FrameDelay.h"

namespace glimmer {

namespace {

const char* LogPath() {
    // The variable is read once, on first use; later changes to the environment have no effect.
    static const char* path = std::getenv("GLIMMER_TRANSITION_LOG");
    return path;
}

double ProcessCpuMs() {
    rusage usage{};
    // CPU time is the process's user plus system time, so work on other threads counts too.
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double MonotonicMs(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

}  // namespace

void LogRunEvent(const char* event) {
    if (LogPath() == nullptr) {
        return;
    }
    // The file is opened and closed for each line, so every line is flushed; a file that cannot be
    // opened drops the line.
    std::FILE* log = std::fopen(LogPath(), "a");
    if (log == nullptr) {
        return;
    }
    std::fprintf(log, "{\"event\": \"%s\", \"t_ms\": %.1f}\n", event,
                 MonotonicMs(std::chrono::steady_clock::now()));
    std::fclose(log);
}

TransitionMeasurement TransitionMeasurement::Begin(int steps) {
    TransitionMeasurement measurement;
    if (LogPath() == nullptr) {
        return measurement;
    }
    measurement.Enabled = true;
    measurement.Steps = steps;
    measurement.Started = std::chrono::steady_clock::now();
    measurement.CpuStarted = ProcessCpuMs();
    return measurement;
}

void TransitionMeasurement::End(const TransitionReport& report) const {
    if (!Enabled) {
        return;
    }
    // Elapsed time is wall-clock time from Begin to this call.
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started)
            .count();
    const double cpu = ProcessCpuMs() - CpuStarted;
    std::FILE* log = std::fopen(LogPath(), "a");
    if (log == nullptr) {
        return;
    }
    std::fprintf(log,
                 "{\"t_ms\": %.1f, \"effect\": %d, \"steps\": %d, \"frames\": %d, \"paints\": %d, "
                 "\"elapsed_ms\": %.1f, \"budget_ms\": %.1f, \"cpu_ms\": %.1f}\n",
                 MonotonicMs(Started), report.EffectNumber, Steps, report.Frames, report.Paints,
                 elapsed, report.Frames * double{SlideshowFrameDelayMs}, cpu);
    std::fclose(log);
}

}  // namespace glimmer
