#include "app/SignalExit.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <chrono>

#include "core/TerminationWatchdog.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

// What the orderly end may take before the watchdog ends the run itself; the host expects the
// process gone within a second.
constexpr std::chrono::milliseconds OrderlyEndGrace{700};

int SignalDescriptor = -1;

}  // namespace

void CatchTerminationSignals() {
    TerminationWatch watch;
    watch.Grace = OrderlyEndGrace;
    watch.LastResort = [](int) {
        AbandonTempFolder();
        ::_exit(0);
    };
    SignalDescriptor = WatchTerminationSignals(std::move(watch));
}

void HandleTerminationSignals(std::function<void()> onSignal) {
    if (SignalDescriptor < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(SignalDescriptor, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onSignal = std::move(onSignal)] {
        char byte = 0;
        while (::read(SignalDescriptor, &byte, 1) > 0) {
        }
        onSignal();
    });
}

}  // namespace glimmer
