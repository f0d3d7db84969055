// The image control as the target of a transition.
#include <gtest/gtest.h>

#include "TransitionRun.h"
#include "display/ImageControl.h"

namespace glimmer::test {
namespace {

TEST(ImageControl, ATransitionGoesFromWhatIsShownToTheNewPicture) {
    const QImage oldPicture = TracePicture(40, 30, 1);
    const QImage newPicture = TracePicture(40, 30, 2);
    ImageControl control;
    control.resize(40, 30);
    control.SetPicture(oldPicture);
    // Stored without refreshing: the screen still shows the old picture.
    control.SetPicture(newPicture, false);
    EXPECT_EQ(control.OnScreen(), oldPicture);

    int frames = 0;
    TransitionOptions options(TransitionSeed::Fixed(1));
    options.OnComplete = [&](const TransitionReport& report) { frames = report.Frames; };
    // "Slide From Left" in 4 steps of 10 pixels.
    ASSERT_TRUE(StartTransition(control, newPicture, 5, 0, 4, true, std::move(options)).Started());
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(control.OnScreen(), newPicture);
    EXPECT_EQ(control.Picture(), newPicture);
    // The widget presents the on-screen picture.
    EXPECT_EQ(control.grab().toImage().convertToFormat(QImage::Format_RGB32), newPicture);
}

TEST(ImageControl, ARefreshRestoresTheStoredPicture) {
    ImageControl control;
    control.resize(16, 12);
    control.SetPicture(TracePicture(16, 12, 1));
    const Rect whole{0, 0, 16, 12};
    control.CopyRect(TracePicture(16, 12, 2), whole, whole);
    EXPECT_EQ(control.OnScreen(), TracePicture(16, 12, 2));
    control.Refresh();
    EXPECT_EQ(control.OnScreen(), TracePicture(16, 12, 1));
}

}  // namespace
}  // namespace glimmer::test
