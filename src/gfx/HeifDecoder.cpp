/*
 * Decodes the primary picture of a HEIF file through libheif into an opaque QImage. The context
 * and image handle are held by unique_ptr with custom deleters, so every early return frees them.
 * The size from the file's boxes is checked against maxBytes before decoding, and the decoded
 * plane's size is checked again before use. The decoded pixels are wrapped in a QImage whose
 * cleanup function releases the libheif image, and OpaquePicture turns them into the returned
 * picture.
 */
#include "gfx/HeifDecoder.h"

#include <libheif/heif.h>

#include <memory>

#include "gfx/Blend.h"

namespace glimmer {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

// Falls back to a fixed text when libheif gives a null or empty message.
Unexpected<Error> HeifError(const heif_error& error) {
    return Fail(error.message != nullptr && *error.message != '\0' ? error.message
                                                                   : "cannot decode the picture");
}

// Cleanup function of the borrowed QImage: frees the libheif image once that QImage's buffer is no
// longer used.
void ReleaseImage(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

}  // namespace

Expected<QImage, Error> DecodeHeif(const std::string& path, qint64 maxBytes) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        return Fail("out of memory");
    }
    heif_error error = heif_context_read_from_file(context.get(), path.c_str(), nullptr);
    if (error.code != heif_error_Ok) {
        return HeifError(error);
    }
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok) {
        return HeifError(error);
    }
    std::unique_ptr<const heif_image_handle, HandleRelease> handle(rawHandle);
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0) {
        return Fail("the picture has no pixels");
    }
    // The sides come as int, so the qint64 product cannot overflow; 10000 x 10000 needs
    // 400,000,000 bytes.
    if (width * height * 4 > maxBytes) {
        return Fail("the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is larger than the loader accepts");
    }
    heif_image* image = nullptr;
    error = heif_decode_image(handle.get(), &image, heif_colorspace_RGB,
                              heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok || image == nullptr) {
        return HeifError(error);
    }
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image, heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image, heif_channel_interleaved);
    // The decoded plane can differ from the handle's size, so it is checked again.
    if (pixels == nullptr || decodedWidth <= 0 || decodedHeight <= 0 ||
        static_cast<qint64>(decodedWidth) * decodedHeight * 4 > maxBytes) {
        // No QImage owns the image yet, so it is released here.
        heif_image_release(image);
        return Fail("the decoded picture is not of the size the file gives");
    }
    // libheif's pixels are borrowed, not copied: the opaque copy below is the only one made.
    const QImage borrowed(pixels, decodedWidth, decodedHeight, stride, QImage::Format_RGBA8888,
                          ReleaseImage, image);
    QImage opaque = OpaquePicture(borrowed);
    if (opaque.isNull()) {
        return Fail("out of memory");
    }
    return opaque;
}

}  // namespace glimmer
