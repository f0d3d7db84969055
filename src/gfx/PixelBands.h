// A small pool that splits the rows of one pixel operation into bands and runs them on several
// cores at once: the calling thread and the helper threads the pool owns take bands from a
// shared counter until none is left, so a helper that the system schedules late simply finds
// the work done and the call is never slower than running it alone, bar a wake-up. Every row is
// computed exactly as a single pass computes it, so the pictures are the same bytes.
//
// One pool belongs to one user (a transition worker owns one for its lifetime): Run is called
// from one thread at a time. Helpers sleep between calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace glimmer {

class PixelBands {
public:
    // threads counts the calling thread: threads - 1 helpers are started; 1 runs everything on
    // the caller. The default is one per core, at most four (the operations are bound by memory
    // bandwidth, which more threads do not add to).
    explicit PixelBands(int threads = DefaultThreadCount());
    PixelBands(const PixelBands&) = delete;
    PixelBands& operator=(const PixelBands&) = delete;
    ~PixelBands();

    static int DefaultThreadCount();

    // The threads that take part in a Run, the caller included.
    int ThreadCount() const { return static_cast<int>(Helpers.size()) + 1; }

    // Runs work(top, bottom) over the rows 0..rows, split into bands that together cover every
    // row once, and returns when all are done. An operation of fewer than SplitPixels pixels
    // (rows x pixelsPerRow) runs in one call on the caller: waking a helper costs more than it
    // saves there.
    template <typename Work>
    void Run(int rows, std::int64_t pixelsPerRow, Work&& work) {
        using Callable = std::remove_reference_t<Work>;
        RunBands(
            rows, pixelsPerRow,
            [](void* context, int top, int bottom) {
                (*static_cast<Callable*>(context))(top, bottom);
            },
            const_cast<void*>(static_cast<const void*>(&work)));
    }

    static constexpr std::int64_t SplitPixels = 64 * 1024;

private:
    using BandFunction = void (*)(void* context, int top, int bottom);

    void RunBands(int rows, std::int64_t pixelsPerRow, BandFunction function, void* context);
    void HelperLoop();
    void TakeBands(BandFunction function, void* context);

    std::vector<std::thread> Helpers;

    // The current job. Written under Lock while no helper is inside a job (Active == 0); read by
    // helpers after they entered it under Lock.
    std::mutex Lock;
    std::condition_variable Wake;     // a new job or the end
    std::condition_variable Settled;  // a helper left a job
    std::uint64_t Generation = 0;
    BandFunction Function = nullptr;  // null between jobs: a late helper takes nothing
    void* Context = nullptr;
    int Rows = 0;
    int BandRows = 0;
    int BandCount = 0;
    int Active = 0;  // helpers inside the current job
    bool Stopping = false;

    std::atomic<int> NextBand{0};
    std::atomic<int> BandsDone{0};
};

}  // namespace glimmer
