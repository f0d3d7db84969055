/*
 * Opens a package read-only after making sure it is a regular file, then reads byte ranges from it
 * by position. OpenRegularFile opens without waiting, refuses anything fstat shows is not a
 * regular file, and then clears O_NONBLOCK. PackageFile owns the descriptor and remembers the size
 * seen at open. It serves reads with pread, so no shared file offset is moved; ReadExactly adds a
 * range check against the stored size on top of ReadSome.
 */
#include "package/PackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace glimmer {

Expected<int, Error> OpenRegularFile(const std::string& path) {
    // O_NONBLOCK: opening a named pipe without a writer, or some devices, would wait forever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // errno is turned into the message before any other call can change it.
    if (descriptor < 0) {
        return Fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        // Saved before close, which may set errno itself.
        std::string reason = std::strerror(errno);
        ::close(descriptor);
        return Fail(std::move(reason));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                           : S_ISFIFO(info.st_mode)                         ? "a named pipe"
                           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                           : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                            : "not a file";
        return Fail(std::string(kind) + ", not a regular file");
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

Expected<PackageFile, Error> PackageFile::Open(const std::string& path) {
    TRY_ASSIGN(const int descriptor, OpenRegularFile(path));
    struct stat info {};
    ::fstat(descriptor, &info);
    // The size is taken once here; later range checks use it even if the file grows or shrinks.
    return PackageFile(descriptor, path, static_cast<std::int64_t>(info.st_size));
}

PackageFile::PackageFile(int descriptor, std::string path, std::int64_t size)
    : Descriptor(descriptor), FilePath(std::move(path)), FileSize(size) {}

// The moved-from object gets -1, so only one destructor closes the descriptor.
PackageFile::PackageFile(PackageFile&& other) noexcept
    : Descriptor(std::exchange(other.Descriptor, -1)),
      FilePath(std::move(other.FilePath)),
      FileSize(other.FileSize) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
    // Moving onto itself changes nothing; otherwise the current descriptor is closed before the
    // other's is taken.
    if (this != &other) {
        if (Descriptor >= 0) {
            ::close(Descriptor);
        }
        Descriptor = std::exchange(other.Descriptor, -1);
        FilePath = std::move(other.FilePath);
        FileSize = other.FileSize;
    }
    return *this;
}

PackageFile::~PackageFile() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
}

std::int64_t PackageFile::ReadSome(std::int64_t offset, void* buffer, std::int64_t count) const {
    // A negative offset or count is reported as a read error, not as zero bytes read.
    if (offset < 0 || count < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // pread may return fewer bytes than asked, so the loop continues from where it stopped,
    // retries on EINTR and stops at end of file. The result is below count only when the file ends
    // first.
    while (done < count) {
        const ssize_t n = ::pread(Descriptor, out + done, static_cast<std::size_t>(count - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool PackageFile::ReadExactly(std::int64_t offset, void* buffer, std::int64_t count) const {
    // Compared as count > FileSize - offset so that offset + count cannot overflow: with size 100,
    // offset 90 and count 20, the read is refused before any read.
    if (offset < 0 || count < 0 || offset > FileSize || count > FileSize - offset) {
        return false;
    }
    return ReadSome(offset, buffer, count) == count;
}

}  // namespace glimmer
