// The wallpaper of a Linux desktop, set the way the running desktop reads it.
//
// Each Apply looks at the session once and takes the first route that fits, in this order:
//
//   GSettings  GNOME (and Unity, Budgie, Pantheon), Cinnamon and MATE keep their wallpaper in
//              their background schema; used when XDG_CURRENT_DESKTOP names one of them and
//              that desktop's schema is installed (GIO aborts on a schema that is not).
//   xfconf     XFCE keeps one picture per monitor and workspace in the xfce4-desktop channel;
//              used when XDG_CURRENT_DESKTOP names XFCE and xfconf-query is installed.
//   root       otherwise the X root window's background, as a pixmap published in the
//              properties that desktop tools and terminals read (_XROOTPMAP_ID,
//              ESETROOT_PMAP_ID).
//
// In a Wayland session the X root window is nobody's desktop: where neither settings route fits,
// KDE Plasma gets the picture through its own plasma-apply-wallpaperimage, and every other
// compositor (sway and the other wlroots compositors keep the wallpaper in their own
// configuration, with no common interface) gets a failure whose message tells the user what to
// run; nothing is guessed.
//
// Writing GNOME's settings on a desktop that does not read them would change nothing visible,
// so an unknown desktop always gets the root window, whatever schemas happen to be installed.
// The chosen route's failure is the result: a desktop that refused a setting is not helped by
// drawing a background behind its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/WallpaperSetter.h"

namespace glimmer {

enum class WallpaperRoute { GSettings, Xfconf, RootWindow };

struct WallpaperChoice {
    WallpaperRoute Route = WallpaperRoute::RootWindow;
    std::string Schema;  // the GSettings schema, for that route only
};

// The route for a session whose XDG_CURRENT_DESKTOP is desktops (names separated by ':', in
// any letter case). schemaInstalled answers for a GSettings schema id; xfconfInstalled says
// whether xfconf-query can be run.
WallpaperChoice ChooseWallpaperRoute(std::string_view desktops,
                                     const std::function<bool(std::string_view)>& schemaInstalled,
                                     bool xfconfInstalled);

enum class WaylandWallpaperRoute { Plasma, Sway, Other };

// The route in a Wayland session whose XDG_CURRENT_DESKTOP is desktops; swaySession says whether
// sway's IPC socket is named in the environment (SWAYSOCK).
WaylandWallpaperRoute ChooseWaylandWallpaperRoute(std::string_view desktops, bool swaySession);

// What the user is told to run to make the picture at path the wallpaper on a compositor that
// programs cannot ask (route Sway or Other).
std::string WallpaperInstructions(WaylandWallpaperRoute route, const std::string& path,
                                  WallpaperStyle style);

// Whether GIO's default schema source holds schema.
bool GSettingsSchemaInstalled(std::string_view schema);

// Sets the picture (as a file URI or a file name, whichever keys schema has) and the picture
// option ("centered" or "stretched") in schema, then waits until the back end has them.
Expected<Ok, Error> ApplyGSettingsWallpaper(std::string_view schema, const std::string& path,
                                            WallpaperStyle style);

// Sets every monitor's and workspace's picture and image style in the xfce4-desktop channel
// through the program xfconfQuery, run with an argument vector.
Expected<Ok, Error> ApplyXfconfWallpaper(const std::string& xfconfQuery, const std::string& path,
                                         WallpaperStyle style);

// Makes a pixmap of the root window's size on $DISPLAY, with the picture centred or stretched on
// black, the root window's background, and publishes it. The pixmap outlives the connection;
// the one that the properties named before is freed.
Expected<Ok, Error> ApplyRootWindowWallpaper(const std::string& path, WallpaperStyle style);

class DesktopWallpaperSetter : public WallpaperSetter {
public:
    Expected<Ok, Error> Apply(const std::string& path, WallpaperStyle style) override;
};

}  // namespace glimmer
