/*
 * Runs one extraction at a time on a jthread and posts its result back to the GUI thread as a
 * queued call on Answers. Generation ties the two together: Start captures it, every Start and
 * Stop advances it, and the queued answer runs only if it still matches.
 */
#include "sound/MediaExtraction.h"

#include <QMetaObject>
#include <utility>

#include "package/ExtractEntry.h"
#include "package/TempFolder.h"

namespace glimmer {

void MediaExtraction::Start(const std::string& package, const EntryLocation& entry,
                            const std::string& file, std::int64_t maxSize, Done done) {
    // Stop joins any earlier worker first, so at most one thread writes and the generation
    // captured next is already the new one.
    Stop();
    const std::uint64_t generation = Generation;
    Worker = std::jthread([this, package, entry, file, maxSize, generation,
                           done = std::move(done)](std::stop_token stop) mutable {
        const bool extracted = ExtractEntry(package, file, entry, maxSize, stop).HasValue();
        if (!extracted) {
            RemoveTempFile(file);
        }
        // Posted from the worker; the GUI thread drops it when a Start or Stop came since.
        QMetaObject::invokeMethod(
            &Answers,
            [this, generation, extracted, done = std::move(done)] {
                if (generation != Generation) {
                    return;
                }
                done(extracted);
            },
            Qt::QueuedConnection);
    });
}

void MediaExtraction::Stop() {
    ++Generation;
    if (Worker.joinable()) {
        Worker.request_stop();
        Worker.join();
    }
}

}  // namespace glimmer
