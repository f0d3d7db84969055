// Windows metafiles through libwmf and its gd back end. libwmf's headers define macros that
// clash with Qt's, so they are seen by this file alone, and this file includes no Qt header
// after them.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/Metafile.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace glimmer {

namespace {

// The library's handle, destroyed on every way out.
struct WmfHandle {
    wmfAPI* Api = nullptr;
    ~WmfHandle() {
        if (Api != nullptr) {
            wmf_api_destroy(Api);
        }
    }
};

std::uint32_t Read16(const QByteArray& bytes, qsizetype at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t Read32(const QByteArray& bytes, qsizetype at) {
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// Where a record's device-independent bitmap starts, counted from the record's start, for the
// records that carry one; 0 for the others.
qsizetype BitmapOffset(std::uint32_t function) {
    switch (function) {
        case 0x0940:  // DIBBITBLT: raster operation (2 words) and 6 coordinates
            return 6 + 16;
        case 0x0B41:  // DIBSTRETCHBLT: raster operation and 8 coordinates
            return 6 + 20;
        case 0x0F43:  // STRETCHDIB: raster operation, colour usage and 8 coordinates
            return 6 + 22;
        case 0x0D33:  // SETDIBTODEV: colour usage, scan lines and 7 coordinates
            return 6 + 18;
        case 0x0142:  // DIBCREATEPATTERNBRUSH: style and colour usage
            return 6 + 4;
        default:
            return 0;
    }
}

// The largest bitmap the metafile's records claim, in bytes at 4 a pixel. libwmf allocates a
// bitmap at the size its header claims before reading a pixel of it; when that allocation fails
// it leaves the bitmap out without an error, so the claim is checked here.
qint64 LargestBitmapBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = file.readAll();
    qsizetype at = bytes.size() >= 22 && Read32(bytes, 0) == 0x9AC6CDD7 ? 22 : 0;
    if (at + 18 > bytes.size()) {
        return 0;
    }
    at += 2 * static_cast<qsizetype>(Read16(bytes, at + 2));  // the header's own size, in words
    qint64 largest = 0;
    while (at + 6 <= bytes.size()) {
        const qint64 words = Read32(bytes, at);
        const std::uint32_t function = Read16(bytes, at + 4);
        if (words < 3 || function == 0) {
            break;
        }
        const qsizetype bitmap = BitmapOffset(function);
        if (bitmap > 0 && 2 * words >= bitmap + 12 && at + bitmap + 12 <= bytes.size()) {
            const qsizetype info = at + bitmap;
            const std::uint32_t headerSize = Read32(bytes, info);
            qint64 width = 0;
            qint64 height = 0;
            if (headerSize == 12) {  // BITMAPCOREHEADER
                width = Read16(bytes, info + 4);
                height = Read16(bytes, info + 6);
            } else if (headerSize >= 40 && info + 12 <= bytes.size()) {
                width = std::abs(
                    static_cast<qint64>(static_cast<std::int32_t>(Read32(bytes, info + 4))));
                height = std::abs(
                    static_cast<qint64>(static_cast<std::int32_t>(Read32(bytes, info + 8))));
            }
            largest = std::max(largest, width * height * 4);
        }
        if (2 * words > bytes.size() - at) {
            break;
        }
        at += static_cast<qsizetype>(2 * words);
    }
    return largest;
}

// The scan gives the extent of what is drawn; a placeable metafile states its own frame, which
// is what its size means. libwmf's device units are points.
void UsePlaceableFrame(const wmfAPI& api, wmfD_Rect& box) {
    const wmfPlaceableMetaHeader& frame = api.PlaceableMetaHeader;
    if (api.File->placeable != 0 && frame.Inch > 0 && frame.Right > frame.Left &&
        frame.Bottom > frame.Top) {
        const double pointsPerUnit = 72.0 / frame.Inch;
        box.TL.x = static_cast<float>(frame.Left * pointsPerUnit);
        box.TL.y = static_cast<float>(frame.Top * pointsPerUnit);
        box.BR.x = static_cast<float>(frame.Right * pointsPerUnit);
        box.BR.y = static_cast<float>(frame.Bottom * pointsPerUnit);
    }
}

// What was written to file, from its start; empty when it cannot be read back or holds more
// than maxBytes.
QByteArray ReadBack(std::FILE* file, qint64 maxBytes) {
    QByteArray bytes;
    if (std::fflush(file) == 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length > 0 && length <= maxBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(length);
            if (std::fread(bytes.data(), 1, static_cast<std::size_t>(length), file) !=
                static_cast<std::size_t>(length)) {
                bytes.clear();
            }
        }
    }
    return bytes;
}

// Plays the opened metafile's box into a PNG of width x height. The drawing comes back as a PNG
// in an anonymous file: in its own-image mode the library hands over a picture that only its
// private allocator could free.
Expected<QByteArray, Error> PlayToPng(wmfAPI* api, const wmfD_Rect& box, unsigned int width,
                                      unsigned int height, qint64 maxBytes) {
    wmf_gd_t* device = WMF_GD_GetData(api);
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0) {
        return Fail("the metafile library cannot write PNG");
    }
    std::FILE* output = std::tmpfile();
    if (output == nullptr) {
        return Fail("cannot make a file for the metafile's picture");
    }
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->file = output;
    device->bbox = box;
    device->width = width;
    device->height = height;
    wmfD_Rect played = box;
    // A drawing whose memory ran out on the way (a bitmap record of absurd size under the
    // decoding process's memory limit) is incomplete, and a broken picture.
    const bool complete =
        wmf_play(api, 0, &played) == wmf_E_None && WMF_ERROR_STATE(api) == wmf_E_None;
    QByteArray png;
    if (complete) {
        png = ReadBack(output, maxBytes);
    }
    std::fclose(output);
    if (png.isEmpty()) {
        return Fail("a damaged Windows metafile");
    }
    return png;
}

}  // namespace

Expected<QImage, Error> DecodeWmf(const std::string& path, qint64 maxBytes) {
    if (LargestBitmapBytes(path) > maxBytes) {
        return Fail("a Windows metafile with a bitmap of unusable size");
    }
    WmfHandle handle;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    // Quiet: a damaged file is a failed load, not a message on stderr.
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&handle.Api, flags, &options) != wmf_E_None) {
        return Fail("cannot start the metafile library");
    }
    if (wmf_file_open(handle.Api, path.c_str()) != wmf_E_None) {
        return Fail("not a Windows metafile");
    }
    wmfD_Rect box{};
    if (wmf_scan(handle.Api, 0, &box) != wmf_E_None) {
        return Fail("a damaged Windows metafile");
    }
    UsePlaceableFrame(*handle.Api, box);
    // The metafile's own size, at the 96 dots per inch of the rest of the pictures.
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(handle.Api, &width, &height, 96.0, 96.0) != wmf_E_None || width == 0 ||
        height == 0 || width > 65535 || height > 65535 ||
        static_cast<qint64>(width) * height * 4 > maxBytes) {
        return Fail("a Windows metafile of no usable size");
    }
    TRY_ASSIGN(auto png, PlayToPng(handle.Api, box, width, height, maxBytes));
    QImage picture = QImage::fromData(png, "PNG");
    if (picture.isNull()) {
        return Fail("the metafile library drew nothing");
    }
    picture.convertTo(QImage::Format_RGB32);
    return picture;
}

}  // namespace glimmer
