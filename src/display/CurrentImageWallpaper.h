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

#include <QFont>
#include <QImage>
#include <QRect>
#include <string>
#include <string_view>

#include "core/Expected.h"
#include "platform/WallpaperSetter.h"

namespace glimmer {

struct Package;

// Drawn on the picture on screen while the wallpaper is being set.
inline constexpr std::string_view WallpaperMessage = "Setting this picture as wallpaper";

// The message's text size in logical pixels: the dialog font's dialogPixels, scaled from the
// 768-pixel-high screen the program was designed on to a screen screenHeight logical pixels
// high, and never smaller than the dialog font itself.
int WallpaperMessagePixels(int dialogPixels, int screenHeight);

// Writes WallpaperMessage on picture, which has ratio device pixels per logical pixel: dark text
// in font (sized in pixels), its top left at (100, 200) logical, on a white box with a dark edge
// that reaches half the text size beyond it on every side, so that it reads on any picture.
// Returns the box, edge included, in the picture's device pixels.
QRect DrawWallpaperMessage(QImage& picture, qreal ratio, const QFont& font);

// The wallpaper file: $XDG_DATA_HOME/Glimmerbox/Screen Saver Wallpaper.bmp, or under
// ~/.local/share when XDG_DATA_HOME is not an absolute path. Empty when HOME is not set either.
std::string WallpaperFilePath();

// The size option Stretch 1 (stretch to fill the screen) stretches the wallpaper; every other
// value centres it.
WallpaperStyle WallpaperStyleFor(int stretch);

// Makes item wallpaperItem of package the desktop wallpaper; a negative wallpaperItem (a video
// on screen, or no picture yet) does nothing. stretch is the run's Stretch option. The caller
// shows the message on screen. On failure the desktop's setting and an earlier wallpaper file are
// left as they were, and no temporary file stays behind.
Expected<Ok, Error> SetCurrentImageAsWallpaper(const Package& package, int wallpaperItem,
                                               int stretch, WallpaperSetter& wallpaper);

}  // namespace glimmer
