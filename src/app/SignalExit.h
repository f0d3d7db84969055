// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the run: the signal handler only writes
// to a pipe, and the GUI thread reads it and runs the given clean-up. Should the GUI thread be
// busy (a large picture being decoded), a watchdog thread ends the run within a second anyway,
// removing its private folder.
#pragma once

#include <functional>

namespace glimmer {

// Installs the handlers and the watchdog; called first in main, before anything is extracted. A
// signal that comes before HandleTerminationSignals waits for it (or for the watchdog).
void CatchTerminationSignals();

// Runs onSignal on the GUI thread for a signal; needs the application object.
void HandleTerminationSignals(std::function<void()> onSignal);

}  // namespace glimmer
