// Writing one package entry to a file, plain or zlib-inflated.
//
// Entries are streamed in chunks: neither path ever holds the whole entry in memory, and a
// compressed entry's output is bounded by its Size, whatever the stream holds.
#pragma once

#include <cstdint>
#include <string>

#include "core/Expected.h"

namespace glimmer {

struct EntryLocation;

// Size of one copy step of a plain entry.
inline constexpr std::int64_t PlainChunkSize = 524288;

struct ExtractError {
    std::string Detail;
};

// Writes the entry at position of exeName to target, replacing it.
//
// Plain: copies size bytes in 512 KiB chunks. A chunk that cannot be read whole ends the copy
// before it is written, so target holds the whole chunks copied so far; this is not an error
// (the caller finds the short file when it decodes it). A size of 0 or less writes an empty file.
//
// Compressed: inflates the packedSize bytes at position as one zlib stream and writes at most
// size bytes of its output; a stream that ends early gives a shorter file. A stream that lies
// outside the file, is corrupt or ends before its end mark is an error, and target is removed.
//
// Failing to open either file is an error in both modes.
Expected<Ok, ExtractError> ExtractEntry(const std::string& exeName, const std::string& target,
                                        bool compressed, std::int64_t position,
                                        std::int64_t packedSize, std::int64_t size);

Expected<Ok, ExtractError> ExtractEntry(const std::string& exeName, const std::string& target,
                                        const EntryLocation& entry);

}  // namespace glimmer
