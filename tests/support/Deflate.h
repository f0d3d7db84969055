// zlib streams for fixtures, deflated piece by piece so that a large input (a gigabyte of zeros,
// a picture of 11000x11000 pixels) is never held in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "support/TestFiles.h"

struct z_stream_s;

namespace glimmer::test {

class DeflateStream {
public:
    // level as zlib's deflateInit takes it (9 the best compression, -1 zlib's default).
    explicit DeflateStream(int level = 9);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void Feed(const std::uint8_t* data, std::size_t size);
    void Feed(const Bytes& bytes) { Feed(bytes.data(), bytes.size()); }
    void FeedZeros(std::int64_t count);
    // Ends the stream and gives all of it.
    Bytes Finish();

private:
    void Pump(const std::uint8_t* data, std::size_t size, int flush);

    std::unique_ptr<z_stream_s> Stream;
    Bytes Out;
};

// The stream of head followed by zeroCount zeros.
Bytes DeflateWithZeros(const Bytes& head, std::int64_t zeroCount, int level = 9);

}  // namespace glimmer::test
