// Extracting a sound or a clip to the run's folder on a worker thread.
//
// A media entry may expand to a gigabyte (a minute or so of writing on a slow disk), far too long
// for the GUI thread, which must go on answering the user's input, the host and the signals. So
// one worker thread writes the entry, and its answer is posted back to the GUI thread. A new
// Start or Stop ends the extraction under way (after its current chunk, its file removed) and
// waits for its thread; the answer of an extraction that was stopped never arrives. The object
// belongs to a run, which stops it at its end before the run's folder is removed; should the
// process end on a signal meanwhile, the folder goes with the writing file's name in it, and the
// worker's open file stays valid until the process ends.
//
// Start, Stop and the answers: GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "package/PackageReader.h"

namespace glimmer {

class MediaExtraction {
public:
    // The answer: true when file holds the whole entry; on false no file is left.
    using Done = std::function<void(bool extracted)>;

    MediaExtraction() = default;
    ~MediaExtraction() { Stop(); }
    MediaExtraction(const MediaExtraction&) = delete;
    MediaExtraction& operator=(const MediaExtraction&) = delete;

    // Stops what is under way, then writes entry of package to file (at most maxSize bytes, see
    // ExtractEntry) on the worker; done follows on the GUI thread, posted.
    void Start(const std::string& package, const EntryLocation& entry, const std::string& file,
               std::int64_t maxSize, Done done);

    // Ends the extraction under way, if any, without an answer.
    void Stop();

private:
    QObject Answers;  // the answers' context: none arrives once this object is gone
    std::jthread Worker;
    std::uint64_t Generation = 0;  // advanced by every Start and Stop
};

}  // namespace glimmer
