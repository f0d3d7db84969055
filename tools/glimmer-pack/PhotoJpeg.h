// The JPEG operations that prepare photos, on TurboJPEG: reading a photo's size and sampling,
// turning it upright without loss, decoding it scaled, turning decoded pixels upright and
// encoding them again.
#pragma once

#include <turbojpeg.h>

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Expected.h"

namespace glimmer::pack {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Whether an EXIF orientation swaps width and height, and the size it shows a stored size at.
bool Transposes(int orientation);
QSize UprightSize(QSize stored, int orientation);

struct JpegInfo {
    QSize Size;
    int Subsampling = TJSAMP_444;
    int Colorspace = TJCS_YCbCr;
};

// Sets the photo's EXIF orientation, if it has one, to upright.
void ResetOrientation(Bytes& jpeg);

// The smallest DCT scaling whose result still covers needed, so that only a smooth reduction
// is left to do.
tjscalingfactor DecodeScale(QSize stored, QSize needed);

// The pixels as the EXIF orientation says they are meant to be seen.
QImage Upright(const QImage& picture, int orientation);

// The source's chroma subsampling, turned with the picture; uncommon ones become 4:4:4.
int EncodingSubsampling(const JpegInfo& info, int orientation);

// TurboJPEG's handles and the buffers of decoded pixels and encoded bytes, kept from photo to
// photo so that preparing many photos allocates (and faults in) their memory once. One per
// thread: the pictures and bytes it returns are its own and valid until its next call.
class JpegCodec {
public:
    JpegCodec();
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;
    ~JpegCodec();

    Expected<JpegInfo, Error> ReadInfo(ByteView jpeg);

    // The photo turned upright block by block, with its markers copied; nothing when partial
    // edge blocks make a perfect transform impossible.
    std::optional<Bytes> TurnLosslessly(ByteView jpeg, int orientation);

    // The pixels decoded at scale, in the codec's own buffer (RGB32, or Grayscale8 for a grey
    // photo); valid until the next Decode.
    Expected<QImage, Error> Decode(ByteView jpeg, const JpegInfo& info, tjscalingfactor scale);

    // The picture encoded, in the codec's own buffer; valid until the next Encode.
    Expected<ByteView, Error> Encode(const QImage& picture, int subsampling, int quality);

private:
    struct Handles;
    std::unique_ptr<Handles> Tj;
    std::vector<std::uint32_t> Pixels;  // 32-bit words keep QImage's rows aligned
    unsigned char* Encoded = nullptr;   // tjAlloc'd, EncodedCapacity bytes
    unsigned long EncodedCapacity = 0;
};

}  // namespace glimmer::pack
