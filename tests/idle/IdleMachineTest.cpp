// The rules of glimmer-idle's state machine, as tables: each row a sequence of events, the action
// answered to each, and the state at the end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "idle/IdleMachine.h"
#include "idle/InhibitorHolds.h"

namespace glimmer::idle {
namespace {

using E = IdleEvent;
using A = IdleAction;
using S = IdleState;

// Each row of Cases runs against a fresh IdleMachine. Every step's answer from Handle is compared
// with Expected, and the state is checked once all steps have run. Both tests compare through the
// name functions, so a failure prints readable names. The second test sends keeper changes to a
// fresh InhibitorHolds per row and checks which changes yield an event. Every row ends with all
// keepers released.
struct Step {
    IdleEvent Event;
    IdleAction Expected;
};

struct Case {
    const char* Name;
    std::vector<Step> Steps;
    // Checked once, after the last step of the row.
    IdleState Final;
};

// The first row shows that a default machine is Off. The rows expect StartSaver at most once per
// idle period. A saver that ended while the user is still idle leaves the machine in SaverDone,
// where IdleBegan and InhibitorsReleased start nothing. Only ActivityResumed makes the next
// IdleBegan start the saver again. While locked, a saver that has not yet ended gets StopSaver
// again on IdleBegan.
const std::vector<Case> Cases = {
    {"starts disabled and does nothing while off",
     {{E::IdleBegan, A::None}, {E::ActivityResumed, A::None}},
     S::Off},
    {"idle after enabling starts the saver once",
     {{E::Enabled, A::None}, {E::IdleBegan, A::StartSaver}, {E::IdleBegan, A::None}},
     S::SaverRunning},
    {"enabling while idle starts the saver",
     {{E::IdleBegan, A::None}, {E::Enabled, A::StartSaver}},
     S::SaverRunning},
    {"activity while the saver runs leaves its end to the saver",
     {{E::Enabled, A::None}, {E::IdleBegan, A::StartSaver}, {E::ActivityResumed, A::None}},
     S::SaverRunning},
    {"after the saver's end a new idle period starts it again",
     {{E::Enabled, A::None},
      {E::IdleBegan, A::StartSaver},
      {E::ActivityResumed, A::None},
      {E::SaverEnded, A::None},
      {E::IdleBegan, A::StartSaver}},
     S::SaverRunning},
    {"a saver that ends while the user is still idle is not restarted",
     {{E::Enabled, A::None},
      {E::IdleBegan, A::StartSaver},
      {E::SaverEnded, A::None},
      {E::IdleBegan, A::None},
      {E::InhibitorsReleased, A::None}},
     S::SaverDone},
    {"an inhibitor keeps the saver from starting until it is released",
     {{E::Enabled, A::None},
      {E::InhibitorsHeld, A::None},
      {E::IdleBegan, A::None},
      {E::InhibitorsReleased, A::StartSaver}},
     S::SaverRunning},
    {"an inhibitor held while idle reads as inhibited",
     {{E::Enabled, A::None}, {E::InhibitorsHeld, A::None}, {E::IdleBegan, A::None}},
     S::Inhibited},
    {"an inhibitor released after activity starts nothing",
     {{E::Enabled, A::None},
      {E::InhibitorsHeld, A::None},
      {E::IdleBegan, A::None},
      {E::ActivityResumed, A::None},
      {E::InhibitorsReleased, A::None}},
     S::Active},
    {"an inhibitor taken while the saver runs leaves it running",
     {{E::Enabled, A::None}, {E::IdleBegan, A::StartSaver}, {E::InhibitorsHeld, A::None}},
     S::SaverRunning},
    {"a lock stops the running saver, which counts as running until it has ended",
     {{E::Enabled, A::None},
      {E::IdleBegan, A::StartSaver},
      {E::SessionLocked, A::StopSaver},
      {E::IdleBegan, A::StopSaver},
      {E::SaverEnded, A::None}},
     S::Locked},
    {"no saver starts over the lock screen",
     {{E::Enabled, A::None}, {E::SessionLocked, A::None}, {E::IdleBegan, A::None}},
     S::Locked},
    {"unlocking does not start the saver of the idle period the lock was in",
     {{E::Enabled, A::None},
      {E::SessionLocked, A::None},
      {E::IdleBegan, A::None},
      {E::SessionUnlocked, A::None}},
     S::SaverDone},
    {"after an unlock and activity the next idle period starts the saver",
     {{E::Enabled, A::None},
      {E::SessionLocked, A::None},
      {E::IdleBegan, A::None},
      {E::ActivityResumed, A::None},
      {E::SessionUnlocked, A::None},
      {E::IdleBegan, A::StartSaver}},
     S::SaverRunning},
    {"disabling stops the running saver",
     {{E::Enabled, A::None},
      {E::IdleBegan, A::StartSaver},
      {E::Disabled, A::StopSaver},
      {E::SaverEnded, A::None}},
     S::Off},
    {"a failed start waits for the next idle period",
     {{E::Enabled, A::None},
      {E::IdleBegan, A::StartSaver},
      {E::SaverEnded, A::None},
      {E::Enabled, A::None},
      {E::ActivityResumed, A::None},
      {E::IdleBegan, A::StartSaver}},
     S::SaverRunning},
};

// Joins the event names of steps 0 through upTo inclusive with ", ", so a failure shows the whole
// prefix that led to it. For upTo 1 this is two names with one comma. upTo must be below
// steps.size().
std::string Describe(const std::vector<Step>& steps, std::size_t upTo) {
    std::string text;
    for (std::size_t i = 0; i <= upTo; ++i) {
        text += std::string(i == 0 ? "" : ", ") + std::string(IdleEventName(steps[i].Event));
    }
    return text;
}

TEST(IdleMachine, AnswersEverySequenceOfEventsAsTheRulesSay) {
    for (const Case& row : Cases) {
        SCOPED_TRACE(row.Name);
        IdleMachine machine;
        // EXPECT_EQ does not stop the loop, so later steps still run after a mismatch, and one bad
        // answer can cause more failures further on.
        for (std::size_t i = 0; i < row.Steps.size(); ++i) {
            EXPECT_EQ(IdleActionName(machine.Handle(row.Steps[i].Event)),
                      IdleActionName(row.Steps[i].Expected))
                << "after " << Describe(row.Steps, i);
        }
        // Only the final state is checked. The states in between show up only through the actions.
        EXPECT_EQ(IdleStateName(machine.State()), IdleStateName(row.Final));
    }
}

// The inhibitors kept in several places count as one: the machine hears of the first hold and of
// the last release only, whoever keeps them.
TEST(InhibitorHolds, TellTheMachineOfTheFirstHoldAndTheLastReleaseOnly) {
    using K = InhibitorKeeper;
    // Expected is empty when Set must report nothing, meaning the overall held or released status
    // did not change.
    struct Change {
        InhibitorKeeper Keeper;
        bool Held;
        std::optional<IdleEvent> Expected;
    };
    const std::vector<std::pair<const char*, std::vector<Change>>> rows = {
        {"one keeper takes and releases",
         {{K::GnomeSession, true, E::InhibitorsHeld},
          {K::GnomeSession, false, E::InhibitorsReleased}}},
        {"a keeper that says again what it said changes nothing",
         {{K::PowerDevil, false, std::nullopt},
          {K::PowerDevil, true, E::InhibitorsHeld},
          {K::PowerDevil, true, std::nullopt},
          {K::PowerDevil, false, E::InhibitorsReleased}}},
        {"a second keeper's hold and the first one's release are no change",
         {{K::ScreenSaverService, true, E::InhibitorsHeld},
          {K::GnomeSession, true, std::nullopt},
          {K::ScreenSaverService, false, std::nullopt},
          {K::GnomeSession, false, E::InhibitorsReleased}}},
        {"all three, released in another order",
         {{K::PowerDevil, true, E::InhibitorsHeld},
          {K::ScreenSaverService, true, std::nullopt},
          {K::GnomeSession, true, std::nullopt},
          {K::ScreenSaverService, false, std::nullopt},
          {K::PowerDevil, false, std::nullopt},
          {K::GnomeSession, false, E::InhibitorsReleased}}},
    };
    for (const auto& [name, changes] : rows) {
        SCOPED_TRACE(name);
        InhibitorHolds holds;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            // Set returns an event only when the first keeper starts holding or the last holding
            // keeper lets go. A repeated value from the same keeper yields nothing.
            const auto event = holds.Set(changes[i].Keeper, changes[i].Held);
            EXPECT_EQ(event.has_value(), changes[i].Expected.has_value()) << "change " << i;
            // Names are compared only when both sides hold an event. A mismatch in presence has
            // already been reported on the line above.
            if (event && changes[i].Expected) {
                EXPECT_EQ(IdleEventName(*event), IdleEventName(*changes[i].Expected))
                    << "change " << i;
            }
        }
        // Each row releases every keeper it took, so nothing may remain held.
        EXPECT_FALSE(holds.Held());
    }
}

}  // namespace
}  // namespace glimmer::idle
