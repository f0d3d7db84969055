// Idle notices from GNOME's compositor over the session bus: org.gnome.Mutter.IdleMonitor's
// idle watch (fires each time the user has been idle for the interval) and its one-shot user
// active watch, set again at each idle notice.
#pragma once

#include <QDBusInterface>
#include <chrono>
#include <memory>

#include "IdleSource.h"

namespace glimmer::idle {

class MutterIdleSource final : public IdleSource {
    Q_OBJECT
public:
    explicit MutterIdleSource(QObject* parent = nullptr);
    ~MutterIdleSource() override;

    bool Watch(std::chrono::milliseconds idleTime) override;

    // Whether the monitor answers on the session bus.
    static bool Answers();

private slots:
    void OnWatchFired(uint id);

private:
    void RemoveWatch(uint& id);

    std::unique_ptr<QDBusInterface> Monitor;
    uint IdleWatch = 0;
    uint ActiveWatch = 0;
};

}  // namespace glimmer::idle
