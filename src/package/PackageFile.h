// A read-only view of a package file with exact positioned reads.
#pragma once

#include <cstdint>
#include <string>

#include "core/Expected.h"

namespace glimmer {

// Opens path for reading when it is a regular file; a named pipe, a device, a socket or a folder
// is refused at once, never waited for. The descriptor (the caller closes it), or why not.
Expected<int, Error> OpenRegularFile(const std::string& path);

class PackageFile {
public:
    // Nothing when the file cannot be opened; error then holds the system's reason.
    static Expected<PackageFile, Error> Open(const std::string& path);

    PackageFile(PackageFile&& other) noexcept;
    PackageFile& operator=(PackageFile&& other) noexcept;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    const std::string& Path() const { return FilePath; }
    // The size when the file was opened; every offset is checked against it.
    std::int64_t Size() const { return FileSize; }

    // Reads exactly count bytes at offset; false when the range is not inside the file or the
    // read comes short.
    bool ReadExactly(std::int64_t offset, void* buffer, std::int64_t count) const;

    // Reads up to count bytes at offset; the number read, or -1 on a read error.
    std::int64_t ReadSome(std::int64_t offset, void* buffer, std::int64_t count) const;

private:
    PackageFile(int descriptor, std::string path, std::int64_t size);

    int Descriptor = -1;
    std::string FilePath;
    std::int64_t FileSize = 0;
};

}  // namespace glimmer
