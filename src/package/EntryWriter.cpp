/*
 * Streams one entry's bytes, from its file or from memory, into a sink, either copied straight to
 * the package stream or passed through zlib deflate. Each chunk read is counted on the shared
 * ProgressState. ForEachChunk is the only reader; Deflate wraps it and pushes every chunk through
 * one z_stream, finishing the stream only after the last chunk has been read. WriteEntry chooses
 * between the two paths and fills a Written record, and DeflateToMemory runs the same deflate into
 * a vector instead of a stream.
 */
#include "package/EntryWriter.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace glimmer {

namespace {

// One mebibyte: the size of the file read buffer and of the deflate output buffer.
constexpr std::size_t CopyChunk = 1024 * 1024;

std::string Describe(const EntrySource& source) {
    // An entry with no file name is held in Bytes, so error messages name it this way.
    return source.File.empty() ? std::string("an in-memory entry") : source.File.string();
}

// Feeds an entry's bytes to a consumer chunk by chunk.
template <typename Consume>
Expected<std::int64_t, Error> ForEachChunk(const EntrySource& source, Consume consume) {
    // An in-memory entry is handed over in a single call, even when Bytes is empty, and its whole
    // length is the total.
    if (source.File.empty()) {
        consume(source.Bytes.data(), source.Bytes.size());
        return static_cast<std::int64_t>(source.Bytes.size());
    }
    std::ifstream in(source.File, std::ios::binary);
    if (!in) {
        return Fail("cannot open " + source.File.string());
    }
    std::vector<std::uint8_t> buffer(CopyChunk);
    std::int64_t total = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()),
                static_cast<std::streamsize>(buffer.size()));
        // At end of file read sets failbit but gcount still reports the partial count, so the last
        // short chunk is consumed before the loop stops; a zero count means nothing was left.
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) {
            break;
        }
        consume(buffer.data(), n);
        total += static_cast<std::int64_t>(n);
    }
    // Only bad() is an error here: eof and fail are the normal way the loop above ends.
    if (in.bad()) {
        return Fail("cannot read " + source.File.string());
    }
    return total;
}

// Deflates an entry into a consumer; returns the compressed length.
template <typename Emit>
Expected<std::int64_t, Error> Deflate(const EntrySource& source, Emit emit,
                                      ProgressState& progress) {
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return Fail("cannot start zlib");
    }
    std::vector<unsigned char> output(CopyChunk);
    std::int64_t packed = 0;
    // Feeds one input chunk and drains deflate's output. A full output buffer (avail_out 0) means
    // more may be pending, so it loops until deflate leaves room; a chunk that yields 2.5 MiB is
    // emitted as 1, 1 and 0.5 MiB.
    auto pump = [&](const std::uint8_t* data, std::size_t count, int flush) {
        stream.next_in = const_cast<std::uint8_t*>(data);
        stream.avail_in = static_cast<uInt>(count);
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            deflate(&stream, flush);
            const std::size_t produced = output.size() - stream.avail_out;
            emit(output.data(), produced);
            packed += static_cast<std::int64_t>(produced);
        } while (stream.avail_out == 0);
    };
    auto read = ForEachChunk(source, [&](const std::uint8_t* data, std::size_t count) {
        pump(data, count, Z_NO_FLUSH);
        progress.Advance(count);
    });
    // The stream is finished only after every chunk was read; on a read error deflateEnd still
    // runs before the error is returned.
    if (read) {
        pump(nullptr, 0, Z_FINISH);
    }
    deflateEnd(&stream);
    if (!read) {
        return MakeUnexpected(read.Error());
    }
    return packed;
}

}  // namespace

Expected<std::int64_t, Error> SourceSize(const EntrySource& source) {
    if (source.File.empty()) {
        return static_cast<std::int64_t>(source.Bytes.size());
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(source.File, error);
    if (error) {
        return Fail("cannot read " + source.File.string() + ": " + error.message());
    }
    return static_cast<std::int64_t>(size);
}

Expected<Written, Error> WriteEntry(std::ostream& out, const EntrySource& source, bool compress,
                                    ProgressState& progress) {
    auto emit = [&](const void* data, std::size_t count) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
    };
    Written result;
    if (compress) {
        // The entry's own length is taken from SourceSize after deflating; if that lookup fails,
        // Size is recorded as 0.
        TRY_ASSIGN(auto packed, Deflate(source, emit, progress));
        auto size = SourceSize(source);
        result = {size ? *size : 0, packed, packed};
    } else {
        const auto copy = [&](const std::uint8_t* data, std::size_t count) {
            emit(data, count);
            progress.Advance(count);
        };
        TRY_ASSIGN(const std::int64_t size, ForEachChunk(source, copy));
        // A plain entry stores exactly its own bytes, so PackedSize stays 0 and Stored equals
        // Size.
        result = {size, 0, size};
    }
    // Writes are not checked one by one; the stream's state after the whole entry tells whether
    // any of them failed.
    if (!out) {
        return Fail("cannot write the package");
    }
    // Checked after writing, against the entry's own length: a 3 GB source fails here even when
    // its compressed form is small.
    if (result.Size > MaxPackageBytes) {
        return Fail(Describe(source) + " is larger than a package can hold");
    }
    return result;
}

Expected<std::vector<std::uint8_t>, Error> DeflateToMemory(const EntrySource& source,
                                                           ProgressState& progress) {
    std::vector<std::uint8_t> packed;
    auto emit = [&](const void* data, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        packed.insert(packed.end(), p, p + count);
    };
    // Only the error is needed here, since packed already holds every byte Deflate emitted.
    TRY(Deflate(source, emit, progress));
    return packed;
}

}  // namespace glimmer
