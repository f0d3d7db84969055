// The transition engine: animates the change from what a surface shows to a new picture.
//
// StartTransition runs on the GUI thread. It snapshots the surface into OldScreen, copies the
// picture into NewPicture and starts one TTransThread, whose worker thread runs the effect's
// family routine (see EffectRegistry.h). The worker computes geometry and paces frames; every
// drawing operation is a rectangle copy that it hands to the GUI thread and waits for
// (PaintFromNew, PaintFromOld, PaintFromWork), so surfaces are only ever touched on the GUI
// thread. After its frames the worker paints the whole new picture once more (the final paint)
// unless SkipFinalPaint is set, clears the flags, frees its buffers and posts its end; the GUI
// thread then joins it and runs the completion notification, which was handed to
// StartTransition and so can never miss a worker that ended early.
//
// The hand-over is a posted event answered through a mutex and condition variable of the
// worker's own, which is a blocking queued call like Qt's, with the ordering visible to the
// thread sanitizer. The GUI thread must keep its event loop running while a worker lives.
#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "transitions/Blit.h"

namespace glimmer {

class TransitionSurface;
class TTransThread;

// Highest effect number; 0 is the direct copy.
constexpr int LastEffect = 116;

// Shared by the GUI thread and the worker, each written by one side and polled by the other.
extern std::atomic<bool> TransitionRunning;
// Set by the GUI thread; the running family leaves its frame loop after the current frame.
extern std::atomic<bool> TransitionAbort;
// Set by the GUI thread when the program finishes during a transition; the engine never clears
// it.
extern std::atomic<bool> SkipFinalPaint;
// The living worker, null once it has cleaned up.
extern std::atomic<TTransThread*> CurrentTransition;
// S of the families; written by StartTransition before the worker exists.
extern std::atomic<int> TransitionSteps;

// What a worker did, handed to the completion notification.
struct TransitionReport {
    int EffectNumber = 0;  // the effect that ran, after a random replacement
    int Frames = 0;        // frame-loop iterations that reached their painting
    int Paints = 0;        // paint hand-overs before the final paint
    bool FinalPaint = false;
    bool Failed = false;  // the family ended on an error; the animation stopped silently
};

struct TransitionOptions {
    // Runs once on the GUI thread after the worker's clean-up; never for effect 0.
    std::function<void(const TransitionReport&)> OnComplete;
    // Replaces the clock seed of the run's generator (tests, glimmer-fx --seed).
    std::optional<std::uint32_t> Seed;
};

// GUI thread. Starts one transition of target to picture; the caller may change or free picture
// as soon as this returns. target must stay alive until the completion notification, or be
// destroyed (which detaches it). With wait, returns only after the completion notification, and
// processes events meanwhile. Returns whether a worker was started (false for effect 0, which
// copies the picture at once).
bool StartTransition(TransitionSurface& target, const QImage& picture, int effect, int frameDelay,
                     int steps, bool wait = false, TransitionOptions options = {});

// TransitionSteps for a speed setting and the window's width. Speeds outside 1..10 are limited
// to 1..10, since the table is defined there only and speed 0 would divide by zero.
int StepsForSpeed(int speed, int width);

// GUI thread: processes events until every worker has ended and been notified about.
void WaitForTransitionEnd();

// GUI thread, from a surface's destructor: stops painting on surface.
void DetachSurface(TransitionSurface* surface);

// One frame of a family: whether any piece has steps left, and whether the frame painted (a
// frame that never reached its painting is not counted and not announced to the surface).
struct FrameOutcome {
    bool StepsLeft = false;
    bool ReachedPainting = true;
};

class TTransThread final : public QObject {
public:
    // Fields read and written by the family routines on the worker thread.
    int EffectNumber = 0;
    QImage NewPicture;
    QImage OldScreen;
    QImage WorkBuffer;  // pixels not initialised; families that use it fill it first
    int FrameDelay = 0;
    int Width = 0;
    int Height = 0;
    PixelRect SourceRect;
    PixelRect DestRect;

    // Worker thread: copy SourceRect of one buffer onto DestRect of the target, on the GUI thread,
    // and return once it is done.
    void PaintFromNew();
    void PaintFromOld();
    void PaintFromWork();

    // Worker thread: the frame pacing loop. Runs frame until it reports no steps left or
    // TransitionAbort is set; frames start FrameDelay ms apart, or at once after a frame that
    // took longer than that.
    void RunFrames(const std::function<FrameOutcome()>& frame);

    // Whether the frame loop should stop early: abort requested or the target went away.
    bool Aborted() const;

    ~TTransThread() override;

protected:
    bool event(QEvent* event) override;

private:
    friend bool StartTransition(TransitionSurface&, const QImage&, int, int, int, bool,
                                TransitionOptions);
    friend void DetachSurface(TransitionSurface* surface);
    friend class EngineCourier;

    enum class JobKind { Paint, FrameComplete };
    struct Job {
        JobKind Kind = JobKind::Paint;
        const QImage* Source = nullptr;
        PixelRect SourceRect;
        PixelRect DestRect;
        bool FinalPaint = false;
    };

    TTransThread(int effect, TransitionSurface& target, const QImage& picture, int frameDelay,
                 std::function<void(const TransitionReport&)> onComplete);
    void Start();
    void Execute();
    void Paint(const QImage& source);
    void HandOver(const Job& job);
    void RunJob(const Job& job);
    void Finish();

    // GUI thread only.
    TransitionSurface* Target;
    std::function<void(const TransitionReport&)> OnComplete;

    std::atomic<bool> TargetGone{false};
    std::atomic<bool> Ended{false};
    TransitionReport Report;
    std::thread Worker;

    std::mutex Mailbox;
    std::condition_variable Answered;
    Job Pending;
    bool JobDone = false;
    bool JobFailed = false;
};

}  // namespace glimmer
