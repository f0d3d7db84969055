// Figures of the slideshow's transitions as they run on screen, for measuring: when the
// environment variable GLIMMER_TRANSITION_LOG names a file, every transition appends one JSON
// line to it with its start time, effect, frames, elapsed time, frame budget and the process's
// CPU time, and the end of a video item appends its time. Times ("t_ms") are milliseconds of the
// monotonic clock, comparable between lines.
#pragma once

#include <chrono>

#include "transitions/TransitionEngine.h"

namespace glimmer {

// Appends {"event": event, "t_ms": now} when a log is asked for.
void LogRunEvent(const char* event);

class TransitionMeasurement {
public:
    // Taken right before the transition starts; costs nothing when no log is asked for.
    static TransitionMeasurement Begin(int steps);

    // Called from the completion notification.
    void End(const TransitionReport& report) const;

private:
    bool Enabled = false;
    int Steps = 0;
    std::chrono::steady_clock::time_point Started;
    double CpuStarted = 0;
};

}  // namespace glimmer
