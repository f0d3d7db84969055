// Ends the process on SIGTERM, SIGINT and SIGHUP whatever its threads are doing.
//
// A program that ends on a signal ends in order where it can: its event loop reads the signal
// from a pipe and closes what is open. But the GUI thread may be busy for seconds (a large
// picture being decoded), and a host that sends SIGTERM expects the process gone at once. So the
// signal handler, which only writes a byte, also wakes a watchdog thread. The watchdog gives the
// orderly end a grace period; when the process is still there after it, the watchdog runs the
// program's last resort on its own thread, which removes what the run would leave behind and
// ends the process with _exit. A program without an event loop sets no grace period: the
// watchdog then does the whole clean-up at once.
#pragma once

#include <chrono>
#include <functional>

namespace glimmer {

struct TerminationWatch {
    // How long the orderly end may take before the last resort runs.
    std::chrono::milliseconds Grace{0};
    // Runs once, on the watchdog thread, with the signal's number; it ends the process. Should it
    // return, the process ends with status 128 + the signal's number.
    std::function<void(int signalNumber)> LastResort;
};

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and starts the watchdog; called once, at the
// start of main, before anything is written that a signal could leave behind. Returns the read end
// of a non-blocking pipe that receives a byte per signal, for an event loop's orderly end (a
// signal that came before the loop watches it waits there), or -1 when it cannot be made.
int WatchTerminationSignals(TerminationWatch watch);

// True once one of the three signals has come: whatever runs then must not wait for the user.
bool TerminationSignalReceived();

}  // namespace glimmer
