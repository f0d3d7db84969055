/*
 * Drives the slideshow's timer: Start presents the first item (or the desktop) and picks the next,
 * each tick presents the item picked before and picks again, and the transition, video and finish
 * notifications switch the timer back on. The choice of item is left to SlideshowOrder, and
 * presenting, transitions and finishing go through the hooks; the LoadImage hook updates State,
 * which the clock reads back for display times and video playback.
 */
#include "app/Slideshow.h"

#include <algorithm>
#include <cstdint>

#include "package/RecordFields.h"

namespace glimmer {

Slideshow::Slideshow(const Package& package, RunState& run, RandomGenerator& random, Hooks hooks)
    : Data(package), Run(run), Order(random), Calls(std::move(hooks)) {
    Timer.setInterval(5000);
    connect(&Timer, &QTimer::timeout, this, &Slideshow::TimerTimer);
}

void Slideshow::ChooseNextCounter() {
    const PackageHeader& header = Data.Header;
    // When the order reports that later changes need no transition, the run's effects list is
    // emptied.
    if (Order.ChooseNextCounter(header.ItemCount, header.DisplayOrder, header.IntroFirstItem)) {
        // Every later change is presented without a transition.
        Run.Effects.clear();
    }
    if (Calls.NextChosen && header.ItemCount > 0) {
        Calls.NextChosen(Order.ItemCounter);
    }
}

int Slideshow::DisplayTimeOf(int item) const {
    // An item time of 0 or less falls back to the header's; e.g. 7 seconds gives an interval of
    // 7000 ms.
    std::int64_t seconds = Data.Header.Seconds;
    if (item >= 0 && item < static_cast<int>(Data.Items.size()) &&
        Data.Items[static_cast<std::size_t>(item)].ItemSeconds > 0) {
        seconds = Data.Items[static_cast<std::size_t>(item)].ItemSeconds;
    }
    // A time of 0 or less keeps the clock from firing; a longer one than the timer can hold
    // would wrap around to that.
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, MaxDisplaySeconds) * 1000);
}

// Like a desktop toolkit's timer: switching it on while it runs changes nothing, and an
// interval of 0 or less keeps it from firing.
void Slideshow::SwitchClock(bool on) {
    if (!on || Timer.interval() <= 0) {
        Timer.stop();
    } else if (!Timer.isActive()) {
        Timer.start();
    }
}

void Slideshow::Resume() {
    SwitchClock(true);
}

void Slideshow::Start() {
    const PackageHeader& header = Data.Header;
    const int itemCount = header.ItemCount;
    Order.ItemCounter = -1;
    // With an intro, the first item is index 0 without asking the order; otherwise the counter
    // starts at -1 so that a sequential order lands on 0.
    if (header.IntroFirstItem && itemCount > 0) {
        Order.ItemCounter = 0;
    } else {
        ChooseNextCounter();
    }
    if (Run.DesktopStart) {
        State.PaintDirect = true;
    }
    if (itemCount > 0) {
        Calls.LoadImage(Order.ItemCounter, Run.DesktopStart);
    }
    // After a desktop start the counter is not advanced, so the item chosen above is the one the
    // first tick presents.
    if (!Run.DesktopStart) {
        ChooseNextCounter();
    }
    if (itemCount > 0) {
        // A desktop start ticks after 1 ms, replacing the desktop with that item at once.
        Timer.setInterval(Run.DesktopStart ? 1 : DisplayTimeOf(State.ShownItem));
    }
    ClockAfterItem = itemCount > 0;
    SwitchClock(ClockAfterItem && !State.VideoPlaying);
    Run.DesktopStart = false;
}

void Slideshow::TimerTimer() {
    // Once a finish is pending, ticks present nothing and only rerun the finish routine.
    if (FinishIsPending) {
        Calls.FinishPending();
        return;
    }
    SwitchClock(false);
    Calls.LoadImage(Order.ItemCounter, false);
    ChooseNextCounter();
    Timer.setInterval(DisplayTimeOf(State.ShownItem));
    const int itemCount = Data.Header.ItemCount;
    // With fewer than two items or a transition running, the clock stays off; the transition's
    // completion restarts it.
    ClockAfterItem = !(itemCount < 2 || TransitionUnderWay());
    SwitchClock(ClockAfterItem && !State.VideoPlaying);
    // A single Flash item keeps the clock running, even while a video plays.
    if (itemCount == 1 && !Data.Items.empty() && IsFlashExtension(Data.Items[0].Ext)) {
        SwitchClock(true);
    }
}

bool Slideshow::TransitionUnderWay() const {
    return Calls.TransitionRunning && Calls.TransitionRunning();
}

void Slideshow::RestartTimer() {
    SwitchClock(true);
    // The clock is switched on before the finish hook, so a refused finish leaves the slideshow
    // ticking.
    if (FinishIsPending) {
        Calls.FinishPending();
    }
}

void Slideshow::VideoBroken() {
    State.VideoPlaying = false;
    SwitchClock(ClockAfterItem && !TransitionUnderWay());
}

void Slideshow::VideoEnded() {
    State.VideoPlaying = false;
    // A 1 ms interval brings the next tick, and so the next item, almost at once.
    Timer.setInterval(1);
    SwitchClock(true);
}

}  // namespace glimmer
