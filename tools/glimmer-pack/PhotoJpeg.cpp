/*
 * Wraps TurboJPEG to prepare photos. It can read a JPEG's size and sampling, turn it upright by
 * its EXIF orientation losslessly, or decode it (scaled), turn the pixels with Qt and encode them
 * again. JpegCodec keeps its three handles and two buffers from photo to photo. Decode's image
 * points into Pixels and Encode's view into Encoded, so each result is valid only until the next
 * call of the same method or the codec's end.
 */
#include "PhotoJpeg.h"

#include <QTransform>

#include <limits>

#include "ExifOrientation.h"

namespace glimmer::pack {

namespace {

// TurboJPEG's handles, freed on every path.
struct HandleCloser {
    // unique_ptr calls this deleter only for a handle that is not null.
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The message of the last failure on this handle, copied into a string.
std::string LastError(const Handle& handle) {
    return tjGetErrorStr2(handle.get());
}

// The transform that shows a photo of this EXIF orientation upright.
TJXOP UprightOperation(int orientation) {
    // Orientation 1, and any value outside 2 to 8, needs no turning.
    switch (orientation) {
        case 2:
            return TJXOP_HFLIP;
        case 3:
            return TJXOP_ROT180;
        case 4:
            return TJXOP_VFLIP;
        case 5:
            return TJXOP_TRANSPOSE;
        case 6:
            return TJXOP_ROT90;
        case 7:
            return TJXOP_TRANSVERSE;
        case 8:
            return TJXOP_ROT270;
        default:
            return TJXOP_NONE;
    }
}

}  // namespace

struct JpegCodec::Handles {
    Handle Decompressor{tjInitDecompress()};
    Handle Compressor{tjInitCompress()};
    Handle Transformer{tjInitTransform()};
};

// Orientations 5 to 8 put the picture's rows along its height, so width and height swap.
bool Transposes(int orientation) {
    return orientation >= 5;
}

// For instance, a 4000x3000 photo stored with orientation 6 shows as 3000x4000.
QSize UprightSize(QSize stored, int orientation) {
    return Transposes(orientation) ? stored.transposed() : stored;
}

// Once the pixels are upright, the tag is set to 1 so that viewers do not turn the photo again; a
// photo without the tag is left as it is.
void ResetOrientation(Bytes& jpeg) {
    if (const auto tag = FindOrientation(jpeg)) {
        WriteOrientation(jpeg, *tag, 1);
    }
}

// Picks the smallest scale whose width and height still cover needed, starting from full size.
// 4000x3000 needing 900x600 takes 1/4 (1000x750), since 1/8 gives only 500x375.
tjscalingfactor DecodeScale(QSize stored, QSize needed) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const int w = TJSCALED(stored.width(), f);
        const int h = TJSCALED(stored.height(), f);
        if (w >= needed.width() && h >= needed.height() && w < TJSCALED(stored.width(), best)) {
            best = f;
        }
    }
    return best;
}

// Does with Qt what UprightOperation asks of TurboJPEG: 3 is a turn of 180 degrees as two mirrors,
// and 5 and 7 are a quarter turn followed by a mirror.
QImage Upright(const QImage& picture, int orientation) {
    switch (orientation) {
        case 2:
            return picture.mirrored(true, false);
        case 3:
            return picture.mirrored(true, true);
        case 4:
            return picture.mirrored(false, true);
        case 5:
            return picture.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return picture.transformed(QTransform().rotate(90));
        case 7:
            return picture.transformed(QTransform().rotate(90)).mirrored(false, true);
        case 8:
            return picture.transformed(QTransform().rotate(270));
        default:
            return picture;
    }
}

// A quarter turn moves the halved chroma axis, so 4:2:2 (halved across) becomes 4:4:0 (halved
// down) and the reverse. Any other sampling is encoded as 4:4:4, with full chroma.
int EncodingSubsampling(const JpegInfo& info, int orientation) {
    switch (info.Subsampling) {
        case TJSAMP_GRAY:
        case TJSAMP_444:
        case TJSAMP_420:
            return info.Subsampling;
        case TJSAMP_422:
            return Transposes(orientation) ? TJSAMP_440 : TJSAMP_422;
        case TJSAMP_440:
            return Transposes(orientation) ? TJSAMP_422 : TJSAMP_440;
        default:
            return TJSAMP_444;
    }
}

JpegCodec::JpegCodec() : Tj(std::make_unique<Handles>()) {}

JpegCodec::~JpegCodec() {
    tjFree(Encoded);
}

// Size is the stored size, before any turning by orientation.
Expected<JpegInfo, Error> JpegCodec::ReadInfo(ByteView jpeg) {
    int width = 0;
    int height = 0;
    JpegInfo info;
    if (tjDecompressHeader3(Tj->Decompressor.get(), jpeg.data(), jpeg.size(), &width, &height,
                            &info.Subsampling, &info.Colorspace) != 0) {
        return Fail(LastError(Tj->Decompressor));
    }
    info.Size = QSize(width, height);
    return info;
}

// TJXOPT_PERFECT makes the transform fail, rather than drop partial edge blocks, when the size is
// not a whole number of blocks. The caller then gets nullopt and must decode instead. out is freed
// on failure too, and the result is copied out of TurboJPEG's buffer before the tag is reset.
std::optional<Bytes> JpegCodec::TurnLosslessly(ByteView jpeg, int orientation) {
    tjtransform transform{};
    transform.op = UprightOperation(orientation);
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjTransform(Tj->Transformer.get(), jpeg.data(), jpeg.size(), 1, &out, &outSize, &transform,
                    0) != 0) {
        tjFree(out);
        return std::nullopt;
    }
    Bytes turned(out, out + outSize);
    tjFree(out);
    ResetOrientation(turned);
    return turned;
}

Expected<QImage, Error> JpegCodec::Decode(ByteView jpeg, const JpegInfo& info,
                                          tjscalingfactor scale) {
    if (info.Colorspace == TJCS_CMYK || info.Colorspace == TJCS_YCCK) {
        return Fail("a CMYK photo is turned only when its size allows a lossless transform");
    }
    const bool gray = info.Colorspace == TJCS_GRAY;
    const int width = TJSCALED(info.Size.width(), scale);
    const int height = TJSCALED(info.Size.height(), scale);
    const int pixelBytes = gray ? 1 : 4;
    // Each line is padded to a multiple of four bytes, which QImage requires. A gray width of 1001
    // takes 1004 bytes, while BGRX lines are never padded.
    const std::size_t lineWords = (static_cast<std::size_t>(width) * pixelBytes + 3) / 4;
    const std::size_t words = lineWords * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || words > Pixels.max_size()) {
        return Fail("too large to decode here");
    }
    // Pixels only grows, so a later smaller photo reuses the memory.
    if (Pixels.size() < words) {
        Pixels.resize(words);
    }
    auto* bits = reinterpret_cast<uchar*>(Pixels.data());
    const auto bytesPerLine = static_cast<int>(lineWords * 4);
    // Qt's RGB32 is B, G, R, X in memory on little-endian machines, TurboJPEG's BGRX.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (tjDecompress2(Tj->Decompressor.get(), jpeg.data(), jpeg.size(), bits, width, bytesPerLine,
                      height, gray ? TJPF_GRAY : TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0) {
        return Fail(LastError(Tj->Decompressor));
    }
    // The image wraps Pixels without copying, so the next Decode overwrites or moves it.
    return QImage(bits, width, height, bytesPerLine,
                  gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

Expected<ByteView, Error> JpegCodec::Encode(const QImage& picture, int subsampling, int quality) {
    const bool gray = subsampling == TJSAMP_GRAY;
    const QImage pixels =
        picture.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    // Room for the worst case, so that TurboJPEG never reallocates the buffer behind our back.
    const unsigned long needed = tjBufSize(pixels.width(), pixels.height(), subsampling);
    // tjBufSize returns -1 on bad input, and tjAlloc takes an int, hence both checks.
    if (needed == static_cast<unsigned long>(-1) || needed > std::numeric_limits<int>::max()) {
        return Fail(LastError(Tj->Compressor));
    }
    if (needed > EncodedCapacity) {
        tjFree(Encoded);
        Encoded = tjAlloc(static_cast<int>(needed));
        // Capacity falls to zero when allocation fails, so the next call tries again.
        EncodedCapacity = Encoded == nullptr ? 0 : needed;
        if (Encoded == nullptr) {
            return Fail("out of memory");
        }
    }
    // With TJFLAG_NOREALLOC, size tells TurboJPEG how much room Encoded has, and on return it
    // holds the encoded length.
    unsigned long size = EncodedCapacity;
    if (tjCompress2(Tj->Compressor.get(), pixels.constBits(), pixels.width(),
                    static_cast<int>(pixels.bytesPerLine()), pixels.height(),
                    gray ? TJPF_GRAY : TJPF_BGRX, &Encoded, &size, subsampling, quality,
                    TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC) != 0) {
        return Fail(LastError(Tj->Compressor));
    }
    // The view points into Encoded and is valid until the next Encode.
    return ByteView(Encoded, size);
}

}  // namespace glimmer::pack
