/*
 * Turns each event into a change of the machine's flags, then decides from all the flags together
 * what to do, so the answer does not depend on which event came last. Handle is the entry point:
 * it updates one or two flags and calls Decide, which itself sets SaverRunning and
 * RanThisIdlePeriod when it starts the saver. State reads the same flags without changing them.
 * The name functions turn the three enums into words for the log and --status.
 */
#include "idle/IdleMachine.h"

namespace glimmer::idle {

std::string_view IdleEventName(IdleEvent event) {
    switch (event) {
        case IdleEvent::IdleBegan:
            return "idle";
        case IdleEvent::ActivityResumed:
            return "active";
        case IdleEvent::InhibitorsHeld:
            return "inhibited";
        case IdleEvent::InhibitorsReleased:
            return "not inhibited";
        case IdleEvent::SessionLocked:
            return "locked";
        case IdleEvent::SessionUnlocked:
            return "unlocked";
        case IdleEvent::SaverEnded:
            return "saver ended";
        case IdleEvent::Enabled:
            return "enabled";
        case IdleEvent::Disabled:
            return "disabled";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::string_view IdleActionName(IdleAction action) {
    switch (action) {
        case IdleAction::None:
            return "nothing";
        case IdleAction::StartSaver:
            return "start the saver";
        case IdleAction::StopSaver:
            return "stop the saver";
    }
    return "?";
}

std::string_view IdleStateName(IdleState state) {
    switch (state) {
        case IdleState::Off:
            return "off";
        case IdleState::Active:
            return "active";
        case IdleState::Inhibited:
            return "idle, inhibited";
        case IdleState::Locked:
            return "locked";
        case IdleState::SaverRunning:
            return "saver running";
        case IdleState::SaverDone:
            return "idle, saver has run";
    }
    return "?";
}

IdleAction IdleMachine::Handle(IdleEvent event) {
    switch (event) {
        case IdleEvent::IdleBegan:
            Idle = true;
            break;
        case IdleEvent::ActivityResumed:
            Idle = false;
            // Activity closes the idle period, so the next IdleBegan may start the saver again.
            RanThisIdlePeriod = false;
            break;
        case IdleEvent::InhibitorsHeld:
            Inhibited = true;
            break;
        case IdleEvent::InhibitorsReleased:
            Inhibited = false;
            break;
        case IdleEvent::SessionLocked:
            Locked = true;
            break;
        case IdleEvent::SessionUnlocked:
            Locked = false;
            // Whoever unlocked is present: an idle period the lock began in is over for the saver,
            // even when the idle source has not yet reported the typing of the password.
            RanThisIdlePeriod = RanThisIdlePeriod || Idle;
            break;
        case IdleEvent::SaverEnded:
            // RanThisIdlePeriod stays set, so a saver that just ended or failed to start is not
            // started again before activity: IdleBegan, then SaverEnded, answers None.
            SaverRunning = false;
            break;
        case IdleEvent::Enabled:
            Enabled = true;
            break;
        case IdleEvent::Disabled:
            Enabled = false;
            break;
    }
    return Decide();
}

IdleAction IdleMachine::Decide() {
    // While a saver runs, only a lock or disabling can change the answer; an InhibitorsHeld or
    // IdleBegan arriving now returns None.
    if (SaverRunning) {
        if (Locked || !Enabled) {
            // The saver counts as running until its process has ended (SaverEnded).
            return IdleAction::StopSaver;
        }
        return IdleAction::None;
    }
    // Every condition must hold at once: for example, Enabled then IdleBegan gives StartSaver,
    // while IdleBegan under a held inhibitor gives None until InhibitorsReleased.
    if (Enabled && Idle && !Inhibited && !Locked && !RanThisIdlePeriod) {
        SaverRunning = true;
        RanThisIdlePeriod = true;
        return IdleAction::StartSaver;
    }
    return IdleAction::None;
}

// The checks run from the strongest state down, so a saver still being stopped shows as running
// even when disabled or locked. Decide runs after every Handle, so an enabled, unlocked, idle
// machine that has not run the saver can only be held back by an inhibitor; that is why the last
// case is Inhibited.
IdleState IdleMachine::State() const {
    if (SaverRunning) {
        return IdleState::SaverRunning;
    }
    if (!Enabled) {
        return IdleState::Off;
    }
    if (Locked) {
        return IdleState::Locked;
    }
    if (!Idle) {
        return IdleState::Active;
    }
    if (RanThisIdlePeriod) {
        return IdleState::SaverDone;
    }
    return IdleState::Inhibited;
}

}  // namespace glimmer::idle
