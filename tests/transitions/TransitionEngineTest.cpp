// The engine's life cycle: the direct copy, random replacement, aborts, the caller's picture,
// the completion notification, a surface that goes away, and the speed table.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <vector>

#include "TransitionRun.h"
#include "transitions/EffectRegistry.h"
#include "transitions/MemorySurface.h"
#include "transitions/Regions.h"

namespace glimmer::test {
namespace {

// Options for the tests: a fixed seed, and a completion that counts and keeps its report.
TransitionOptions Counted(int& completions, TransitionReport* report = nullptr) {
    TransitionOptions options(TransitionSeed::Fixed(1));
    options.OnComplete = [&completions, report](const TransitionReport& r) {
        ++completions;
        if (report) {
            *report = r;
        }
    };
    return options;
}

// Processes events until the surface has completed a frame.
void WaitForAFrame(int& frames) {
    while (frames == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

TEST(TransitionEngine, EffectZeroCopiesAtOnceWithoutAWorker) {
    MemorySurface surface(TracePicture(16, 12, 1));
    const QImage to = TracePicture(16, 12, 2);
    int completions = 0;
    const TransitionHandle handle =
        StartTransition(surface, to, 0, 9, 8, false, Counted(completions));
    EXPECT_FALSE(handle.Started());
    EXPECT_FALSE(handle.Refused());
    EXPECT_EQ(surface.Picture(), to);
    EXPECT_FALSE(handle.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(handle.Completed());
}

// One worker at a time: a start while one runs paints nothing and never completes, whatever the
// effect; once the running one has ended, a start goes ahead.
TEST(TransitionEngine, ASecondStartWhileOneRunsIsRefused) {
    MemorySurface first(TracePicture(16, 12, 1));
    int frames = 0;
    first.OnFrameComplete = [&](bool) { ++frames; };
    int firstCompletions = 0;
    TransitionHandle running = StartTransition(first, TracePicture(16, 12, 2), 23, 5, 200, false,
                                               Counted(firstCompletions));
    ASSERT_TRUE(running.Started());
    WaitForAFrame(frames);

    const QImage secondStart = TracePicture(16, 12, 3);
    MemorySurface second(secondStart);
    int refusedCompletions = 0;
    for (const int effect : {0, 5, 23, 200}) {
        SCOPED_TRACE(effect);
        const TransitionHandle refused = StartTransition(second, TracePicture(16, 12, 4), effect, 0,
                                                         4, false, Counted(refusedCompletions));
        EXPECT_TRUE(refused.Refused());
        EXPECT_FALSE(refused.Started());
        EXPECT_FALSE(refused.Running());
    }
    EXPECT_TRUE(running.Running());

    running.Abort();
    WaitForTransitionEnd();
    QCoreApplication::processEvents();
    EXPECT_EQ(firstCompletions, 1);
    EXPECT_EQ(refusedCompletions, 0);
    EXPECT_EQ(second.Picture(), secondStart);

    const QImage to = TracePicture(16, 12, 5);
    const TransitionHandle after =
        StartTransition(second, to, 5, 0, 4, true, Counted(refusedCompletions));
    EXPECT_TRUE(after.Started());
    EXPECT_FALSE(after.Refused());
    EXPECT_EQ(refusedCompletions, 1);
    EXPECT_EQ(second.Picture(), to);
}

// The flags belong to one transition: aborting one that has ended, even without its final
// paint, leaves the next one alone.
TEST(TransitionEngine, AnAbortStaysWithItsOwnTransition) {
    MemorySurface surface(TracePicture(16, 12, 1));
    int frames = 0;
    surface.OnFrameComplete = [&](bool finalPaint) {
        if (!finalPaint) {
            ++frames;
        }
    };
    int completions = 0;
    TransitionReport report;
    TransitionHandle earlier = StartTransition(surface, TracePicture(16, 12, 2), 23, 5, 200, false,
                                               Counted(completions, &report));
    WaitForAFrame(frames);
    earlier.AbortWithoutFinalPaint();
    WaitForTransitionEnd();
    ASSERT_EQ(completions, 1);
    EXPECT_FALSE(report.FinalPaint);
    EXPECT_LT(report.Frames, 200);

    // "Slide From Left" over 8 frames, while the ended transition is aborted again mid-way.
    frames = 0;
    surface.OnFrameComplete = [&](bool finalPaint) {
        if (!finalPaint && ++frames == 2) {
            earlier.AbortWithoutFinalPaint();
        }
    };
    const QImage to = TracePicture(16, 12, 3);
    const TransitionHandle next =
        StartTransition(surface, to, 5, 0, 8, true, Counted(completions, &report));
    ASSERT_EQ(completions, 2);
    EXPECT_TRUE(next.Completed());
    EXPECT_EQ(report.Frames, 8);
    EXPECT_TRUE(report.FinalPaint);
    EXPECT_EQ(surface.Picture(), to);
}

TEST(TransitionEngine, NumbersOutsideTheListRunARandomEffect) {
    const QImage from = TracePicture(16, 12, 1);
    const QImage to = TracePicture(16, 12, 2);
    for (const int effect : {117, 255, -1}) {
        SCOPED_TRACE(effect);
        const TransitionRun run = RunTransition(from, to, {.Effect = effect, .Steps = 4});
        ASSERT_EQ(run.Completions, 1);
        EXPECT_GE(run.Report.EffectNumber, 1);
        EXPECT_LE(run.Report.EffectNumber, LastEffect);
        EXPECT_EQ(run.Final, to);
    }
}

TEST(TransitionEngine, AbortEndsOnTheNewPictureUnlessTheFinalPaintIsSkipped) {
    const QImage from = TracePicture(40, 10, 1);
    const QImage to = TracePicture(40, 10, 2);

    // "Slide From Left", 8 steps of 5 pixels, aborted after frame 2.
    const TransitionRun aborted =
        RunTransition(from, to, {.Effect = 5, .Steps = 8, .KeepFrames = {2}, .AbortAfter = 2});
    ASSERT_EQ(aborted.Completions, 1);
    EXPECT_EQ(aborted.Report.Frames, 2);
    EXPECT_TRUE(aborted.Report.FinalPaint);
    EXPECT_EQ(aborted.Final, to);

    const TransitionRun skipped = RunTransition(
        from, to,
        {.Effect = 5, .Steps = 8, .KeepFrames = {2}, .AbortAfter = 2, .SkipFinalPaintToo = true});
    ASSERT_EQ(skipped.Completions, 1);
    EXPECT_EQ(skipped.Report.Frames, 2);
    EXPECT_FALSE(skipped.Report.FinalPaint);
    // The surface stays as frame 2 drew it: ten columns of the new picture, then the old one.
    EXPECT_EQ(skipped.Final, skipped.Frames.at(2));
    EXPECT_TRUE(SameColumn(skipped.Final, 9, to, 39));
    EXPECT_TRUE(SameColumn(skipped.Final, 10, from, 10));
}

TEST(TransitionEngine, TheCallerMayFreeItsPictureAtOnce) {
    const QImage original = TracePicture(24, 16, 2);
    auto pixels = std::make_unique<std::vector<uchar>>(
        original.constBits(), original.constBits() + original.sizeInBytes());
    // A picture over memory the caller owns, freed as soon as StartTransition returns.
    const QImage borrowed(pixels->data(), 24, 16, original.bytesPerLine(), QImage::Format_RGB32);

    MemorySurface surface(TracePicture(24, 16, 1));
    int completions = 0;
    ASSERT_TRUE(StartTransition(surface, borrowed, 5, 1, 6, false, Counted(completions)).Started());
    std::fill(pixels->begin(), pixels->end(), uchar(0x55));
    pixels.reset();
    WaitForTransitionEnd();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(surface.Picture(), original);
}

TEST(TransitionEngine, CompletionRunsOnceOnTheGuiThreadAfterTheCleanUp) {
    MemorySurface surface(TracePicture(16, 12, 1));
    std::vector<bool> seen;
    TransitionHandle handle;
    TransitionOptions options(TransitionSeed::Fixed(1));
    options.OnComplete = [&](const TransitionReport&) {
        seen.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        seen.push_back(!handle.Running());
    };
    handle = StartTransition(surface, TracePicture(16, 12, 2), 23, 0, 4, false, std::move(options));
    ASSERT_TRUE(handle.Started());
    EXPECT_FALSE(handle.Completed());
    WaitForTransitionEnd();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_TRUE(handle.Completed());
    EXPECT_FALSE(handle.Running());
    // Aborting an ended transition changes nothing and notifies nobody.
    handle.Abort();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2U);
}

TEST(TransitionEngine, WaitReturnsAfterTheCompletion) {
    MemorySurface surface(TracePicture(16, 12, 1));
    const QImage to = TracePicture(16, 12, 2);
    int completions = 0;
    ASSERT_TRUE(StartTransition(surface, to, 9, 0, 4, true, Counted(completions)).Started());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(surface.Picture(), to);
}

TEST(TransitionEngine, ASurfaceThatGoesAwayStopsTheTransition) {
    auto surface = std::make_unique<MemorySurface>(TracePicture(16, 12, 1));
    int frames = 0;
    surface->OnFrameComplete = [&](bool) { ++frames; };
    TransitionReport report;
    int completions = 0;
    // A long transition (200 frames of 5 ms) whose surface is destroyed after its first frame.
    ASSERT_TRUE(StartTransition(*surface, TracePicture(16, 12, 2), 23, 5, 200, false,
                                Counted(completions, &report))
                    .Started());
    WaitForAFrame(frames);
    surface.reset();
    WaitForTransitionEnd();
    EXPECT_EQ(completions, 1);
    EXPECT_LT(report.Frames, 200);
    EXPECT_FALSE(report.FinalPaint);
}

TEST(TransitionEngine, StepsFollowTheSpeedAndTheWindowWidth) {
    struct Case {
        int Speed, Width, Steps;
    };
    const Case cases[] = {
        {1, 800, 800},  {4, 800, 200},   {10, 800, 4},    {1, 1024, 1024}, {3, 1024, 400},
        {10, 1024, 4},  {4, 1280, 320},  {10, 1280, 128}, {4, 1920, 480},  {0, 1280, 1280},
        {-3, 800, 800}, {11, 1280, 128}, {99, 1024, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepsForSpeed(c.Speed, c.Width), c.Steps) << c.Speed << " " << c.Width;
    }
}

TEST(CopyPixels, ClipsRectanglesThatReachOutside) {
    QImage dest = TracePicture(8, 6, 1);
    const QImage source = TracePicture(8, 6, 2);
    // Partly outside on every side: only the overlap is copied.
    CopyPixels(dest, {-2, -1, 4, 3}, source, {4, 3, 10, 7});
    EXPECT_EQ(dest.pixel(0, 0), source.pixel(6, 4));
    EXPECT_EQ(dest.pixel(1, 1), source.pixel(7, 5));
    EXPECT_EQ(dest.pixel(2, 0), TracePicture(8, 6, 1).pixel(2, 0));
    // Wholly outside: nothing changes.
    const QImage before = dest.copy();
    CopyPixels(dest, {20, 20, 30, 30}, source, {0, 0, 10, 10});
    EXPECT_EQ(dest, before);
    // A stretched copy doubles each source pixel.
    CopyPixels(dest, {0, 0, 4, 2}, source, {2, 2, 4, 3});
    EXPECT_EQ(dest.pixel(0, 0), source.pixel(2, 2));
    EXPECT_EQ(dest.pixel(1, 1), source.pixel(2, 2));
    EXPECT_EQ(dest.pixel(3, 0), source.pixel(3, 2));
}

TEST(Regions, TrianglesAndTheirUnion) {
    QRegion region = TriangleRegion(0, 0, 10, 0, 0, 10);
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_FALSE(region.contains(QPoint(8, 8)));
    AddRegion(region, TriangleRegion(10, 0, 10, 10, 0, 10));
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_TRUE(region.contains(QPoint(8, 8)));
    EXPECT_FALSE(region.contains(QPoint(11, 5)));
}

TEST(Regions, RoundedBoxesAndEllipses) {
    const QRect clip(0, 0, 100, 100);
    // A corner ellipse larger than the box is reduced to the box: the inscribed ellipse.
    const QRegion ellipse = EllipseRegion(10, 20, 30, 30, clip);
    EXPECT_EQ(RoundRectRegion(10, 20, 30, 30, 500, 500, clip), ellipse);
    EXPECT_EQ(ellipse.boundingRect(), QRect(10, 20, 20, 10));
    EXPECT_TRUE(ellipse.contains(QPoint(19, 24)));
    EXPECT_FALSE(ellipse.contains(QPoint(10, 20)));
    EXPECT_FALSE(ellipse.contains(QPoint(29, 29)));
    // Edges given the other way round give the same shape.
    EXPECT_EQ(EllipseRegion(30, 30, 10, 20, clip), ellipse);
    // No corner: the plain box; small corners round only the corners.
    EXPECT_EQ(RoundRectRegion(10, 20, 30, 30, 0, 0, clip), QRegion(10, 20, 20, 10));
    const QRegion rounded = RoundRectRegion(10, 20, 30, 30, 6, 6, clip);
    EXPECT_FALSE(rounded.contains(QPoint(10, 20)));
    EXPECT_TRUE(rounded.contains(QPoint(13, 20)));
    EXPECT_TRUE(rounded.contains(QPoint(10, 25)));
    // Only the part within the clip is built.
    EXPECT_EQ(EllipseRegion(-100, -50, 100, 50, clip).boundingRect(), QRect(0, 0, 100, 50));
    // The picture minus a hole.
    const QRegion hole = QRegion(clip).xored(ellipse);
    EXPECT_TRUE(hole.contains(QPoint(10, 20)));
    EXPECT_FALSE(hole.contains(QPoint(19, 24)));
}

TEST(BlendPixels, MixesEveryByteRoundedToNearest) {
    // Widths that use the eight-, four- and one-pixel paths.
    for (const int width : {1, 7, 13, 33}) {
        QImage base(width, 3, QImage::Format_RGB32);
        QImage top(width, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                base.setPixel(x, y, qRgb(x * 7 % 256, y * 90, 255 - x));
                top.setPixel(x, y, qRgb(255 - x * 5, 200, x * 11 % 256));
            }
        }
        for (const int weight : {0, 1, 128, 254, 255}) {
            SCOPED_TRACE(testing::Message() << width << " " << weight);
            auto mix = [&](int t, int b) { return (t * weight + b * (255 - weight) + 127) / 255; };
            QImage mixed(width, 3, QImage::Format_RGB32);
            BlendPixels(mixed, &base, top, weight);
            QImage overBlack(width, 3, QImage::Format_RGB32);
            BlendPixels(overBlack, nullptr, top, weight);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    const QRgb t = top.pixel(x, y);
                    const QRgb b = base.pixel(x, y);
                    ASSERT_EQ(mixed.pixel(x, y),
                              qRgb(mix(qRed(t), qRed(b)), mix(qGreen(t), qGreen(b)),
                                   mix(qBlue(t), qBlue(b))));
                    ASSERT_EQ(overBlack.pixel(x, y),
                              qRgb(mix(qRed(t), 0), mix(qGreen(t), 0), mix(qBlue(t), 0)));
                }
            }
        }
    }
}

}  // namespace
}  // namespace glimmer::test
