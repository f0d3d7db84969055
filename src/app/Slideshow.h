// The slideshow clock of a full-screen run.
//
// One timer paces the items. At every tick the item chosen at the previous tick is presented,
// the next one is chosen, and the timer is set to the display time of the item now on screen.
// While a transition runs the timer stays off; the transition's completion (RestartTimer)
// switches it on again, so an item's display time counts from the end of its transition. A
// video item keeps it off until the clip ends (or turns out broken). Everything runs on the GUI
// thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/SlideshowOrder.h"
#include "display/RunState.h"
#include "package/PackageReader.h"

namespace glimmer {

// What is on screen, written by the item display and read by the clock.
struct PresentationState {
    bool PaintDirect = true;  // the next item is presented without a transition
    int ShownItem = -1;       // the item on screen, picture or video
    int WallpaperItem = -1;   // the picture item on screen; -1 while a video plays
    bool VideoPlaying = false;
};

class Slideshow : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Presents item index (or, with fromDesktop, a copy of the desktop) and updates the
        // presentation state; a video item also switches the run's desktop start off.
        std::function<void(int index, bool fromDesktop)> LoadImage;
        // A finish is pending: the finish routine is to run again.
        std::function<void()> FinishPending;
        // The item the next tick presents has been chosen (so that a clip can be opened ahead).
        std::function<void(int next)> NextChosen;
        // Whether the transition LoadImage started is still under way.
        std::function<bool()> TransitionRunning;
    };

    // The clock reads the package and keeps the run's effects and desktop start up to date.
    Slideshow(const Package& package, RunState& run, RandomGenerator& random, Hooks hooks);

    // The start of the slideshow, once the playlist has started.
    void Start();

    // The clock's tick.
    void TimerTimer();

    // The completion notification of a slideshow transition.
    void RestartTimer();

    // A video item has ended: the next item comes at once.
    void VideoEnded();

    // The run is to finish once the transition under way has ended: from then on every tick,
    // and the transition's completion, call FinishPending instead of presenting an item. It
    // stays set for the rest of the run, also when the finish is refused (a wrong password).
    void SetFinishPending() { FinishIsPending = true; }
    bool FinishPending() const { return FinishIsPending; }

    // A video item that LoadImage began could not be played after all: the clock goes on as
    // after a broken picture.
    void VideoBroken();

    void Stop() { Timer.stop(); }
    void Resume();
    bool Running() const { return Timer.isActive(); }
    int Interval() const { return Timer.interval(); }
    int ItemCounter() const { return Order.ItemCounter; }

    PresentationState State;

private:
    void ChooseNextCounter();
    int DisplayTimeOf(int item) const;
    void SwitchClock(bool on);
    bool TransitionUnderWay() const;

    const Package& Data;
    RunState& Run;
    SlideshowOrder Order;
    Hooks Calls;
    QTimer Timer;
    bool FinishIsPending = false;
    // Whether the clock runs on after the item just presented, were it not a playing clip.
    bool ClockAfterItem = false;
};

}  // namespace glimmer
