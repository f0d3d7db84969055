// F2 during a full-screen run: the picture item on screen becomes the desktop wallpaper.
//
// The item's own file is used, not the composed screen: no background, mask, caption, picture
// effect or size mode. A BMP item is copied as it is; any other picture is decoded and saved as
// a BMP of its own size. The file always has the same name, in the user's data folder, and is
// replaced whole (written beside it, then renamed over it), so the desktop never reads a
// half-written picture. Then the desktop is asked to show it, centred or stretched as the
// run's size option says.
//
// GUI thread only. Nothing here shows a message box: a failure is returned, and the caller shows
// its Detail to the user. The slideshow goes on either way.
#pragma once

#include <string>
#include <string_view>

#include "core/Expected.h"
#include "platform/WallpaperSetter.h"

namespace glimmer {

class ImageControl;
struct Package;

// Drawn on the picture on screen while the wallpaper is being set.
inline constexpr std::string_view WallpaperMessage = "Setting this picture as wallpaper";

// The wallpaper file: $XDG_DATA_HOME/Glimmerbox/Screen Saver Wallpaper.bmp, or under
// ~/.local/share when XDG_DATA_HOME is not an absolute path. Empty when HOME is not set either.
std::string WallpaperFilePath();

// The size option Stretch 1 (stretch to fill the screen) stretches the wallpaper; every other
// value centres it.
WallpaperStyle WallpaperStyleFor(int stretch);

// Makes item wallpaperItem of package the desktop wallpaper; a negative wallpaperItem (a video
// on screen, or no picture yet) does nothing. image is the main image control: its stored
// picture gets WallpaperMessage at (100, 200) and is shown again. stretch is the run's Stretch
// option. On failure the desktop's setting and an earlier wallpaper file are left as they were,
// and no temporary file stays behind.
Expected<Ok, Error> SetCurrentImageAsWallpaper(const Package& package, int wallpaperItem,
                                               ImageControl& image, int stretch,
                                               WallpaperSetter& wallpaper);

}  // namespace glimmer
