/*
 * Test helpers that run one transition on a memory surface and inspect the result: a traceable
 * pattern picture, a driver, and row and column comparisons. RunTransition sets the surface's
 * per-frame callback to count frames, copy the requested ones and abort at a chosen frame. It then
 * starts the transition with a fixed seed, waits for it to end, and flushes queued events before
 * taking the final picture.
 */
#include "TransitionRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

#include "transitions/MemorySurface.h"

namespace glimmer::test {

QImage TracePicture(int width, int height, int tag) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red holds the low 8 bits of x, green's low nibble bits 8–11 of x and its high nibble
            // the low 4 bits of y, and blue the tag. For example, x=300 (0x12C), y=5 gives red
            // 0x2C and green 0x51. Rows 16 apart share colours.
            picture.setPixel(x, y, qRgb(x & 0xFF, ((x >> 8) & 0x0F) | ((y & 0x0F) << 4), tag));
        }
    }
    return picture;
}

TransitionRun RunTransition(const QImage& from, const QImage& to, const RunSettings& settings) {
    TransitionRun run;
    MemorySurface surface(from);
    TransitionHandle transition;
    int frame = 0;
    surface.OnFrameComplete = [&](bool finalPaint) {
        // The final paint is not counted, so frames are numbered from 1 and only count real
        // frames.
        if (finalPaint) {
            return;
        }
        ++frame;
        if (std::find(settings.KeepFrames.begin(), settings.KeepFrames.end(), frame) !=
            settings.KeepFrames.end()) {
            // copy() takes the pixels as they are after this frame.
            run.Frames[frame] = surface.Picture().copy();
        }
        // With the default AbortAfter of 0 this never matches, because frame is at least 1 here.
        if (frame == settings.AbortAfter) {
            if (settings.SkipFinalPaintToo) {
                transition.AbortWithoutFinalPaint();
            } else {
                transition.Abort();
            }
        }
    };
    // A fixed seed makes random effects repeat from run to run.
    TransitionOptions options(TransitionSeed::Fixed(1234));
    options.OnComplete = [&](const TransitionReport& report) {
        run.Report = report;
        // Counting completions lets a test check that the notification arrives once.
        ++run.Completions;
    };
    transition = StartTransition(surface, to, settings.Effect, settings.FrameDelay, settings.Steps,
                                 false, std::move(options));
    run.Started = transition.Started();
    WaitForTransitionEnd();
    // Anything still queued (a second notification would be a fault) is delivered now.
    QCoreApplication::processEvents();
    run.Final = surface.Picture().copy();
    return run;
}

bool SameColumn(const QImage& a, int ax, const QImage& b, int bx) {
    // Differing heights compare unequal; the column indices themselves are not checked.
    if (a.height() != b.height()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        if (a.pixel(ax, y) != b.pixel(bx, y)) {
            return false;
        }
    }
    return true;
}

bool SameRow(const QImage& a, int ay, const QImage& b, int by) {
    if (a.width() != b.width()) {
        return false;
    }
    for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, ay) != b.pixel(x, by)) {
            return false;
        }
    }
    return true;
}

}  // namespace glimmer::test
