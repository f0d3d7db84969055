// Writing one package entry to a file, plain or zlib-inflated.
//
// Entries are streamed in chunks: neither path ever holds the whole entry in memory, and a
// compressed entry's output is bounded by its Size, whatever the stream holds.
//
// A Size comes from the package, which is outside input: a few KiB of deflated zeros may claim
// 2 GiB. So the caller bounds what one entry may become by its kind (a picture no larger than a
// decodable picture needs, a sound or a clip at most MaxMediaEntryBytes), and no entry may take
// the free space of the target's file system below a reserve that stays for the rest of the
// system. An entry beyond either is refused before anything is written.

#include <cstdint>
#include <stop_token>
#include <string>

#include "core/Expected.h"

namespace glimmer {

struct EntryLocation;

// Size of one copy step of a plain entry.
inline constexpr std::int64_t PlainChunkSize = 524288;

// The most a sound or a video clip may expand to: an hour of CD-quality WAV is 635 MB.
inline constexpr std::int64_t MaxMediaEntryBytes = std::int64_t{1} << 30;

// No bound beyond the format's own (sizes are 32-bit); the free-space reserve still holds.
inline constexpr std::int64_t AnyEntryBytes = 0x7FFFFFFF;

// The space extraction leaves free on the target's file system: a twentieth of its size, at
// least 64 MiB and at most 1 GiB.
std::int64_t FreeSpaceReserve(std::int64_t fileSystemBytes);

// Whether an entry of bytes fits a file system of totalBytes with availableBytes free, keeping
// the reserve.
bool LeavesReserve(std::int64_t bytes, std::int64_t availableBytes, std::int64_t totalBytes);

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
//
// What the entry can write (size; for a plain entry no more than the file holds after position)
// must not exceed maxSize, nor leave less than the reserve free where target lies: otherwise it
// is an error and target is not touched.
//
// A stop requested through stop (from another thread: extraction on a worker) ends the copy
// after the current chunk; that is an error, and target is removed.
Expected<Ok, Error> ExtractEntry(const std::string& exeName, const std::string& target,
                                 bool compressed, std::int64_t position, std::int64_t packedSize,
                                 std::int64_t size, std::int64_t maxSize = AnyEntryBytes,
                                 std::stop_token stop = {});

Expected<Ok, Error> ExtractEntry(const std::string& exeName, const std::string& target,
                                 const EntryLocation& entry, std::int64_t maxSize = AnyEntryBytes,
                                 std::stop_token stop = {});

}  // namespace glimmer
