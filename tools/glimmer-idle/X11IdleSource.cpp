#include "X11IdleSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <iostream>

namespace glimmer::idle {

namespace {

// How often an idle session is looked at for the input that ends the idle period.
constexpr std::chrono::milliseconds ActivityPoll{1000};

// Xlib ends the whole process when the connection to the X server breaks: its default I/O error
// handler exits, and so does the default exit handler called after it. These return instead: the
// broken connection then fails the query, which reports the loss (Lost), and the daemon ends in
// order, its saver with it.
int SayTheServerIsGone(Display* display) {
    std::cerr << "glimmer-idle: lost the connection to the X server " << DisplayString(display)
              << std::endl;
    return 0;
}
void ReportInsteadOfExit(Display*, void*) {}

bool HasExtension(Display* display) {
    int event = 0;
    int error = 0;
    return XScreenSaverQueryExtension(display, &event, &error) != 0;
}

}  // namespace

X11IdleSource::X11IdleSource(QObject* parent) : IdleSource(parent) {
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &X11IdleSource::Check);
}

X11IdleSource::~X11IdleSource() {
    if (Server != nullptr) {
        XCloseDisplay(Server);
    }
}

bool X11IdleSource::ServerAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

bool X11IdleSource::ServerHasExtension() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const bool has = HasExtension(display);
    XCloseDisplay(display);
    return has;
}

bool X11IdleSource::Watch(std::chrono::milliseconds idleTime) {
    if (Server == nullptr) {
        Server = XOpenDisplay(nullptr);
        if (Server == nullptr) {
            ProblemText = "cannot open the X display named by DISPLAY";
            return false;
        }
        XSetIOErrorHandler(SayTheServerIsGone);  // for every display: this is the only one
        XSetIOErrorExitHandler(Server, ReportInsteadOfExit, nullptr);
        if (!HasExtension(Server)) {
            ProblemText = "the X server lacks the MIT-SCREEN-SAVER extension";
            return false;
        }
    }
    IdleTime = idleTime;
    ReportedIdle = false;
    Check();
    return true;
}

void X11IdleSource::Check() {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    const bool read =
        info != nullptr && XScreenSaverQueryInfo(Server, DefaultRootWindow(Server), info) != 0;
    const std::chrono::milliseconds idle{read ? info->idle : 0};
    XFree(info);
    if (!read) {
        emit Lost();
        return;
    }
    const bool idleNow = idle >= IdleTime;
    if (idleNow && !ReportedIdle) {
        ReportedIdle = true;
        emit IdleBegan();
    } else if (!idleNow && ReportedIdle) {
        ReportedIdle = false;
        emit ActivityResumed();
    }
    // While active, nothing can change before the idle time has passed since the last input.
    const auto next = ReportedIdle ? ActivityPoll : std::max(IdleTime - idle, ActivityPoll / 10);
    Timer.start(next);
}

}  // namespace glimmer::idle
