// The picture of the package's banner section, for the options panel's banner area.
#pragma once

#include <QImage>
#include <cstdint>

namespace glimmer {

struct Package;

// Banner sections larger than this are not decoded (a web banner is a few kilobytes).
inline constexpr std::int64_t MaxBannerBytes = 8 * 1024 * 1024;

// The banner section decoded as a picture, its format told by its first bytes (BMP, JPEG, GIF,
// PNG, TIFF, icon); a null picture when there is no section or it is not a picture. The section
// is outside input: its place is checked against the file and it goes through the program's
// own picture decoders, by way of a file in the run's private temporary folder.
QImage LoadBannerPicture(const Package& package);

}  // namespace glimmer
