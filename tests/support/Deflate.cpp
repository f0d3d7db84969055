/*
 * Keeps one zlib deflate stream whose compressed output piles up in Out as input arrives, so a
 * large input is compressed piece by piece. Feed and FeedZeros pass input through Pump without
 * flushing. Finish pumps with Z_FINISH and hands over everything gathered, so it is the last call.
 */
#include "support/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace glimmer::test {

DeflateStream::DeflateStream(int level) : Stream(std::make_unique<z_stream>()) {
    if (deflateInit(Stream.get(), level) != Z_OK) {
        throw std::runtime_error("deflateInit failed");
    }
}

DeflateStream::~DeflateStream() {
    deflateEnd(Stream.get());
}

// Runs deflate into a 64 KiB buffer until a round leaves room free in it. A full buffer means zlib
// may still hold output, so the loop goes again; with Z_FINISH the same test drains the stream's
// whole tail.
void DeflateStream::Pump(const std::uint8_t* data, std::size_t size, int flush) {
    std::array<std::uint8_t, 1 << 16> buffer{};
    Stream->next_in = const_cast<std::uint8_t*>(data);
    Stream->avail_in = static_cast<uInt>(size);
    do {
        Stream->next_out = buffer.data();
        Stream->avail_out = static_cast<uInt>(buffer.size());
        deflate(Stream.get(), flush);
        Out.insert(Out.end(), buffer.data(), buffer.data() + (buffer.size() - Stream->avail_out));
    } while (Stream->avail_out == 0);
}

void DeflateStream::Feed(const std::uint8_t* data, std::size_t size) {
    Pump(data, size, Z_NO_FLUSH);
}

// Feeds from one shared 1 MiB block of zeros, at most a block per Feed: 2.5 MiB takes feeds of 1,
// 1 and 0.5 MiB. A count of zero or less feeds nothing.
void DeflateStream::FeedZeros(std::int64_t count) {
    static const std::vector<std::uint8_t> zeros(1 << 20, 0);
    for (std::int64_t left = count; left > 0;) {
        const auto step = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(zeros)));
        Feed(zeros.data(), step);
        left -= static_cast<std::int64_t>(step);
    }
}

Bytes DeflateStream::Finish() {
    Pump(nullptr, 0, Z_FINISH);
    return std::move(Out);
}

Bytes DeflateWithZeros(const Bytes& head, std::int64_t zeroCount, int level) {
    DeflateStream stream(level);
    stream.Feed(head);
    stream.FeedZeros(zeroCount);
    return stream.Finish();
}

}  // namespace glimmer::test
