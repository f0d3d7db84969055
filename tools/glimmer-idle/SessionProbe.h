// What the session offers glimmer-idle, probed once at start: the display servers, their idle
// interfaces, and screen-saver daemons this user runs.
#pragma once

#include <string>

#include "idle/SourceChoice.h"

namespace glimmer::idle {

SessionOffer ProbeSession();

// A screen-saver daemon (xscreensaver, mate-screensaver, xfce4-screensaver) run by this user, or
// an empty string.
std::string SaverDaemonOfThisUser();

// The process id of another glimmer-idle of this user, or 0.
long OtherDaemonOfThisUser();

}  // namespace glimmer::idle
