#include "PhotoJpeg.h"

#include <QTransform>

#include <memory>

#include "ExifOrientation.h"

namespace glimmer::pack {

namespace {

// TurboJPEG's handles and buffers, freed on every path.
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Bytes TakeBuffer(unsigned char* buffer, unsigned long size) {
    Bytes bytes(buffer, buffer + size);
    tjFree(buffer);
    return bytes;
}

std::string LastError(const Handle& handle) {
    return tjGetErrorStr2(handle.get());
}

// The transform that shows a photo of this EXIF orientation upright.
TJXOP UprightOperation(int orientation) {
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

bool Transposes(int orientation) {
    return orientation >= 5;
}

QSize UprightSize(QSize stored, int orientation) {
    return Transposes(orientation) ? stored.transposed() : stored;
}

Expected<JpegInfo, Error> ReadJpegInfo(const Bytes& jpeg) {
    const Handle handle(tjInitDecompress());
    int width = 0;
    int height = 0;
    JpegInfo info;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height,
                            &info.Subsampling, &info.Colorspace) != 0) {
        return Fail(LastError(handle));
    }
    info.Size = QSize(width, height);
    return info;
}

void ResetOrientation(Bytes& jpeg) {
    if (const auto tag = FindOrientation(jpeg)) {
        WriteOrientation(jpeg, *tag, 1);
    }
}

std::optional<Bytes> TurnLosslessly(const Bytes& jpeg, int orientation) {
    const Handle handle(tjInitTransform());
    tjtransform transform{};
    transform.op = UprightOperation(orientation);
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjTransform(handle.get(), jpeg.data(), jpeg.size(), 1, &out, &outSize, &transform, 0) !=
        0) {
        tjFree(out);
        return std::nullopt;
    }
    Bytes turned = TakeBuffer(out, outSize);
    ResetOrientation(turned);
    return turned;
}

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

Expected<QImage, Error> DecodeJpeg(const Bytes& jpeg, const JpegInfo& info, tjscalingfactor scale) {
    if (info.Colorspace == TJCS_CMYK || info.Colorspace == TJCS_YCCK) {
        return Fail("a CMYK photo is turned only when its size allows a lossless transform");
    }
    const bool gray = info.Colorspace == TJCS_GRAY;
    QImage picture(TJSCALED(info.Size.width(), scale), TJSCALED(info.Size.height(), scale),
                   gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (picture.isNull()) {
        return Fail("too large to decode here");
    }
    const Handle handle(tjInitDecompress());
    if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), picture.bits(), picture.width(),
                      static_cast<int>(picture.bytesPerLine()), picture.height(),
                      gray ? TJPF_GRAY : TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
        return Fail(LastError(handle));
    }
    return picture;
}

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

Expected<Bytes, Error> EncodeJpeg(const QImage& picture, int subsampling, int quality) {
    const bool gray = subsampling == TJSAMP_GRAY;
    const QImage pixels =
        picture.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const Handle handle(tjInitCompress());
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjCompress2(handle.get(), pixels.constBits(), pixels.width(),
                    static_cast<int>(pixels.bytesPerLine()), pixels.height(),
                    gray ? TJPF_GRAY : TJPF_RGB, &out, &outSize, subsampling, quality,
                    TJFLAG_ACCURATEDCT) != 0) {
        tjFree(out);
        return Fail(LastError(handle));
    }
    return TakeBuffer(out, outSize);
}

}  // namespace glimmer::pack
