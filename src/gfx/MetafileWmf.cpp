// Windows metafiles through libwmf and its gd back end. libwmf's headers define macros that
// clash with Qt's, so they are seen by this file alone, and this file includes no Qt header
// after them.
#include <QByteArray>
#include <QImage>
#include <cstdio>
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

}  // namespace

Expected<QImage, std::string> DecodeWmf(const std::string& path, qint64 maxBytes) {
    WmfHandle handle;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    // Quiet: a damaged file is a failed load, not a message on stderr.
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&handle.Api, flags, &options) != wmf_E_None) {
        return MakeUnexpected(std::string("cannot start the metafile library"));
    }
    if (wmf_file_open(handle.Api, path.c_str()) != wmf_E_None) {
        return MakeUnexpected(std::string("not a Windows metafile"));
    }
    wmfD_Rect box{};
    if (wmf_scan(handle.Api, 0, &box) != wmf_E_None) {
        return MakeUnexpected(std::string("a damaged Windows metafile"));
    }
    // The scan gives the extent of what is drawn; a placeable metafile states its own frame,
    // which is what its size means. libwmf's device units are points.
    const wmfPlaceableMetaHeader& frame = handle.Api->PlaceableMetaHeader;
    if (handle.Api->File->placeable != 0 && frame.Inch > 0 && frame.Right > frame.Left &&
        frame.Bottom > frame.Top) {
        const double pointsPerUnit = 72.0 / frame.Inch;
        box.TL.x = static_cast<float>(frame.Left * pointsPerUnit);
        box.TL.y = static_cast<float>(frame.Top * pointsPerUnit);
        box.BR.x = static_cast<float>(frame.Right * pointsPerUnit);
        box.BR.y = static_cast<float>(frame.Bottom * pointsPerUnit);
    }
    // The metafile's own size, at the 96 dots per inch of the rest of the pictures.
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(handle.Api, &width, &height, 96.0, 96.0) != wmf_E_None || width == 0 ||
        height == 0 || width > 65535 || height > 65535 ||
        static_cast<qint64>(width) * height * 4 > maxBytes) {
        return MakeUnexpected(std::string("a Windows metafile of no usable size"));
    }
    // The drawing comes back as a PNG in an anonymous file: in its own-image mode the library
    // hands over a picture that only its private allocator could free.
    wmf_gd_t* device = WMF_GD_GetData(handle.Api);
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0) {
        return MakeUnexpected(std::string("the metafile library cannot write PNG"));
    }
    std::FILE* output = std::tmpfile();
    if (output == nullptr) {
        return MakeUnexpected(std::string("cannot make a file for the metafile's picture"));
    }
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->file = output;
    device->bbox = box;
    device->width = width;
    device->height = height;
    const bool played = wmf_play(handle.Api, 0, &box) == wmf_E_None;
    QByteArray png;
    if (played && std::fflush(output) == 0 && std::fseek(output, 0, SEEK_END) == 0) {
        const long length = std::ftell(output);
        if (length > 0 && length <= maxBytes && std::fseek(output, 0, SEEK_SET) == 0) {
            png.resize(length);
            if (std::fread(png.data(), 1, static_cast<std::size_t>(length), output) !=
                static_cast<std::size_t>(length)) {
                png.clear();
            }
        }
    }
    std::fclose(output);
    if (png.isEmpty()) {
        return MakeUnexpected(std::string("a damaged Windows metafile"));
    }
    QImage picture = QImage::fromData(png, "PNG");
    if (picture.isNull()) {
        return MakeUnexpected(std::string("the metafile library drew nothing"));
    }
    picture.convertTo(QImage::Format_RGB32);
    return picture;
}

}  // namespace glimmer
