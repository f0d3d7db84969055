/*
 * Gets the preview bitmap out of a package and fits it to an area. ReadPreviewPicture checks the
 * trailer and the preview section's bounds, extracts that section to a temporary file and loads
 * it. StretchPreviewPicture then paints the picture over a black canvas of the area's size, and
 * LoadPreviewImage runs the two in order.
 */
#include "display/PreviewImage.h"

#include <QPainter>
#include <array>
#include <cstring>
#include <filesystem>

#include "gfx/PictureLoader.h"
#include "package/ExtractEntry.h"
#include "package/PackageFile.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

QImage ReadPreviewPicture(const std::string& packagePath) {
    auto file = PackageFile::Open(packagePath);
    if (!file) {
        return {};
    }
    std::array<std::uint8_t, TrailerSize> trailer{};
    // The trailer is the file's last TrailerSize bytes: the header first, then the package mark. A
    // short read or a different mark means there is no package.
    if (!file->ReadExactly(file->Size() - TrailerSize, trailer.data(), TrailerSize) ||
        std::memcmp(trailer.data() + HeaderSize, PackageMark.data(), PackageMark.size()) != 0) {
        return {};
    }
    Package package;
    package.FilePath = packagePath;
    package.FileSize = file->Size();
    package.Header =
        DecodeHeader(std::span<const std::uint8_t, HeaderSize>(trailer.data(), HeaderSize));
    const PackageHeader& header = package.Header;
    // These fields are checked before PreviewEntry derives a location from them.
    if (header.PreviewSize <= 0 || header.PackageSize < 0 ||
        header.PackageSize > package.FileSize || header.EntryDataSize < 0) {
        return {};
    }
    const EntryLocation preview = package.PreviewEntry();
    // Size is compared with the room left after Position, so a huge Size cannot overflow a sum.
    if (preview.Position < 0 || preview.Position > package.FileSize ||
        preview.Size > package.FileSize - preview.Position) {
        return {};
    }
    const std::string picturePath = GetTempFolder() + "SSIMG.BMP";
    const auto extracted = ExtractEntry(packagePath, picturePath, preview, MaxPictureFileBytes);
    QImage picture;
    if (extracted) {
        if (auto loaded = LoadPicture(picturePath, ".BMP")) {
            picture = std::move(*loaded);
        }
    }
    // The temporary file is removed whether or not loading worked. The error_code overload reports
    // a failed removal instead of throwing.
    std::error_code ignored;
    std::filesystem::remove(picturePath, ignored);
    return picture;
}

QImage LoadPreviewImage(const std::string& packagePath, QSize area) {
    if (area.isEmpty()) {
        return {};
    }
    return StretchPreviewPicture(ReadPreviewPicture(packagePath), area);
}

QImage StretchPreviewPicture(const QImage& picture, QSize area) {
    if (area.isEmpty()) {
        return {};
    }
    QImage shown(area, QImage::Format_RGB32);
    // If allocation fails, the null image is returned as it is.
    if (shown.isNull()) {
        return shown;
    }
    shown.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Source mode replaces the black outright, so the picture's alpha is not blended.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(QPoint(0, 0), area), picture);
    }
    return shown;
}

}  // namespace glimmer
