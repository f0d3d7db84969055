/*
 * Decodes the package's banner section into an image, returning a null image on any failure. It
 * checks the entry's place against the file, reads the bytes, and names the format from their
 * content. The bytes are then written to a temporary file named SSBANNER plus that extension,
 * decoded from there, and the file is deleted.
 */
#include "config/BannerPicture.h"

#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "gfx/PictureLoader.h"
#include "package/PackageFile.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

QImage LoadBannerPicture(const Package& package) {
    const EntryLocation entry = package.BannerEntry();
    // Compares against FileSize minus Size instead of adding, so a huge Position cannot overflow.
    // For example, with a 1000-byte file and a 200-byte section, positions 0 to 800 pass.
    if (entry.Size <= 0 || entry.Size > MaxBannerBytes || entry.Position < 0 ||
        entry.Position > package.FileSize - entry.Size) {
        return {};
    }
    auto file = PackageFile::Open(package.FilePath);
    if (!file) {
        return {};
    }
    std::vector<char> bytes(static_cast<std::size_t>(entry.Size));
    if (!file->ReadExactly(entry.Position, bytes.data(), entry.Size)) {
        return {};
    }
    const std::string_view extension =
        PictureExtensionOfContent(std::string_view(bytes.data(), bytes.size()));
    const std::string folder = GetTempFolder();
    if (extension.empty() || folder.empty()) {
        return {};
    }
    const std::string path = folder + "SSBANNER" + std::string(extension);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed or short write removes the partial file; the enclosing block closes the stream
        // before LoadPicture reads it.
        if (!out) {
            std::remove(path.c_str());
            return {};
        }
    }
    auto picture = LoadPicture(path, extension);
    std::remove(path.c_str());
    return picture ? *picture : QImage();
}

}  // namespace glimmer
