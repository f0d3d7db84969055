// The message drawn inside a run's window, with the run's own exit test listening as in a run:
// the key or click that closes it never reaches the exit test as a live input, and the run hears
// input again once the message has gone. (The window test in real compositors is in
// WaylandRunTest.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "app/ExitTest.h"
#include "app/RunMessage.h"

namespace glimmer {
namespace {

enum class Closing { Key, Click };

class RunMessageInput : public testing::TestWithParam<Closing> {};

TEST_P(RunMessageInput, ClosesWithoutEndingTheRunWhichThenHearsInputAgain) {
    QWidget window;
    window.resize(640, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();

    // Keys and buttons end the run, as the package says; the run is suspended while the message
    // shows, as the full-screen run does.
    const ExitConditions conditions{false, true, true, false};
    int finishes = 0;
    ExitFilter exitTest(conditions, QPoint(0, 0),
                        [&](const ExitVerdict& verdict) { finishes += verdict.Finish ? 1 : 0; });
    qApp->installEventFilter(&exitTest);
    exitTest.SetSuspended(true);
    bool closed = false;
    QPointer<RunMessage> message =
        new RunMessage(window, QStringLiteral("No wallpaper here."), window.font(), [&] {
            exitTest.SetSuspended(false);
            closed = true;
        });
    ASSERT_TRUE(message->isVisible());
    EXPECT_TRUE(message->geometry().intersects(QRect(300, 180, 40, 40)))
        << "not in the middle of the window";

    if (GetParam() == Closing::Key) {
        QTest::keyPress(handle, Qt::Key_Space);
        EXPECT_FALSE(message->isVisible()) << "the key's press did not close it";
        EXPECT_FALSE(closed) << "the run hears input before the closing key is let go";
        QTest::keyRelease(handle, Qt::Key_Space);
    } else {
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_FALSE(message->isVisible()) << "the click did not close it";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed && message.isNull(); }));
    EXPECT_EQ(finishes, 0) << "the input that closed the message ended the run";

    QTest::keyClick(handle, Qt::Key_A);
    EXPECT_GT(finishes, 0) << "the run hears no input after the message";
    qApp->removeEventFilter(&exitTest);
}

INSTANTIATE_TEST_SUITE_P(Closings, RunMessageInput, testing::Values(Closing::Key, Closing::Click),
                         [](const auto& closing) {
                             return closing.param == Closing::Key ? "Key" : "Click";
                         });

}  // namespace
}  // namespace glimmer
