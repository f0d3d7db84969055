// Reading photos for their preparation: the first segments alone, to find the orientation, or the
// whole file, into memory kept from photo to photo.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "PhotoJpeg.h"

namespace glimmer::pack {

// How far into a file the orientation is looked for: EXIF comes first among a photo's
// segments, and no camera puts a megabyte of other metadata before it. A header that runs on
// past this bound counts as having no orientation.
inline constexpr std::size_t HeaderBound = 1024 * 1024;
inline constexpr std::size_t FirstHeaderRead = 64 * 1024;

// Bytes read from files, in memory kept from file to file: made larger when a file needs it,
// never cleared, since the reads fill it.
struct ReadBuffer {
    std::unique_ptr<std::uint8_t[]> Data;
    std::size_t Size = 0;
    std::size_t Capacity = 0;

    operator ByteView() const { return {Data.get(), Size}; }

    // Room for size bytes, the first Size kept.
    void Reserve(std::size_t size) {
        if (size <= Capacity) {
            return;
        }
        const std::size_t grown = std::max(size, Capacity + Capacity / 2);
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
        if (Size > 0) {
            std::memcpy(larger.get(), Data.get(), Size);
        }
        Data = std::move(larger);
        Capacity = grown;
    }
};

// An open file, closed on every path.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& file)
        : Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }

    bool IsOpen() const { return Fd >= 0; }

    // Reads into bytes, from its current end, until it holds size bytes or the file ends.
    bool ReadUpTo(ReadBuffer& bytes, std::size_t size) {
        bytes.Reserve(size);
        while (bytes.Size < size) {
            const ssize_t n = ::pread(Fd, bytes.Data.get() + bytes.Size, size - bytes.Size,
                                      static_cast<off_t>(bytes.Size));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return n == 0;
            }
            bytes.Size += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The whole file, read once into bytes.
    bool ReadWhole(ReadBuffer& bytes) {
        struct stat info {};
        if (::fstat(Fd, &info) != 0) {
            return false;
        }
        bytes.Size = 0;
        // Its size, then on until the end, should it have grown since.
        std::size_t target = static_cast<std::size_t>(info.st_size) + 1;
        while (true) {
            if (!ReadUpTo(bytes, target)) {
                return false;
            }
            if (bytes.Size < target) {
                return true;
            }
            target *= 2;
        }
    }

private:
    int Fd;
};

// The file's first segments, through its EXIF block, read to at most HeaderBound bytes; false
// when the file cannot be read.
bool ReadHeader(InputFile& in, ReadBuffer& header);

}  // namespace glimmer::pack
