#include "transitions/TransitionEngine.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/Random.h"
#include "transitions/EffectRegistry.h"
#include "transitions/TransitionSurface.h"

namespace glimmer {

namespace {

QEvent::Type WorkerEndedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Held by a worker while it posts its end and by the courier while it reads the event.
std::mutex EndedLock;

// GUI thread only: workers from construction until their completion notification has run.
std::vector<TTransThread*>& LiveWorkers() {
    static std::vector<TTransThread*> workers;
    return workers;
}

// The buffers of the last worker, kept for the next one. Touching a fresh frame-sized buffer for
// the first time costs more than several frames, and transitions follow one another at the same
// size, so each worker takes its buffers from here when they fit. Filled by a worker's clean-up,
// emptied by the next worker's constructor on the GUI thread.
std::mutex SpareLock;

std::vector<QImage>& SpareFrames() {
    static std::vector<QImage> frames;
    return frames;
}

// A buffer of the size and format, its pixels not initialised.
QImage TakeFrame(int width, int height, QImage::Format format) {
    {
        std::lock_guard lock(SpareLock);
        auto& spare = SpareFrames();
        for (auto it = spare.begin(); it != spare.end(); ++it) {
            if (it->width() == width && it->height() == height && it->format() == format) {
                QImage frame = std::move(*it);
                spare.erase(it);
                return frame;
            }
        }
    }
    return NewFrame(width, height, format);
}

// Keeps the frames for the next worker, in place of whatever an earlier one left.
void KeepFrames(std::initializer_list<QImage*> frames) {
    std::lock_guard lock(SpareLock);
    auto& spare = SpareFrames();
    spare.clear();
    for (QImage* frame : frames) {
        if (!frame->isNull()) {
            spare.push_back(std::move(*frame));
        }
        *frame = QImage();
    }
}

}  // namespace

// Receives the workers' end on the GUI thread. It outlives every worker, so it can join and
// delete one outside that worker's own event handler. The event carries no data: the courier
// looks for workers whose Ended flag is set, which orders the worker's last writes before the
// join for the thread sanitizer as well.
class EngineCourier final : public QObject {
public:
    bool event(QEvent* event) override;
};

static EngineCourier& Courier() {
    // Deliberately never destroyed: it must outlive any worker, and QObjects must not be
    // destroyed after the application object.
    static auto* courier = new EngineCourier;
    return *courier;
}

TransitionSurface::~TransitionSurface() {
    DetachSurface(this);
}

void DetachSurface(TransitionSurface* surface) {
    for (TTransThread* worker : LiveWorkers()) {
        if (worker->Target == surface) {
            worker->Target = nullptr;
            worker->TargetGone = true;
        }
    }
}

TTransThread::TTransThread(int effect, TransitionSurface& target, const QImage& picture,
                           int frameDelay, int steps,
                           std::function<void(const TransitionReport&)> onComplete)
    : EffectNumber(effect),
      TransitionSteps(steps),
      FrameDelay(frameDelay),
      Target(&target),
      OnComplete(std::move(onComplete)) {
    const QImage::Format format = target.PixelFormat();
    if (picture.format() == format) {
        NewPicture = TakeFrame(picture.width(), picture.height(), format);
        const Rect whole{0, 0, picture.width(), picture.height()};
        CopyPixels(NewPicture, whole, picture, whole);
    } else {
        NewPicture = DetachedCopy(picture, format);
    }
    Width = NewPicture.width();
    Height = NewPicture.height();
    OldScreen = TakeFrame(Width, Height, format);
    if (!OldScreen.isNull()) {
        // Whatever lies beyond a smaller surface reads as black.
        OldScreen.fill(Qt::black);
        target.ReadInto(OldScreen);
    }
    WorkBuffer = TakeFrame(Width, Height, format);
}

TTransThread::~TTransThread() {
    if (Bell >= 0) {
        ::close(Bell);
    }
}

// GUI thread: the counter the worker rings for every hand-over, watched by the event loop.
bool TTransThread::OpenBell() {
    Bell = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (Bell < 0) {
        return false;
    }
    BellNotifier = new QSocketNotifier(Bell, QSocketNotifier::Read, this);
    QObject::connect(BellNotifier, &QSocketNotifier::activated, this, [this] { AnswerBell(); });
    return true;
}

void TTransThread::Start() {
    if (!OpenBell()) {
        Report.Failed = true;
        Finish();
        return;
    }
    try {
        Worker = std::thread([this] {
            Execute();
            Finish();
        });
    } catch (...) {
        Report.Failed = true;
        Finish();
    }
}

void TTransThread::Execute() {
    try {
        if (EffectNumber < 0 || EffectNumber > LastEffect) {
            EffectNumber = 1 + Random(LastEffect);
        }
        Report.EffectNumber = EffectNumber;
        SourceRect = DestRect = Rect{};
        if (NewPicture.isNull() || OldScreen.isNull() || WorkBuffer.isNull()) {
            throw std::runtime_error("no picture buffers");
        }
        const EffectInfo* info = FindEffect(EffectNumber);
        const FamilyRoutine routine = info ? RoutineFor(info->Family) : nullptr;
        // With no steps there is nothing to animate; the final paint still shows the picture.
        if (routine && TransitionSteps >= 1) {
            routine(*this, info->Kind);
        }
        if (!Flags->SkipFinalPaint.load() && !TargetGone.load()) {
            SourceRect = DestRect = Rect{0, 0, Width, Height};
            HandOver({JobKind::Paint, &NewPicture, SourceRect, DestRect, true});
            HandOver({JobKind::FrameComplete, nullptr, {}, {}, true});
            Report.FinalPaint = true;
        }
    } catch (...) {
        Report.Failed = true;
    }
}

void TTransThread::Finish() {
    KeepFrames({&NewPicture, &OldScreen, &WorkBuffer});
    Flags->TransitionRunning = false;
    Ended.store(true, std::memory_order_release);
    std::lock_guard lock(EndedLock);
    QCoreApplication::postEvent(&Courier(), new QEvent(WorkerEndedEvent()));
}

bool TTransThread::Aborted() const {
    return Flags->TransitionAbort.load(std::memory_order_relaxed) ||
           TargetGone.load(std::memory_order_relaxed);
}

void TTransThread::PaintFromNew() {
    Paint(NewPicture);
}

void TTransThread::PaintFromOld() {
    Paint(OldScreen);
}

void TTransThread::PaintFromWork() {
    Paint(WorkBuffer);
}

void TTransThread::Paint(const QImage& source) {
    ++Report.Paints;
    HandOver({JobKind::Paint, &source, SourceRect, DestRect, false});
}

void TTransThread::HandOver(const Job& job) {
    {
        std::lock_guard lock(Mailbox);
        Pending = job;
        JobPosted = true;
        JobDone = false;
        JobFailed = false;
    }
    const std::uint64_t ring = 1;
    if (::write(Bell, &ring, sizeof ring) != static_cast<ssize_t>(sizeof ring)) {
        // The counter cannot overflow with one request at a time; a failed write is a broken
        // descriptor, and waiting would never end.
        std::lock_guard lock(Mailbox);
        JobPosted = false;
        throw std::runtime_error("hand-over failed");
    }
    std::unique_lock lock(Mailbox);
    Answered.wait(lock, [this] { return JobDone; });
    if (JobFailed) {
        throw std::runtime_error("paint failed");
    }
}

// GUI thread, from the event loop when the worker has rung.
void TTransThread::AnswerBell() {
    // Resets the counter; it holds one ring, or none after a spurious wake.
    std::uint64_t rings = 0;
    [[maybe_unused]] const ssize_t drained = ::read(Bell, &rings, sizeof rings);
    Job job;
    {
        std::lock_guard lock(Mailbox);
        if (!JobPosted) {
            return;
        }
        JobPosted = false;
        job = Pending;
    }
    bool failed = false;
    try {
        RunJob(job);
    } catch (...) {
        failed = true;
    }
    {
        std::lock_guard lock(Mailbox);
        JobFailed = failed;
        JobDone = true;
    }
    Answered.notify_one();
}

void TTransThread::RunJob(const Job& job) {
    if (!Target) {
        return;
    }
    if (job.Kind == JobKind::Paint) {
        Target->CopyRect(*job.Source, job.SourceRect, job.DestRect);
    } else {
        Target->FrameComplete(job.FinalPaint);
    }
}

void TTransThread::RunFrames(const std::function<FrameOutcome()>& frame) {
    using Clock = std::chrono::steady_clock;
    const auto delay = std::chrono::milliseconds(std::max(FrameDelay, 0));
    // Frames start on a fixed schedule, one delay apart, so that a late wake-up (a busy machine
    // delays every sleeper a little) is made up by the next wait instead of adding up over
    // hundreds of frames. A frame that took longer than the delay is followed at once; one that
    // fell more than a whole frame behind restarts the schedule rather than rushing to catch up.
    auto frameStart = Clock::now();
    for (;;) {
        const FrameOutcome outcome = frame();
        if (outcome.ReachedPainting) {
            ++Report.Frames;
            HandOver({JobKind::FrameComplete, nullptr, {}, {}, false});
        }
        if (!outcome.StepsLeft || Aborted()) {
            return;
        }
        frameStart += delay;
        if (Clock::now() - frameStart > delay) {
            frameStart = Clock::now();
        }
        // Short sleeps let an abort through within a millisecond.
        for (auto now = Clock::now(); now < frameStart && !Aborted(); now = Clock::now()) {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(frameStart - now, std::chrono::milliseconds(1)));
        }
    }
}

bool EngineCourier::event(QEvent* event) {
    bool ended = false;
    {
        // Workers post their end under this lock, so taking it first also orders the event's
        // creation before this read of it.
        std::lock_guard lock(EndedLock);
        ended = event->type() == WorkerEndedEvent();
    }
    if (!ended) {
        return QObject::event(event);
    }
    auto& workers = LiveWorkers();
    for (std::size_t i = 0; i < workers.size();) {
        TTransThread* worker = workers[i];
        if (!worker->Ended.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        if (worker->Worker.joinable()) {
            worker->Worker.join();
        }
        workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
        const TransitionReport report = worker->Report;
        auto onComplete = std::move(worker->OnComplete);
        worker->Flags->Completed = true;
        delete worker;
        if (onComplete) {
            onComplete(report);
        }
    }
    return true;
}

namespace {

// Effect 0: the picture at once, on the caller's thread.
void CopyAtOnce(TransitionSurface& target, const QImage& picture) {
    const Rect whole{0, 0, picture.width(), picture.height()};
    try {
        target.CopyRect(picture, whole, whole);
        target.FrameComplete(true);
    } catch (...) {
        // A failed direct copy leaves the screen as it was; the slideshow goes on.
    }
}

}  // namespace

TransitionHandle StartTransition(TransitionSurface& target, const QImage& picture, int effect,
                                 int frameDelay, int steps, bool wait, TransitionOptions options) {
    const auto& workers = LiveWorkers();
    if (std::any_of(workers.begin(), workers.end(), [](const TTransThread* worker) {
            return worker->Flags->TransitionRunning.load();
        })) {
        return TransitionHandle(nullptr, true);
    }
    options.Seed.Apply(RunRandom());
    if (effect == 0) {
        CopyAtOnce(target, picture);
        return {};
    }
    Courier();
    auto* worker =
        new TTransThread(effect, target, picture, frameDelay, steps, std::move(options.OnComplete));
    // Listed before the worker runs, so that its end always finds itself here.
    LiveWorkers().push_back(worker);
    TransitionHandle handle(worker->Flags, false);
    worker->Start();
    if (wait) {
        WaitForTransitionEnd();
    }
    return handle;
}

bool TransitionHandle::Running() const {
    return Flags && Flags->TransitionRunning.load();
}

bool TransitionHandle::Completed() const {
    return Flags && Flags->Completed;
}

void TransitionHandle::Abort() {
    if (Flags) {
        Flags->TransitionAbort = true;
    }
}

void TransitionHandle::AbortWithoutFinalPaint() {
    if (Flags) {
        // Before the abort, so that a worker leaving its frames on the abort sees it.
        Flags->SkipFinalPaint = true;
        Flags->TransitionAbort = true;
    }
}

void TransitionSeed::Apply(RandomGenerator& random) const {
    if (Value) {
        random.Seed(*Value);
    } else {
        random.SeedFromClock();
    }
}

void WaitForTransitionEnd() {
    while (!LiveWorkers().empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int StepsForSpeed(int speed, int width) {
    speed = std::clamp(speed, 1, 10);
    static constexpr int For800[10] = {800, 600, 400, 200, 100, 60, 40, 20, 8, 4};
    static constexpr int For1024[10] = {1024, 768, 400, 256, 128, 64, 32, 16, 8, 4};
    if (width == 800) {
        return For800[speed - 1];
    }
    if (width == 1024) {
        return For1024[speed - 1];
    }
    return ((width / speed) / 4) * 4;
}

}  // namespace glimmer
