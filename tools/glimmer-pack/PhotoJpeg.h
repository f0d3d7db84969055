// The JPEG operations that prepare photos, on TurboJPEG: reading a photo's size and sampling,
// turning it upright without loss, decoding it scaled, turning decoded pixels upright and
// encoding them again.
#pragma once

#include <turbojpeg.h>

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Expected.h"

namespace glimmer::pack {

using Bytes = std::vector<std::uint8_t>;

// Whether an EXIF orientation swaps width and height, and the size it shows a stored size at.
bool Transposes(int orientation);
QSize UprightSize(QSize stored, int orientation);

struct JpegInfo {
    QSize Size;
    int Subsampling = TJSAMP_444;
    int Colorspace = TJCS_YCbCr;
};

Expected<JpegInfo, Error> ReadJpegInfo(const Bytes& jpeg);

// Sets the photo's EXIF orientation, if it has one, to upright.
void ResetOrientation(Bytes& jpeg);

// The photo turned upright block by block, with its markers copied; nothing when partial edge
// blocks make a perfect transform impossible.
std::optional<Bytes> TurnLosslessly(const Bytes& jpeg, int orientation);

// The smallest DCT scaling whose result still covers needed, so that only a smooth reduction
// is left to do.
tjscalingfactor DecodeScale(QSize stored, QSize needed);

Expected<QImage, Error> DecodeJpeg(const Bytes& jpeg, const JpegInfo& info, tjscalingfactor scale);

// The pixels as the EXIF orientation says they are meant to be seen.
QImage Upright(const QImage& picture, int orientation);

// The source's chroma subsampling, turned with the picture; uncommon ones become 4:4:4.
int EncodingSubsampling(const JpegInfo& info, int orientation);

Expected<Bytes, Error> EncodeJpeg(const QImage& picture, int subsampling, int quality);

}  // namespace glimmer::pack
