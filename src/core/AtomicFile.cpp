/*
 * Writes a file through a temporary in the target's folder. Create makes the temporary, Write
 * appends to it, Finish sets its mode, flushes and closes it, and Place renames or links it onto
 * the target, in that order; WriteFileAtomically runs all four. The object owns the temporary: its
 * destructor closes an open descriptor and unlinks the temporary name unless a Replace placement
 * moved it.
 */
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace glimmer {

namespace {

Unexpected<AtomicFileError> Failed(AtomicFileError::Step step, int error) {
    return MakeUnexpected(AtomicFileError{step, error});
}

}  // namespace

Expected<AtomicFile, AtomicFileError> AtomicFile::Create(const std::filesystem::path& target,
                                                         std::string temporaryName) {
    std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent, so the temporary goes in the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    if (temporaryName.empty()) {
        // Hidden, and in the target's folder so that the final rename stays on one file system.
        temporaryName = "." + target.filename().string() + ".XXXXXX";
    }
    std::string temporary = (folder / temporaryName).string();
    // Close-on-exec: a program started meanwhile (the metafile decoder, a player) never holds it.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return Failed(AtomicFileError::Step::Create, errno);
    }
    return AtomicFile(target, std::move(temporary), descriptor);
}

AtomicFile::AtomicFile(std::filesystem::path target, std::string temporary, int descriptor)
    : Target(std::move(target)), Temporary(std::move(temporary)), Descriptor(descriptor) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : Target(std::move(other.Target)),
      Temporary(std::move(other.Temporary)),
      Descriptor(std::exchange(other.Descriptor, -1)),
      Placed(std::exchange(other.Placed, true)) {}

AtomicFile::~AtomicFile() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
    if (!Placed) {
        ::unlink(Temporary.c_str());
    }
}

Expected<Ok, AtomicFileError> AtomicFile::Write(std::string_view text) {
    while (!text.empty()) {
        // write may take fewer bytes than asked; the loop drops what was written and sends the
        // rest, and retries after a signal interruption.
        const ssize_t n = ::write(Descriptor, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed(AtomicFileError::Step::Write, errno);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return Ok{};
}

Expected<Ok, AtomicFileError> AtomicFile::Finish(mode_t mode) {
    // An explicit mode, since mkstemp makes the file 0600 whatever the umask.
    const bool finished = ::fchmod(Descriptor, mode) == 0 && ::fsync(Descriptor) == 0;
    // Saved before close, which could change errno.
    const int error = errno;
    ::close(std::exchange(Descriptor, -1));
    if (!finished) {
        return Failed(AtomicFileError::Step::Finish, error);
    }
    return Ok{};
}

Expected<Ok, AtomicFileError> AtomicFile::Place(Placement placement) {
    if (placement == Placement::Replace) {
        if (::rename(Temporary.c_str(), Target.c_str()) != 0) {
            return Failed(AtomicFileError::Step::Place, errno);
        }
        // After the rename the temporary name is the target, so the destructor must not unlink it.
        Placed = true;
        return Ok{};
    }
    // link() never replaces a file, unlike rename(); the temporary name then goes.
    const int linked = ::link(Temporary.c_str(), Target.c_str());
    const int error = errno;
    // EEXIST means another file already has the target's name; it is reported as Exists so callers
    // can tell it from other failures.
    if (linked != 0) {
        return Failed(
            error == EEXIST ? AtomicFileError::Step::Exists : AtomicFileError::Step::Place, error);
    }
    return Ok{};
}

Expected<Ok, AtomicFileError> WriteFileAtomically(const std::filesystem::path& target,
                                                  std::string_view text, mode_t mode,
                                                  AtomicFile::Placement placement,
                                                  std::string temporaryName) {
    // On any early return the file's destructor removes the temporary.
    TRY_ASSIGN(auto file, AtomicFile::Create(target, std::move(temporaryName)));
    TRY(file.Write(text));
    TRY(file.Finish(mode));
    return file.Place(placement);
}

}  // namespace glimmer
