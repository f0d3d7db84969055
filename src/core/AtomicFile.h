// A file written under a hidden temporary name beside its target and moved over the target only
// when it is complete and on disk, so a failure or a crash halfway leaves the old file as it was
// (or no file) and a reader never sees a half-written one. The temporary is made by mkostemp, so
// it is a fresh file of this process's own and never a symbolic link someone put in its place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/Expected.h"

namespace glimmer {

// The step that failed and its errno, so that each caller words its own message.
struct AtomicFileError {
    enum class Step {
        Create,  // the temporary could not be made in the target's folder
        Write,   // writing its contents failed
        Finish,  // setting its mode or flushing it to disk failed
        Place,   // moving it over the target failed
        Exists,  // the target exists and was not to be replaced
    };
    Step Failed;
    int Errno;
};

class AtomicFile {
public:
    // Whether Place may replace an existing target.
    enum class Placement { Replace, KeepExisting };

    // Makes the temporary in target's folder, named temporaryName (which ends in "XXXXXX") or, if
    // that is empty, "." + the target's name + ".XXXXXX".
    static Expected<AtomicFile, AtomicFileError> Create(const std::filesystem::path& target,
                                                        std::string temporaryName = {});

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Removes the temporary unless it was placed.
    ~AtomicFile();

    // The temporary's path, for writers that open files by name.
    const std::string& TemporaryPath() const { return Temporary; }

    // Appends text through the temporary's own descriptor.
    Expected<Ok, AtomicFileError> Write(std::string_view text);
    // Gives the temporary its final mode and flushes it to disk; then closes it.
    Expected<Ok, AtomicFileError> Finish(mode_t mode);
    // Moves the finished temporary over the target (Replace) or links it there only if no file
    // has that name yet, even against a race (KeepExisting).
    Expected<Ok, AtomicFileError> Place(Placement placement = Placement::Replace);

private:
    AtomicFile(std::filesystem::path target, std::string temporary, int descriptor);

    std::filesystem::path Target;
    std::string Temporary;
    int Descriptor = -1;
    bool Placed = false;
};

// Create, Write, Finish and Place in one call, for contents already in memory.
Expected<Ok, AtomicFileError> WriteFileAtomically(
    const std::filesystem::path& target, std::string_view text, mode_t mode,
    AtomicFile::Placement placement = AtomicFile::Placement::Replace,
    std::string temporaryName = {});

}  // namespace glimmer
