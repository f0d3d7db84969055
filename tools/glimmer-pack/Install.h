// `glimmer-pack install` and `uninstall`: a built screen saver made available to XScreenSaver for
// the current user.
//
// Install puts three things in the user's home:
//   ~/.local/libexec/glimmer/NAME        the screen saver, a private executable like XScreenSaver's
//                                        own hacks in /usr/libexec/xscreensaver
//   ~/.xscreensaver                      an entry in the programs list, with the title as the
//                                        visible name (XScreenSaver 6 reads hack descriptions only
//                                        from its system folder, so the entry carries the name)
//   $XDG_DATA_HOME/applications/glimmer-NAME.desktop
//                                        a menu entry that opens the configuration dialog (/c)
// NAME is lower-case letters, digits and '-', so it is safe in every one of these places; the
// home folder's path may hold anything and is quoted where it is written.
#pragma once

#include <optional>
#include <string>

#include "FieldValues.h"

namespace glimmer::pack {

struct InstallRequest {
    std::string File;
    std::optional<std::string> Name;  // none: made from the package's title, else the file name
};

Expected<Ok, Error> InstallScreenSaver(const InstallRequest& request);

// Removes what install put in place for NAME; the preferences keep every other entry.
Expected<Ok, Error> UninstallScreenSaver(const std::string& name);

}  // namespace glimmer::pack
