// When glimmer-idle starts and ends the screen saver: a pure state machine fed by the idle
// source, the inhibitor watch, the lock watch and the saver process, and answering with what to
// do. It owns no timer and no process, so every rule is tested as a table of event sequences.
//
// The saver starts when the user is idle, nothing inhibits idleness, the session is not locked,
// the daemon is enabled and no saver runs. It runs once per idle period: after it ends (by the
// user's input, by a lock, or by a failure of its own) it starts again only after the user has
// been active and idle anew, so a saver that fails at once is never restarted in a loop. A lock
// ends it, so the lock screen is never covered; an inhibitor taken while it runs leaves it
// alone (the user is away, and the saver ends on the next input anyway).
#pragma once

#include <string_view>

namespace glimmer::idle {

enum class IdleEvent {
    IdleBegan,           // the idle source: no input for the idle time
    ActivityResumed,     // the idle source: input again
    InhibitorsHeld,      // the first inhibitor was taken
    InhibitorsReleased,  // the last inhibitor was released
    SessionLocked,
    SessionUnlocked,
    SaverEnded,  // the saver process ended, for whatever reason, or failed to start
    Enabled,     // the settings name a saver and are switched on
    Disabled,
};

enum class IdleAction { None, StartSaver, StopSaver };

// What the machine is doing, for --status and the log.
enum class IdleState {
    Off,        // disabled in the settings
    Active,     // the user is active: waiting for the idle time
    Inhibited,  // idle, but an inhibitor is held
    Locked,     // the session is locked
    SaverRunning,
    SaverDone,  // idle, the saver has run: waiting for the user's next activity
};

std::string_view IdleEventName(IdleEvent event);
std::string_view IdleActionName(IdleAction action);
std::string_view IdleStateName(IdleState state);

class IdleMachine {
public:
    // Starts disabled, active, unlocked, with no inhibitor and no saver.
    IdleAction Handle(IdleEvent event);
    IdleState State() const;

private:
    IdleAction Decide();

    bool Enabled = false;
    bool Idle = false;
    bool Inhibited = false;
    bool Locked = false;
    bool SaverRunning = false;
    // The saver has run in this idle period (set at its start, cleared by activity).
    bool RanThisIdlePeriod = false;
};

}  // namespace glimmer::idle
