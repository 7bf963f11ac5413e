// Tests of the application delegate: the companion starts a second after launch, Orvanta quits when
// its last window closes, and the companion control hears of the quit once.
#include "app/companion/app_delegate.h"
#include "app/companion/testing/recording_menu_controller.h"
#include "platform/dispatch/queue.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

class RecordingDelegate final : public orvanta::AppDelegate {
public:
    orvanta::MenuController& menuController() const override { return recording; }
    mutable orvanta::testing::RecordingMenuController recording;
};

TEST(AppDelegate, StartsTheCompanionOneSecondAfterLaunch) {
    RecordingDelegate delegate;
    const auto launched = std::chrono::steady_clock::now();
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.recording.calls.empty());
    dispatch::drainMainQueue();
    EXPECT_TRUE(delegate.recording.calls.empty());

    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !delegate.recording.calls.empty(); }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - launched, 1s);
    EXPECT_EQ(delegate.recording.calls, (Calls{"launchTraybell"}));
}

TEST(AppDelegate, ClosingTheLastWindowQuitsAndTellsTheCompanionControlOnce) {
    RecordingDelegate delegate;
    delegate.attach(*qApp);
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    QWidget window;
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    // Should closing not quit, the test ends instead of waiting forever.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(5000);
    QApplication::exec();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(delegate.recording.calls, (Calls{"mainAppWillTerminate"}));
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.recording.calls, (Calls{"mainAppWillTerminate"}));
}

} // namespace
