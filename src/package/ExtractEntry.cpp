/*
 * Writes one package entry to a target file, either copied plain or inflated with zlib. Before
 * that, it checks that the entry's output fits both a caller bound and the free space on the
 * target's file system. ExtractEntry opens the package, takes the most the entry can write from
 * OutputBound and checks it with CheckRoom, and only then creates the target through TargetFile
 * and runs CopyPlain or Inflate. Both loops read from PackageFile in bounded chunks, check the
 * stop token before each chunk and write through TargetFile::Write. When either one returns an
 * error, the partly written target is closed and unlinked.
 */
#include "package/ExtractEntry.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "package/PackageFile.h"
#include "package/PackageReader.h"

namespace glimmer {

namespace {

// Input and output steps of the inflating path: large enough that zlib, not the copying,
// sets the pace.
constexpr std::size_t InflateInputChunk = 256 * 1024;
constexpr std::size_t InflateOutputChunk = 1024 * 1024;

// The target file, made anew on open and closed on destruction.
class TargetFile {
public:
    // Create runs in the initializer list, so a failed open leaves Descriptor negative and errno
    // set for the caller's message; IsOpen reports it.
    explicit TargetFile(const std::string& path) : Path(path), Descriptor(Create(path)) {}
    ~TargetFile() {
        if (Descriptor >= 0) {
            ::close(Descriptor);
        }
    }
    // Copying is deleted so that exactly one object closes the descriptor.
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    bool IsOpen() const { return Descriptor >= 0; }

    // write may take fewer bytes than asked, so this loops until all are out; an interrupted call
    // is retried, and any other failure returns false with errno set.
    bool Write(const void* data, std::size_t count) {
        const auto* p = static_cast<const char*>(data);
        while (count > 0) {
            const ssize_t n = ::write(Descriptor, p, count);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            p += n;
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Called by ExtractEntry only after an error. The descriptor is set to -1 so the destructor
    // does not close it again, then the half-written file is unlinked.
    void Remove() {
        ::close(Descriptor);
        Descriptor = -1;
        ::unlink(Path.c_str());
    }

private:
    // An old target is removed rather than truncated: ext4 flushes a file that was truncated and
    // rewritten when it is closed, and truncating it again then waits for that disk write (tens of
    // milliseconds for 100 MB). If the removal fails, truncation still replaces the contents.
    static int Create(const std::string& path) {
        ::unlink(path.c_str());
        // O_TRUNC still empties the file if the unlink did not take effect; O_NOFOLLOW makes the
        // open fail when the last path component is a symbolic link, and 0600 gives the new file
        // to its owner only.
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }

    std::string Path;
    int Descriptor;
};

Unexpected<Error> Stopped() {
    return Fail("the extraction was stopped");
}

Expected<Ok, Error> CopyPlain(const PackageFile& source, TargetFile& target, std::int64_t position,
                              std::int64_t size, const std::stop_token& stop) {
    if (size <= 0) {
        return Ok{};  // an empty target; a negative size must not reach the chunk's allocation
    }
    // The buffer is never larger than the entry: a 10 KiB entry allocates 10 KiB, not 512 KiB.
    std::vector<char> chunk(static_cast<std::size_t>(std::min(size, PlainChunkSize)));
    std::int64_t left = size;
    while (left > 0) {
        // Checked once per chunk, so a stop takes effect after at most one PlainChunkSize step.
        if (stop.stop_requested()) {
            return Stopped();
        }
        const std::int64_t step = std::min(left, PlainChunkSize);
        if (!source.ReadExactly(position, chunk.data(), step)) {
            break;  // a short read ends the copy; the chunk is not written
        }
        if (!target.Write(chunk.data(), static_cast<std::size_t>(step))) {
            return Fail("cannot write the target file");
        }
        position += step;
        left -= step;
    }
    return Ok{};
}

// Owns the z_stream so that inflateEnd runs on every return path of Inflate, and only when
// inflateInit succeeded.
struct InflateStream {
    z_stream Stream{};
    bool Ready = false;
    InflateStream() { Ready = inflateInit(&Stream) == Z_OK; }
    ~InflateStream() {
        if (Ready) {
            inflateEnd(&Stream);
        }
    }
};

Expected<Ok, Error> Inflate(const PackageFile& source, TargetFile& target, std::int64_t position,
                            std::int64_t packedSize, std::int64_t size,
                            const std::stop_token& stop) {
    // Ordered so nothing overflows: packedSize is compared with the room left after position
    // instead of adding the two. With a 1000-byte file and position 900, a packedSize of 200 fails
    // because 200 > 100.
    if (position < 0 || packedSize > source.Size() - position || position > source.Size()) {
        return Fail("compressed entry lies outside the file");
    }
    InflateStream zlib;
    if (!zlib.Ready) {
        return Fail("cannot start zlib");
    }
    // ExtractEntry has already made packedSize positive, so input is never empty; output is empty
    // only when size is 0, and then the loop below never runs.
    std::vector<unsigned char> input(std::min<std::size_t>(InflateInputChunk, packedSize));
    std::vector<unsigned char> output(std::min<std::size_t>(InflateOutputChunk, size));
    std::int64_t inputLeft = packedSize;
    std::int64_t outputLeft = size;
    z_stream& stream = zlib.Stream;
    int status = Z_OK;
    // Stops once size bytes were produced or the stream ended, so nothing past Size is ever
    // inflated, whatever the stream holds.
    while (outputLeft > 0 && status != Z_STREAM_END) {
        if (stop.stop_requested()) {
            return Stopped();
        }
        // New input is read only after zlib has taken all of the previous chunk.
        if (stream.avail_in == 0) {
            if (inputLeft == 0) {
                // All packedSize bytes were fed and the stream has still not reached its end mark.
                return Fail("compressed entry ends before its stream does");
            }
            const auto step = static_cast<std::size_t>(
                std::min<std::int64_t>(inputLeft, static_cast<std::int64_t>(input.size())));
            if (!source.ReadExactly(position, input.data(), static_cast<std::int64_t>(step))) {
                return Fail("cannot read the compressed entry");
            }
            position += static_cast<std::int64_t>(step);
            inputLeft -= static_cast<std::int64_t>(step);
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(step);
        }
        // room caps each call at what may still be written: with 1.5 MiB left, one call gets 1 MiB
        // and a later one 0.5 MiB.
        const auto room = static_cast<uInt>(
            std::min<std::int64_t>(outputLeft, static_cast<std::int64_t>(output.size())));
        stream.next_out = output.data();
        stream.avail_out = room;
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible with the buffers given, so it passes
        // here and is judged below.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            return Fail(std::string("corrupt compressed entry: ") +
                        (stream.msg != nullptr ? stream.msg : "zlib error"));
        }
        const std::size_t produced = room - stream.avail_out;
        // There was room (outputLeft is positive) and input was left, yet nothing came out, so
        // zlib cannot go on with this data. With no input left, the loop instead reads more.
        if (status == Z_BUF_ERROR && produced == 0 && stream.avail_in != 0) {
            return Fail("corrupt compressed entry");
        }
        if (produced > 0 && !target.Write(output.data(), produced)) {
            return Fail("cannot write the target file");
        }
        outputLeft -= static_cast<std::int64_t>(produced);
    }
    return Ok{};
}

// The most the entry can write: a compressed entry its Size, a plain one no more than the file
// holds from position on.
std::int64_t OutputBound(const PackageFile& source, bool compressed, std::int64_t position,
                         std::int64_t size) {
    // A compressed entry's output is bounded by size alone, since Inflate stops there; a negative
    // size counts as 0.
    if (compressed || size <= 0) {
        return std::max<std::int64_t>(size, 0);
    }
    // A plain entry starting at or past the end of the file can copy nothing, because its first
    // exact read fails.
    if (position < 0 || position >= source.Size()) {
        return 0;
    }
    // Example: size 10 MB at position 995 MB in a 1000 MB file gives 5 MB.
    return std::min(size, source.Size() - position);
}

std::string Megabytes(std::int64_t bytes) {
    // Rounds up to whole MiB so a nonzero amount never shows as 0: 1 byte gives 1 MiB, 1 MiB plus
    // 1 byte gives 2 MiB.
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

// The folder whose file system receives target: "a.bin" gives ".", "/a.bin" gives "/", "x/y/a.bin"
// gives "x/y".
std::string FolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : target.substr(0, slash);
}

Expected<Ok, Error> CheckRoom(const std::string& target, std::int64_t bytes, std::int64_t maxSize) {
    if (bytes > maxSize) {
        return Fail("the entry expands to " + Megabytes(bytes) + ", more than the " +
                    Megabytes(maxSize) + " an entry of its kind may have");
    }
    // An empty output needs no space, so the file system is not queried.
    if (bytes == 0) {
        return Ok{};
    }
    const std::string folder = FolderOf(target);
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) {
        return Fail("cannot read the free space of " + folder + ": " + std::strerror(errno));
    }
    // f_frsize is the unit f_bavail and f_blocks count in; f_bavail is the space open to
    // unprivileged processes.
    const auto unit = static_cast<std::int64_t>(space.f_frsize);
    const auto available = static_cast<std::int64_t>(space.f_bavail) * unit;
    const auto total = static_cast<std::int64_t>(space.f_blocks) * unit;
    if (!LeavesReserve(bytes, available, total)) {
        return Fail("an entry of " + Megabytes(bytes) + " does not fit the " +
                    Megabytes(available) + " free in " + folder + " (" +
                    Megabytes(FreeSpaceReserve(total)) + " stay free for the system)");
    }
    return Ok{};
}

}  // namespace

// Example: a 100 GiB file system gives 5 GiB, clamped to 1 GiB; a 500 MiB one gives 25 MiB, raised
// to 64 MiB.
std::int64_t FreeSpaceReserve(std::int64_t fileSystemBytes) {
    return std::clamp<std::int64_t>(fileSystemBytes / 20, std::int64_t{64} << 20,
                                    std::int64_t{1} << 30);
}

bool LeavesReserve(std::int64_t bytes, std::int64_t availableBytes, std::int64_t totalBytes) {
    // With 3 GiB available on a 100 GiB file system, entries up to 2 GiB fit. On a nearly full
    // disk the difference goes negative, and then no positive byte count fits.
    return bytes <= availableBytes - FreeSpaceReserve(totalBytes);
}

Expected<Ok, Error> ExtractEntry(const std::string& exeName, const std::string& target,
                                 bool compressed, std::int64_t position, std::int64_t packedSize,
                                 std::int64_t size, std::int64_t maxSize, std::stop_token stop) {
    // The package is opened before any other check, so an unreadable package is reported even for
    // an entry that would write nothing.
    auto source = PackageFile::Open(exeName);
    if (!source) {
        return MakeUnexpected(source.Error().WithContext("cannot open " + exeName));
    }
    // Checked before OutputBound, which takes a compressed bound from size alone, and before
    // Inflate sizes its input buffer from packedSize.
    if (compressed && (packedSize <= 0 || size < 0)) {
        return Fail("compressed entry has a negative size");
    }
    // The room check runs before TargetFile exists, so a refused entry leaves any old target
    // untouched.
    TRY(CheckRoom(target, OutputBound(*source, compressed, position, size), maxSize));
    TargetFile out(target);
    if (!out.IsOpen()) {
        return Fail("cannot create " + target + ": " + std::strerror(errno));
    }
    if (!compressed) {
        auto copied = CopyPlain(*source, out, position, size, stop);
        if (!copied) {
            out.Remove();  // a stopped copy is never mistaken for a short entry
        }
        return copied;
    }
    auto result = Inflate(*source, out, position, packedSize, size, stop);
    if (!result) {
        // A corrupt, early-ending or stopped stream leaves no partial file behind.
        out.Remove();
    }
    return result;
}

Expected<Ok, Error> ExtractEntry(const std::string& exeName, const std::string& target,
                                 const EntryLocation& entry, std::int64_t maxSize,
                                 std::stop_token stop) {
    // The stop token is moved through to the overload that does the work.
    return ExtractEntry(exeName, target, entry.Compressed, entry.Position, entry.PackedSize,
                        entry.Size, maxSize, std::move(stop));
}

}  // namespace glimmer
