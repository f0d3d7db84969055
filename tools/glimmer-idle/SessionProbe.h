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

// The name a running glimmer-idle owns on the session bus: one daemon per session, whatever
// other sessions the same user has.
inline constexpr const char* DaemonBusName = "org.glimmerbox.Idle";

// Takes DaemonBusName for this process: 0 when it is ours (or there is no session bus to ask),
// else the process id of the glimmer-idle that has it (-1 where the bus does not say).
long ClaimThisSession();

// The process id of the glimmer-idle of this session, or 0.
long DaemonOfThisSession();

}  // namespace glimmer::idle
