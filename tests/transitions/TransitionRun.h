// Runs one transition the way the runtime does and records what the surface showed after each
// frame that a test asks about.
#pragma once

#include <QImage>
#include <functional>
#include <map>

#include "transitions/TransitionEngine.h"

namespace glimmer::test {

// A w x h picture whose pixels name their column, row and picture (tag), so that any copied
// pixel can be traced back.
QImage TracePicture(int width, int height, int tag);

struct TransitionRun {
    TransitionReport Report;
    int Completions = 0;
    bool Started = false;
    std::map<int, QImage> Frames;  // frame number -> surface after it, for the frames asked for
    QImage Final;                  // the surface after the completion notification
};

struct RunSettings {
    int Effect = 1;
    int Steps = 8;
    int FrameDelay = 0;
    std::vector<int> KeepFrames{};   // frames to record
    int AbortAfter = 0;              // abort the transition after this frame
    bool SkipFinalPaintToo = false;  // and leave its final paint out
};

// Starts the transition from `from` to `to` on a memory surface, processes events until the
// completion notification has run and all workers have ended, and returns what happened.
TransitionRun RunTransition(const QImage& from, const QImage& to, const RunSettings& settings);

// Whether column ax of a equals column bx of b.
bool SameColumn(const QImage& a, int ax, const QImage& b, int bx);

// Whether row ay of a equals row by of b.
bool SameRow(const QImage& a, int ay, const QImage& b, int by);

}  // namespace glimmer::test
