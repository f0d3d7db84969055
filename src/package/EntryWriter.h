// Writing one entry's bytes into a package: streamed from its file or from memory chunk by
// chunk, deflated by zlib when asked, with the bytes done reported for the progress callback.
// Used by the package writer only.
#pragma once

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "core/Expected.h"
#include "package/PackageWriter.h"

namespace glimmer {

// The largest package: its offsets and sizes are 32-bit signed.
inline constexpr std::int64_t MaxPackageBytes = std::numeric_limits<std::int32_t>::max();

// Tracks the bytes of entries written against their total for the progress callback.
struct ProgressState {
    const WriteProgress& Report;
    std::int64_t Total = 0;
    std::int64_t Done = 0;

    void Advance(std::size_t n) {
        Done += static_cast<std::int64_t>(n);
        if (Report) {
            Report(Done, Total);
        }
    }
};

struct Written {
    std::int64_t Size = 0;        // the entry's own length
    std::int64_t PackedSize = 0;  // stored length when compressed, else 0
    std::int64_t Stored = 0;      // bytes the entry takes in the package
};

// The entry's own length.
Expected<std::int64_t, Error> SourceSize(const EntrySource& source);

// Appends the entry to out, deflated when compress is set.
Expected<Written, Error> WriteEntry(std::ostream& out, const EntrySource& source, bool compress,
                                    ProgressState& progress);

// The entry deflated into memory, for a section whose lengths precede its bytes.
Expected<std::vector<std::uint8_t>, Error> DeflateToMemory(const EntrySource& source,
                                                           ProgressState& progress);

}  // namespace glimmer
