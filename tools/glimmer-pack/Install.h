// `glimmer-pack install` and `uninstall`: a built screen saver made available to the screen-saver
// daemon of the user's session.
//
// For XScreenSaver, for the current user, install puts three things in the user's home:
//   ~/.local/libexec/glimmer/NAME        the screen saver, a private executable like XScreenSaver's
//                                        own hacks in /usr/libexec/xscreensaver
//   ~/.xscreensaver                      an entry in the programs list, with the title as the
//                                        visible name (XScreenSaver 6 reads hack descriptions only
//                                        from its system folder, so the entry carries the name)
//   $XDG_DATA_HOME/applications/glimmer-NAME.desktop
//                                        a menu entry that opens the configuration dialog (/c)
//
// For glimmer-idle (--host idle), the same program and menu entry, and instead of XScreenSaver's
// programs entry:
//   $XDG_CONFIG_HOME/Glimmerbox/idle.conf    the saver glimmer-idle starts, and after how long
//   $XDG_CONFIG_HOME/autostart/glimmer-idle.desktop
//                                        starts glimmer-idle at login; it overrides the
//                                        system-wide entry of the same name, which is hidden
//                                        until a saver is installed
//
// mate-screensaver and xfce4-screensaver list the theme entries of every applications folder
// (per user too) through their menu file, but run only programs that lie in one of their fixed
// system folders: so they are served system-wide (--system, as root), with
//   /usr/libexec/xscreensaver/glimmer-NAME                      the screen saver
//   /usr/local/share/applications/screensavers/glimmer-NAME.desktop  its theme entry
//   /usr/local/share/applications/glimmer-NAME.desktop          the menu entry for its settings
// NAME is lower-case letters, digits and '-', so it is safe in every one of these places; the
// home folder's path may hold anything and is quoted where it is written.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "FieldValues.h"
#include "SaverHost.h"

namespace glimmer::pack {

struct InstallRequest {
    std::string File;
    std::optional<std::string> Name;  // none: made from the package's title, else the file name
    SaverHost Host = SaverHost::Auto;
    bool System = false;
    std::optional<std::string> IdleMinutes;  // for glimmer-idle: none keeps idle.conf's
};

// What was installed where, and the host chosen, go to out.
Expected<Ok, Error> InstallScreenSaver(const InstallRequest& request, std::ostream& out);

// Removes what install put in place for NAME, for the user or (system) for every user; the
// preferences keep every other entry, and files that are not install's own stay.
Expected<Ok, Error> UninstallScreenSaver(const std::string& name, bool system = false);

}  // namespace glimmer::pack
