/*
 * Turns the three termination signals into bytes on two pipes. The handler sets a flag and writes
 * the signal's number to the orderly pipe, for the event loop, and to the watchdog pipe. A
 * detached thread reads the watchdog pipe, waits out the grace period, runs the last resort and
 * then exits with 128 plus that number. WatchTerminationSignals installs the handlers only after
 * the watchdog has started, so a signal never finds the watchdog pipe unset.
 */
#include "core/TerminationWatchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace glimmer {

namespace {

// Written once before the handlers are installed, then only read (by the handler).
int OrderlyPipe[2] = {-1, -1};
int WatchdogPipe[2] = {-1, -1};
std::atomic<bool> SignalReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void WriteByte(int descriptor, char byte) {
    if (descriptor >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(descriptor, &byte, 1);
    }
}

void OnSignal(int signalNumber) {
    // The write calls may change errno, and restoring it leaves the interrupted code's errno as it
    // was.
    const int savedErrno = errno;
    SignalReceived.store(true, std::memory_order_relaxed);
    const auto byte = static_cast<char>(signalNumber);
    WriteByte(OrderlyPipe[1], byte);
    WriteByte(WatchdogPipe[1], byte);
    errno = savedErrno;
}

void RunWatchdog(const TerminationWatch& watch) {
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(WatchdogPipe[0], &byte, 1);
        if (n == 1) {
            break;
        }
        // A read that returns 0 or fails for any reason other than EINTR ends the thread without
        // ending the process.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return;
    }
    std::this_thread::sleep_for(watch.Grace);
    // The cast through unsigned char gives back the number the handler wrote, never a negative
    // one.
    const int signalNumber = static_cast<unsigned char>(byte);
    if (watch.LastResort) {
        watch.LastResort(signalNumber);
    }
    ::_exit(128 + signalNumber);
}

bool StartWatchdog(TerminationWatch watch) {
    if (::pipe2(WatchdogPipe, O_CLOEXEC) != 0) {
        return false;
    }
    // The handler must never block on a full pipe; the watchdog's read may.
    ::fcntl(WatchdogPipe[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread([watch = std::move(watch)] { RunWatchdog(watch); }).detach();
    } catch (const std::system_error&) {
        ::close(WatchdogPipe[0]);
        ::close(WatchdogPipe[1]);
        WatchdogPipe[0] = WatchdogPipe[1] = -1;
        return false;
    }
    return true;
}

}  // namespace

int WatchTerminationSignals(TerminationWatch watch) {
    if (!StartWatchdog(std::move(watch))) {
        return -1;  // without the watchdog a signal keeps its default action: it ends us at once
    }
    // If this pipe cannot be made, only the watchdog is left: the handler skips the write to -1,
    // and -1 is returned.
    if (::pipe2(OrderlyPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        OrderlyPipe[0] = OrderlyPipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
    return OrderlyPipe[0];
}

bool TerminationSignalReceived() {
    return SignalReceived.load(std::memory_order_relaxed);
}

}  // namespace glimmer
