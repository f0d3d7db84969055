// The slideshow clock with a stand-in item display that records what it was asked to present.
#include <gtest/gtest.h>

#include <optional>

#include "app/Slideshow.h"
#include "core/Random.h"

namespace glimmer {
namespace {

// One call to the LoadImage hook, as the item index and whether it was presented from the desktop;
// the defaulted equality lets whole logs be compared at once.
struct Presented {
    int Index;
    bool FromDesktop;
    bool operator==(const Presented&) const = default;
};

class Clock : public testing::Test {
protected:
    void SetUp() override {
        Data.Header.Seconds = 5;
        // Any non-empty effect list works here; the tests only check that the run's copy equals
        // it, or that the copy is emptied.
        Data.ExtraData.Effect = "\x01\x02";
    }

    void AddItems(int count, const char* ext = ".jpg") {
        for (int i = 0; i < count; ++i) {
            ItemRecord item;
            item.Ext = ext;
            Data.Items.push_back(item);
        }
        // ItemCount is set to this call's count, not to the size of Items, so callers clear Items
        // before adding again to keep the two equal.
        Data.Header.ItemCount = count;
    }

    Slideshow& Make() {
        Slideshow::Hooks hooks;
        // Stands in for the display: it logs the request and reports back through the show's
        // state, setting VideoPlaying for ".avi" items and clearing the run's DesktopStart; the
        // index check keeps a negative index from reaching Items.
        hooks.LoadImage = [this](int index, bool fromDesktop) {
            Log.push_back({index, fromDesktop});
            Show->State.ShownItem = index;
            Show->State.PaintDirect = false;
            if (index >= 0 && Data.Items[static_cast<std::size_t>(index)].Ext == ".avi") {
                Show->State.VideoPlaying = true;
                Run->DesktopStart = false;
            }
            // Whether this presentation starts a transition is read from StartsTransition at call
            // time, so a test can switch it on between ticks.
            TransitionUnderWay = StartsTransition;
        };
        hooks.TransitionRunning = [this] { return TransitionUnderWay; };
        hooks.FinishPending = [this] { ++Finishes; };
        // Reseeding on every Make keeps each rebuilt show's random choices the same.
        Random.Seed(1);
        // The old Slideshow was built on *Run, so it is destroyed before emplace replaces that
        // RunState.
        Show.reset();
        Run.emplace(Data);
        Show = std::make_unique<Slideshow>(Data, *Run, Random, hooks);
        return *Show;
    }

    Package Data;
    std::optional<RunState> Run;  // what the run changes; Data stays as read
    RandomGenerator Random;
    std::unique_ptr<Slideshow> Show;
    std::vector<Presented> Log;
    bool StartsTransition = false;
    // The TransitionRunning hook reads this; LoadImage sets it, and tests clear it to end a
    // transition.
    bool TransitionUnderWay = false;
    int Finishes = 0;
};

TEST_F(Clock, PresentsItemsInOrderAtTheirDisplayTimes) {
    AddItems(3);
    Data.Items[1].ItemSeconds = 12;
    Slideshow& show = Make();
    show.Start();
    EXPECT_EQ(Log, (std::vector<Presented>{{0, false}}));
    EXPECT_TRUE(show.Running());
    EXPECT_EQ(show.Interval(), 5000);
    // Item 1 has its own 12 s, so the interval is 12 × 1000 ms; item 2 falls back to the header's
    // 5 s, and the tick after the last item wraps to item 0.
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{1, false}));
    EXPECT_EQ(show.Interval(), 12000);  // the item's own time
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{2, false}));
    EXPECT_EQ(show.Interval(), 5000);
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{0, false}));
    EXPECT_EQ(Run->Effects, "\x01\x02");
}

TEST_F(Clock, ATransitionKeepsTheClockOffUntilItEnds) {
    AddItems(3);
    Slideshow& show = Make();
    show.Start();
    StartsTransition = true;
    show.TimerTimer();
    EXPECT_FALSE(show.Running());
    TransitionUnderWay = false;
    // With no transition running, the restart turns the clock back on.
    show.RestartTimer();
    EXPECT_TRUE(show.Running());
    EXPECT_EQ(Finishes, 0);

    // A finish asked for during the transition runs when it ends, and at every later tick.
    show.SetFinishPending();
    // With a finish pending, the restart calls FinishPending, and so does every later tick, which
    // presents nothing.
    show.RestartTimer();
    EXPECT_EQ(Finishes, 1);
    const auto presented = Log.size();
    show.TimerTimer();
    EXPECT_EQ(Finishes, 2);
    EXPECT_EQ(Log.size(), presented);
}

TEST_F(Clock, ZeroSecondsKeepsTheClockFromFiring) {
    AddItems(3);
    Data.Header.Seconds = 0;
    Slideshow& show = Make();
    show.Start();
    EXPECT_FALSE(show.Running());
}

// Display times are counted in milliseconds by a 32-bit timer: beyond 24 days they count as 24
// days (2,147,484 s and more would wrap around to a clock that never fires).
TEST_F(Clock, LongDisplayTimesAreBoundedToTwentyFourDays) {
    struct Case {
        int Seconds;
        int ItemSeconds;
        int Interval;
    };
    // 24 days is 2,073,600 s, or 2,073,600,000 ms, which still fits a signed 32-bit int. A
    // non-zero item time replaces the header's, and a negative or zero time gives interval 0 with
    // the clock off.
    const std::vector<Case> cases = {
        {5, 0, 5000},
        {2073600, 0, 2073600000},
        {2073601, 0, 2073600000},
        {2147484, 0, 2073600000},
        {2147483647, 0, 2073600000},
        {5, 2147484, 2073600000},
        {5, 2147483647, 2073600000},
        {-2147483647, 0, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        Log.clear();
        Data.Items.clear();
        AddItems(2);
        Data.Header.Seconds = c.Seconds;
        Data.Items[0].ItemSeconds = c.ItemSeconds;
        Slideshow& show = Make();
        show.Start();
        EXPECT_EQ(show.Interval(), c.Interval) << c.Seconds << " s, item " << c.ItemSeconds;
        EXPECT_EQ(show.Running(), c.Interval > 0) << c.Seconds << " s, item " << c.ItemSeconds;
    }
}

// The first item is presented from the desktop with a 1 ms tick; that tick presents it again
// normally, and only the next tick moves on to item 1.
TEST_F(Clock, DesktopStartAnimatesFromTheDesktopOneMillisecondAfterStart) {
    AddItems(3);
    Data.Header.DesktopStart = true;
    Slideshow& show = Make();
    show.Start();
    EXPECT_EQ(Log, (std::vector<Presented>{{0, true}}));
    EXPECT_EQ(show.Interval(), 1);
    EXPECT_TRUE(show.Running());
    EXPECT_FALSE(Run->DesktopStart);
    EXPECT_TRUE(Data.Header.DesktopStart) << "the package stays as read";
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{0, false}));  // the item prepared at the start
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{1, false}));
}

TEST_F(Clock, AVideoItemStopsTheClockUntilItEnds) {
    AddItems(3);
    Data.Items[1].Ext = ".avi";
    Slideshow& show = Make();
    show.Start();
    show.TimerTimer();
    EXPECT_EQ(Log.back(), (Presented{1, false}));
    EXPECT_FALSE(show.Running());
    // The end of a video restarts the clock at 1 ms, so the next item follows at once.
    show.VideoEnded();
    EXPECT_TRUE(show.Running());
    EXPECT_EQ(show.Interval(), 1);
}

TEST_F(Clock, ASingleItemIsShownTwiceUnlessItIsFlash) {
    AddItems(1);
    Slideshow& show = Make();
    show.Start();
    EXPECT_TRUE(show.Running());
    show.TimerTimer();
    EXPECT_EQ(Log.size(), 2u);
    EXPECT_FALSE(show.Running());
    EXPECT_EQ(Run->Effects, "");  // redrawn without transitions from now on
    EXPECT_EQ(Data.ExtraData.Effect, "\x01\x02") << "the package stays as read";

    Data.Items.clear();
    Log.clear();
    // The upper-case ".SWF" extension is still treated as Flash here, so the single item keeps the
    // clock running.
    AddItems(1, ".SWF");
    Slideshow& flash = Make();
    flash.Start();
    flash.TimerTimer();
    EXPECT_TRUE(flash.Running());
}

TEST_F(Clock, NoItemsPresentNothing) {
    Slideshow& show = Make();
    show.Start();
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(show.Running());
    EXPECT_EQ(Run->Effects, "");
}

}  // namespace
}  // namespace glimmer
