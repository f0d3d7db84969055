#include "gfx/PixelBands.h"

#include <algorithm>

namespace glimmer {

namespace {

// Bands per thread: several, so that a thread slowed by the rest of the system leaves its share
// to the others instead of holding the call up by a whole half of the picture.
constexpr int BandsPerThread = 4;
// Bands shorter than this cost more in hand-over than they save.
constexpr int MinBandRows = 8;

}  // namespace

int PixelBands::DefaultThreadCount() {
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

PixelBands::PixelBands(int threads) {
    const int helpers = std::max(threads, 1) - 1;
    Helpers.reserve(static_cast<std::size_t>(helpers));
    try {
        for (int i = 0; i < helpers; ++i) {
            Helpers.emplace_back([this] { HelperLoop(); });
        }
    } catch (...) {
        // A system out of threads: the helpers started so far serve, or the caller alone.
    }
}

PixelBands::~PixelBands() {
    {
        std::lock_guard guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& helper : Helpers) {
        helper.join();
    }
}

void PixelBands::RunBands(int rows, std::int64_t pixelsPerRow, BandFunction function,
                          void* context) {
    if (rows <= 0) {
        return;
    }
    const int threads = ThreadCount();
    if (threads == 1 || rows < 2 * MinBandRows ||
        static_cast<std::int64_t>(rows) * pixelsPerRow < SplitPixels) {
        function(context, 0, rows);
        return;
    }
    const int bandRows =
        std::max(MinBandRows, (rows + threads * BandsPerThread - 1) / (threads * BandsPerThread));
    {
        std::lock_guard guard(Lock);
        Function = function;
        Context = context;
        Rows = rows;
        BandRows = bandRows;
        BandCount = (rows + bandRows - 1) / bandRows;
        NextBand.store(0, std::memory_order_relaxed);
        BandsDone.store(0, std::memory_order_relaxed);
        ++Generation;
    }
    Wake.notify_all();
    TakeBands(function, context);
    std::unique_lock guard(Lock);
    // Every band is done and no helper is still inside the job; then the job is closed, so a
    // helper waking only now takes nothing and the caller's context may go away.
    Settled.wait(guard, [this] {
        return BandsDone.load(std::memory_order_acquire) == BandCount && Active == 0;
    });
    Function = nullptr;
    Context = nullptr;
}

void PixelBands::TakeBands(BandFunction function, void* context) {
    for (;;) {
        const int band = NextBand.fetch_add(1, std::memory_order_relaxed);
        if (band >= BandCount) {
            return;
        }
        const int top = band * BandRows;
        function(context, top, std::min(Rows, top + BandRows));
        BandsDone.fetch_add(1, std::memory_order_release);
    }
}

void PixelBands::HelperLoop() {
    std::uint64_t seen = 0;
    std::unique_lock guard(Lock);
    for (;;) {
        Wake.wait(guard, [&] { return Stopping || Generation != seen; });
        if (Stopping) {
            return;
        }
        seen = Generation;
        if (Function == nullptr) {
            continue;
        }
        BandFunction function = Function;
        void* context = Context;
        ++Active;
        guard.unlock();
        TakeBands(function, context);
        guard.lock();
        --Active;
        Settled.notify_all();
    }
}

}  // namespace glimmer
