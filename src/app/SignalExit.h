// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the run: the signal handler only writes
// to a pipe, and the GUI thread reads it and runs the given clean-up.
#pragma once

#include <functional>

namespace glimmer {

void HandleTerminationSignals(std::function<void()> onSignal);

}  // namespace glimmer
