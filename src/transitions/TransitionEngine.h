// The transition engine: animates the change from what a surface shows to a new picture.
//
// StartTransition runs on the GUI thread. It snapshots the surface into OldScreen, copies the
// picture into NewPicture and starts one TTransThread, whose worker thread runs the effect's
// family routine (see Families.h). The worker computes geometry and paces frames; every drawing
// operation is a rectangle copy that it hands to the GUI thread and waits for (PaintFromNew,
// PaintFromOld, PaintFromWork), so surfaces are only ever touched on the GUI thread. After its
// frames the worker paints the whole new picture once more (the final paint) unless the caller
// asked it not to, clears its running flag, frees its buffers and posts its end; the GUI thread
// then joins it and runs the completion notification, which was handed to StartTransition and
// so can never miss a worker that ended early.
//
// Every transition has its own flags and step count. The caller holds them through the
// TransitionHandle that StartTransition returns; only one worker runs at a time, and a start
// while one is running is refused.
//
// The hand-over is one request slot of the worker's own, guarded by a mutex: the worker fills
// it, rings an event counter that the GUI thread's event loop watches and waits on a condition
// variable until the GUI thread has run the request. Nothing is allocated per paint, and the
// ordering stays visible to the thread sanitizer. The GUI thread must keep its event loop
// running while a worker lives.
#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Random.h"
#include "gfx/Bitmap.h"
#include "gfx/PixelBands.h"

class QSocketNotifier;

namespace glimmer {

class TransitionSurface;
class TTransThread;
class TransitionHandle;
struct TransitionOptions;

// The flags of one transition, shared by the GUI thread and its worker; each is written by one
// side and polled by the other.
struct TransitionFlags {
    // Set by StartTransition, cleared by the worker after its last paint.
    std::atomic<bool> TransitionRunning{true};
    // Set by the GUI thread; the running family leaves its frame loop after the current frame.
    std::atomic<bool> TransitionAbort{false};
    // Set by the GUI thread together with TransitionAbort: the final paint is left out.
    std::atomic<bool> SkipFinalPaint{false};
    // GUI thread only: the completion notification has run.
    bool Completed = false;
};

// The caller's hold on one transition. GUI thread only; copies share the transition. A default
// handle stands for no transition: not running, and aborting it does nothing.
class TransitionHandle {
public:
    TransitionHandle() = default;

    // Whether a worker was started: false for effect 0 (copied at once) and for a refused start.
    bool Started() const { return Flags != nullptr; }
    // Whether the start was refused because another transition was running.
    bool Refused() const { return WasRefused; }
    // Whether the worker is still under way; false once it has done its last paint.
    bool Running() const;
    // Whether the completion notification has run.
    bool Completed() const;

    // Stops the animation after the current frame; the final paint still shows the whole new
    // picture.
    void Abort();
    // Stops the animation after the current frame and leaves the final paint out, so that the
    // target stays as the last frame drew it.
    void AbortWithoutFinalPaint();

private:
    friend TransitionHandle StartTransition(TransitionSurface&, const QImage&, int, int, int, bool,
                                            TransitionOptions);
    explicit TransitionHandle(std::shared_ptr<TransitionFlags> flags, bool refused)
        : Flags(std::move(flags)), WasRefused(refused) {}

    std::shared_ptr<TransitionFlags> Flags;
    bool WasRefused = false;
};

// How a transition start seeds the run's one random generator, which also picks the items and
// their places. Every transition start reseeds it, from the clock, as the start of a full-screen
// run does; a fixed seed makes a run repeatable (tests, glimmer-fx --seed). The random effect
// (a number outside the list) and the random-shape families draw from it.
class TransitionSeed {
public:
    static TransitionSeed FromClock() { return TransitionSeed(std::nullopt); }
    static TransitionSeed Fixed(std::uint32_t seed) { return TransitionSeed(seed); }

    void Apply(RandomGenerator& random) const;

private:
    explicit TransitionSeed(std::optional<std::uint32_t> value) : Value(value) {}
    std::optional<std::uint32_t> Value;
};

// What a worker did, handed to the completion notification.
struct TransitionReport {
    int EffectNumber = 0;  // the effect that ran, after a random replacement
    int Frames = 0;        // frame-loop iterations that reached their painting
    int Paints = 0;        // paint hand-overs before the final paint
    bool FinalPaint = false;
    bool Failed = false;  // the family ended on an error; the animation stopped silently
};

struct TransitionOptions {
    // The seed is stated by every caller, since the generator is shared with the rest of the run.
    explicit TransitionOptions(TransitionSeed seed) : Seed(seed) {}

    TransitionSeed Seed;
    // Runs once on the GUI thread after the worker's clean-up; never for effect 0 or a refused
    // start.
    std::function<void(const TransitionReport&)> OnComplete;
};

// GUI thread. Starts one transition of target to picture, seeded as options say; the caller may
// change or free picture as soon as this returns. target must stay alive until the completion
// notification, or be destroyed (which detaches it). With wait, returns only after the
// completion notification, and processes events meanwhile. Effect 0 copies the picture at once
// and starts no worker. While another transition is running nothing is painted and the returned
// handle is Refused: two workers would paint over each other.
TransitionHandle StartTransition(TransitionSurface& target, const QImage& picture, int effect,
                                 int frameDelay, int steps, bool wait, TransitionOptions options);

// The step count for a speed setting and the window's width. Speeds outside 1..10 are limited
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
    int TransitionSteps = 0;  // S of the families; fixed before the worker starts
    QImage NewPicture;
    QImage OldScreen;
    QImage WorkBuffer;  // pixels not initialised; families that use it fill it first
    int FrameDelay = 0;
    int Width = 0;
    int Height = 0;
    Rect SourceRect;
    Rect DestRect;
    // The worker's pool for the pixel work of a frame (mixing, scaling, copying into WorkBuffer):
    // the frame's rows split over the cores. Owned by this transition and stopped with it.
    PixelBands Bands;

    // Worker thread: copy SourceRect of one buffer onto DestRect of the target, on the GUI thread,
    // and return once it is done.
    void PaintFromNew();
    void PaintFromOld();
    void PaintFromWork();

    // Worker thread: the frame pacing loop. Runs frame until it reports no steps left or the
    // transition is aborted; frames start FrameDelay ms apart, or at once after a frame that
    // took longer than that.
    void RunFrames(const std::function<FrameOutcome()>& frame);

    // Whether the frame loop should stop early: abort requested or the target went away.
    bool Aborted() const;

    ~TTransThread() override;

private:
    friend TransitionHandle StartTransition(TransitionSurface&, const QImage&, int, int, int, bool,
                                            TransitionOptions);
    friend void DetachSurface(TransitionSurface* surface);
    friend class EngineCourier;

    enum class JobKind { Paint, FrameComplete };
    struct Job {
        JobKind Kind = JobKind::Paint;
        const QImage* Source = nullptr;
        Rect SourceRect;
        Rect DestRect;
        bool FinalPaint = false;
    };

    TTransThread(int effect, TransitionSurface& target, const QImage& picture, int frameDelay,
                 int steps, std::function<void(const TransitionReport&)> onComplete);
    void Start();
    void Execute();
    void Paint(const QImage& source);
    bool OpenBell();
    void HandOver(const Job& job);
    void AnswerBell();
    void RunJob(const Job& job);
    void Finish();

    // GUI thread only.
    TransitionSurface* Target;
    std::function<void(const TransitionReport&)> OnComplete;

    std::shared_ptr<TransitionFlags> Flags = std::make_shared<TransitionFlags>();
    std::atomic<bool> TargetGone{false};
    std::atomic<bool> Ended{false};
    TransitionReport Report;
    std::thread Worker;

    // The hand-over: the worker writes Pending and rings Bell (an event counter, written with no
    // allocation); the GUI thread's notifier on it runs the job and answers.
    std::mutex Mailbox;
    std::condition_variable Answered;
    Job Pending;
    bool JobPosted = false;
    bool JobDone = false;
    bool JobFailed = false;
    int Bell = -1;
    QSocketNotifier* BellNotifier = nullptr;  // GUI thread; a child of this object
};

}  // namespace glimmer
