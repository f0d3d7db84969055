#include "config/BannerPicture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "gfx/PictureLoader.h"
#include "package/PackageFile.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

// The extension of the picture format that bytes begin with, or empty.
std::string_view ExtensionOf(const std::vector<char>& bytes) {
    auto startsWith = [&](std::string_view magic) {
        return bytes.size() >= magic.size() &&
               std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    };
    if (startsWith("BM")) {
        return ".bmp";
    }
    if (startsWith("\xFF\xD8\xFF")) {
        return ".jpg";
    }
    if (startsWith("GIF87a") || startsWith("GIF89a")) {
        return ".gif";
    }
    if (startsWith("\x89PNG\r\n\x1A\n")) {
        return ".png";
    }
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4))) {
        return ".tif";
    }
    if (startsWith(std::string_view("\0\0\1\0", 4))) {
        return ".ico";
    }
    return {};
}

}  // namespace

QImage LoadBannerPicture(const Package& package) {
    const EntryLocation entry = package.BannerEntry();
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
    const std::string_view extension = ExtensionOf(bytes);
    const std::string folder = GetTempFolder();
    if (extension.empty() || folder.empty()) {
        return {};
    }
    const std::string path = folder + "SSBANNER" + std::string(extension);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
