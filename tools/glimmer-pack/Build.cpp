/*
 * Builds a screen-saver executable: the glimmer-saver runtime copied byte for byte, with the
 * package written straight after it, into a temporary file that is renamed over the output only
 * when all went well. BuildScreenSaver reads the manifest, checks the entries, prepares the
 * photos, finds the runtime, and only then opens the temporary file. PendingPath, under
 * PendingLock, names that file while it exists, so RemovePendingOutput, called from a signal
 * watchdog, can delete it in the middle of a build. Cancellation is checked between stages and
 * inside the writer's progress callback; progress goes to request.Progress when given, otherwise
 * to stderr through BuildProgress.
 */
#include "Build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "EntryCheck.h"
#include "Manifest.h"
#include "Render.h"
#include "core/AtomicFile.h"
#include "package/PackageWriter.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Returned for every cancel, whether found between stages or inside the package writer.
constexpr const char* CancelledMessage = "the build was cancelled";

// Inputs above this size report their progress on stderr, a line per tenth.
constexpr std::int64_t ProgressThreshold = 50LL * 1024 * 1024;

// The temporary output, for the signal watchdog to remove; guarded by PendingLock.
std::mutex PendingLock;
// Empty whenever no temporary output exists or it has already been renamed into place.
std::string PendingPath;

// The temporary output: removed when it goes out of scope unless it was renamed into place.
class PendingOutput {
public:
    PendingOutput() = default;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    // PendingPath is cleared under the lock together with the file, so the watchdog never unlinks
    // a path that is no longer this build's.
    ~PendingOutput() {
        const std::lock_guard guard(PendingLock);
        File.reset();
        PendingPath.clear();
    }

    // For an output with no folder, such as "saver", the message says "cannot write in ." followed
    // by the system's error text.
    Expected<Ok, Error> Create(const fs::path& output) {
        // Under the lock, so that the signal watchdog knows of every temporary made.
        const std::lock_guard guard(PendingLock);
        auto file = AtomicFile::Create(output);
        if (!file) {
            const fs::path folder = output.parent_path();
            return Fail("cannot write in " + (folder.empty() ? "." : folder.string()) + ": " +
                        std::strerror(file.Error().Errno));
        }
        File.emplace(std::move(*file));
        PendingPath = File->TemporaryPath();
        return Ok{};
    }

    // Makes the file executable, flushes it to disk and renames it over output.
    Expected<Ok, Error> Commit(const fs::path& output) {
        // Finishing flushes to disk outside the lock; the lock is held only around the rename and
        // the clearing of PendingPath, so the watchdog cannot unlink the temporary between the
        // two.
        if (auto finished = File->Finish(0755); !finished) {
            return Fail("cannot finish " + Path() + ": " + std::strerror(finished.Error().Errno));
        }
        const std::lock_guard guard(PendingLock);
        if (auto placed = File->Place(); !placed) {
            return Fail("cannot replace " + output.string() + ": " +
                        std::strerror(placed.Error().Errno));
        }
        PendingPath.clear();
        return Ok{};
    }

    // Only valid after Create succeeded, as File is empty before.
    const std::string& Path() const { return File->TemporaryPath(); }

private:
    std::optional<AtomicFile> File;
};

// An explicit runtime wins; otherwise glimmer-saver is looked for beside this program, so
// /usr/bin/glimmer-pack leads to /usr/bin/glimmer-saver.
Expected<fs::path, Error> RuntimePath(const BuildRequest& request) {
    if (!request.Runtime.empty()) {
        return fs::path(request.Runtime);
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return Fail("cannot find this program's folder (" + error.message() +
                    "); give --runtime PATH");
    }
    return self.parent_path() / "glimmer-saver";
}

Expected<Ok, Error> CopyRuntime(const fs::path& runtime, std::ostream& out) {
    std::ifstream in(runtime, std::ios::binary);
    if (!in) {
        // The --runtime hint is added only when the default name was used.
        return Fail("cannot read the runtime " + runtime.string() + ": " + std::strerror(errno) +
                    (runtime.filename() == "glimmer-saver" ? " (give --runtime PATH)" : ""));
    }
    std::vector<char> buffer(1 << 20);
    // The last read comes up short and sets eof and fail, but gcount still holds its bytes, so the
    // tail is written before the loop ends.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
    }
    // Reaching the end sets only eof and fail; bad marks a real read error.
    if (in.bad()) {
        return Fail("cannot read the runtime " + runtime.string());
    }
    return Ok{};
}

// For example Counted(1, "mask", "masks") gives "1 mask" and Counted(0, ...) gives "0 masks".
std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Binary megabytes: 5242880 bytes gives "5.0 MB".
std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    return text;
}

// Progress on stderr. On a terminal, one line rewritten in place: the photo being prepared,
// then the files and bytes packed so far; it is cleared at the end. Elsewhere (a log, a pipe,
// a test) only a large build says something: a line per further tenth.
class BuildProgress {
public:
    // File descriptor 2 is stderr, where all progress goes.
    explicit BuildProgress(std::size_t files) : Terminal(::isatty(2) == 1), Files(files) {}
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;
    ~BuildProgress() { Clear(); }

    void Photo(std::size_t index, std::size_t count, const fs::path& file,
               const std::string& action) {
        if (Terminal) {
            Show("[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + action +
                 " " + file.filename().string());
        }
    }

    void Packed(std::int64_t done, std::int64_t total) {
        if (total <= 0) {
            return;
        }
        if (Terminal) {
            // For 30 MB done of 120 MB this is 25; the line is redrawn only when the whole percent
            // changes, not on every callback.
            const int percent = static_cast<int>(done * 100 / total);
            if (percent != LastPercent) {
                LastPercent = percent;
                Show("packing " + Counted(Files, "file", "files") + ": " + Megabytes(done) +
                     " of " + Megabytes(total) + " (" + std::to_string(percent) + "%)");
            }
            return;
        }
        // Off a terminal, builds of up to 50 MiB report nothing.
        if (total <= ProgressThreshold) {
            return;
        }
        // For 130 MB done of 200 MB, tenth is 6 and the line reads "packed 60% (130 of 200 MB)";
        // LastTenth starts at 0, so 0% is never printed.
        const int tenth = static_cast<int>(done * 10 / total);
        if (tenth > LastTenth) {
            LastTenth = tenth;
            std::cerr << "glimmer-pack: packed " << tenth * 10 << "% (" << done / (1024 * 1024)
                      << " of " << total / (1024 * 1024) << " MB)\n";
        }
    }

    void Clear() {
        if (Shown) {
            // Carriage return goes to the start of the line and ESC [K erases to its end, leaving
            // the terminal as before.
            std::cerr << "\r\033[K" << std::flush;
            Shown = false;
        }
    }

private:
    void Show(const std::string& text) {
        std::cerr << "\r\033[Kglimmer-pack: " << text << std::flush;
        Shown = true;
    }

    bool Terminal;
    std::size_t Files;
    bool Shown = false;
    int LastPercent = -1;
    int LastTenth = 0;
};

// Each optional picture counts once when present, beside every item, mask and sound.
std::size_t EntryCount(const PackageContent& content) {
    return content.Items.size() + content.Masks.size() + content.Sounds.size() +
           (content.Preview ? 1 : 0) + (content.Banner ? 1 : 0) + (content.Background ? 1 : 0);
}

// "Wrote saver: 6 items, 1 mask, 2 sounds; 12345678 bytes (2 photos turned upright)."
std::string SummaryLine(const std::string& output, const PackageContent& content,
                        std::int64_t bytes, const PhotoSummary& photos) {
    std::string line = "Wrote " + output + ": " + Counted(content.Items.size(), "item", "items") +
                       ", " + Counted(content.Masks.size(), "mask", "masks") + ", " +
                       Counted(content.Sounds.size(), "sound", "sounds") + "; " +
                       std::to_string(bytes) + " bytes";
    std::vector<std::string> notes;
    if (photos.Turned > 0) {
        notes.push_back(Counted(photos.Turned, "photo", "photos") + " turned upright");
    }
    if (photos.Reduced > 0) {
        notes.push_back(Counted(photos.Reduced, "picture", "pictures") + " reduced");
    }
    // Notes are joined in parentheses: none gives "bytes.", two give "bytes (2 photos turned
    // upright, 1 picture reduced)."
    for (std::size_t i = 0; i < notes.size(); ++i) {
        line += (i == 0 ? " (" : ", ") + notes[i];
    }
    return line + (notes.empty() ? "." : ").");
}

}  // namespace

void RemovePendingOutput() {
    const std::lock_guard guard(PendingLock);
    // Cleared after unlinking so a second call, or the PendingOutput destructor, finds nothing
    // left to remove.
    if (!PendingPath.empty()) {
        ::unlink(PendingPath.c_str());
        PendingPath.clear();
    }
}

Expected<Ok, Error> BuildScreenSaver(const BuildRequest& request, std::ostream& out) {
    TRY_ASSIGN(auto content,
               ReadManifest(request.Manifest, {request.AllowOutside, &std::cerr, request.Folder}));
    // Decoding metafiles draws their text, which needs Qt's font database.
    const auto application = StartGuiApplication();
    TRY(CheckEntries(content, request.Manifest));
    if (request.Cancel != nullptr && request.Cancel->load()) {
        return Fail(CancelledMessage);
    }
    // Made even when a callback takes the progress, so its destructor's clear is harmless there.
    BuildProgress progress(EntryCount(content));
    BuildStep step;
    step.Files = EntryCount(content);
    const auto cancelled = [&] { return request.Cancel != nullptr && request.Cancel->load(); };
    const auto showPhoto = [&](std::size_t index, std::size_t count, const fs::path& file,
                               const std::string& action) {
        if (!request.Progress) {
            progress.Photo(index, count, file, action);
            return;
        }
        // The same step is reused across calls, so fields from the photo stage stay set until the
        // packing stage overwrites them.
        step.Photo = index + 1;
        step.Photos = count;
        step.Action = action;
        request.Progress(step);
    };
    TRY_ASSIGN(const auto photos,
               PreparePhotos(content.Items, request.Photos, std::cerr, showPhoto));
    if (cancelled()) {
        return Fail(CancelledMessage);
    }
    TRY_ASSIGN(auto runtime, RuntimePath(request));
    const fs::path output(request.Output);
    // Checked before the temporary is made, so no file is created beside a folder name.
    if (fs::is_directory(output)) {
        return Fail(request.Output + " is a folder; -o names the file to write");
    }

    // Declared before the stream, so the stream is destroyed first and closes the file before the
    // temporary is removed.
    PendingOutput pending;
    TRY(pending.Create(output));
    std::ofstream file(pending.Path(), std::ios::binary | std::ios::trunc);
    if (!file) {
        return Fail("cannot write " + pending.Path() + ": " + std::strerror(errno));
    }
    TRY(CopyRuntime(runtime, file));
    auto written = WritePackage(file, content, [&](std::int64_t done, std::int64_t total) {
        // The writer stops at the first failed write: a failed stream is how a cancel reaches it.
        if (cancelled()) {
            file.setstate(std::ios::badbit);
        }
        if (!request.Progress) {
            progress.Packed(done, total);
            return;
        }
        step.Action.clear();
        step.Packed = done;
        step.Bytes = total;
        request.Progress(step);
    });
    // Clears the terminal progress line before any result or error is printed.
    progress.Clear();
    // Checked before written, so a write failure caused by a cancel reports the cancel rather than
    // a write error.
    if (cancelled()) {
        return Fail(CancelledMessage);
    }
    if (!written) {
        return MakeUnexpected(written.Error().WithContext(request.Output));
    }
    // Read before closing: the size covers the runtime and the package together.
    const std::int64_t bytes = static_cast<std::int64_t>(file.tellp());
    file.close();
    // Closing flushes the stream's buffer, so a failure here means data never reached the file.
    if (!file) {
        return Fail("cannot write " + pending.Path() + ": " + std::strerror(errno));
    }
    // The temporary becomes the output only after every earlier step succeeded; any earlier return
    // leaves it to PendingOutput's destructor.
    TRY(pending.Commit(output));
    out << SummaryLine(request.Output, content, bytes, photos) << "\n";
    return Ok{};
}

}  // namespace glimmer::pack
