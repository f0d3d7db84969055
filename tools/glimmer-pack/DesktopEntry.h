// The desktop entry that glimmer-pack install writes, so that the desktop's menus list the
// screen saver's settings.
#pragma once

#include <filesystem>
#include <string>

namespace glimmer::pack {

// The entry for a screen saver named title whose program is executable: opening it runs the
// program's configuration mode.
std::string DesktopEntry(const std::string& title, const std::filesystem::path& executable);

}  // namespace glimmer::pack
