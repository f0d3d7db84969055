// Making a picture file the desktop's wallpaper.
//
// The F2 key of a full-screen run (display/CurrentImageWallpaper) writes the picture on screen to a
// BMP file and then calls Apply once, on the GUI thread, with that file's absolute path. The
// desktop keeps reading the file after the call returns, so the caller leaves it where it is. Apply
// blocks until the desktop has the new setting (a settings write, a short helper program or a
// few X requests); it never shows anything itself and reports a failure as a value.
#pragma once

#include <string>

#include "core/Expected.h"

namespace glimmer {

// How the picture covers the desktop: at its own size in the middle (the rest black or the
// desktop's colour), or stretched to the whole desktop without keeping its aspect ratio.
enum class WallpaperStyle { Centred, Stretched };

class WallpaperSetter {
public:
    virtual ~WallpaperSetter() = default;

    // Makes the BMP file at path (absolute) the wallpaper of the running desktop with style.
    virtual Expected<Ok, Error> Apply(const std::string& path, WallpaperStyle style) = 0;
};

}  // namespace glimmer
