// The desktop entry that glimmer-pack install writes, so that the desktop's menus list the
// screen saver's settings.
#pragma once

#include <filesystem>
#include <string>

namespace glimmer::pack {

// The entry for a screen saver named title whose program is executable: opening it runs the
// program's configuration mode.
std::string DesktopEntry(const std::string& title, const std::filesystem::path& executable);

// The theme entry that mate-screensaver and xfce4-screensaver list by its name and run: the
// executable's path must be one that needs no quoting (letters, digits and "/._+-"), since both
// test it unquoted against the folders they run programs from.
std::string ThemeEntry(const std::string& title, const std::filesystem::path& executable);

// The user's autostart entry that starts glimmer-idle (the program at daemon) at login.
std::string AutostartEntry(const std::filesystem::path& daemon);

}  // namespace glimmer::pack
