// Idle time from X11's MIT-SCREEN-SAVER extension, read with XScreenSaverQueryInfo. The server's
// own screen-saver timeout is left as the user set it: instead of asking for its notices, the
// source looks at the idle time when the idle period could first be over, and once idle, every
// second for the input that ends it.
#pragma once

#include <QTimer>
#include <chrono>

#include "IdleSource.h"

struct _XDisplay;

namespace glimmer::idle {

class X11IdleSource final : public IdleSource {
    Q_OBJECT
public:
    explicit X11IdleSource(QObject* parent = nullptr);
    ~X11IdleSource() override;

    bool Watch(std::chrono::milliseconds idleTime) override;

    // Whether DISPLAY names an X server with the extension (for --status and the choice).
    static bool ServerAnswers();
    static bool ServerHasExtension();

private:
    void Check();

    _XDisplay* Server = nullptr;
    std::chrono::milliseconds IdleTime{0};
    bool ReportedIdle = false;
    QTimer Timer;
};

}  // namespace glimmer::idle
