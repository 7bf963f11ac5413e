// Tests of companion control: the login-item, terminate and wait calls of each launch and quit, and
// the version kept for the next launch, against a recording stand-in of the desktop.
#include "app/companion/menu_controller.h"
#include "app/companion/testing/recording_companion_platform.h"
#include "index/preferences.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using orvanta::CompanionPlatform;
using orvanta::testing::RecordingCompanionPlatform;
using Requests = std::vector<std::string>;

// The controller reads its settings through preferences(), and this subclass overrides it to hand
// over the fixture's store. The tests therefore control every setting the controller sees.
class ControllerOverPreferences final : public orvanta::MenuControllerImpl {
public:
    ControllerOverPreferences(CompanionPlatform& platform, orvanta::Preferences& preferences)
        : MenuControllerImpl(platform), preferences_(preferences) {}
    orvanta::Preferences& preferences() const override { return preferences_; }

private:
    // A reference only, so the preferences must outlive the controller. The fixture creates them
    // first.
    orvanta::Preferences& preferences_;
};

class MenuControllerTest : public ::testing::Test {
protected:
    // The order matters: the defaults file first, then the preferences over it, then their
    // registered defaults, and the controller last, because it holds references to platform_ and
    // the preferences.
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("menu-controller");
        // The defaults live in a file inside the test's fresh folder, so no real user settings are
        // read or changed.
        defaults_ =
            std::make_unique<defaults::UserDefaults>(files::Path((folder_ / "standard.plist").string()));
        preferences_ = std::make_unique<orvanta::PreferencesImpl>(*defaults_);
        // Registered defaults leave the companion wanted with the main program and at login. The
        // launch and quit tests rely on that until they set a key off.
        preferences_->registerDefaults();
        controller_ = std::make_unique<ControllerOverPreferences>(platform_, *preferences_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void installVersion(const std::string& version) {
        // Sets the version the companion's information reports. When it is never called after a
        // reset, the information stays default, and the launch cases treat that as unreadable.
        platform_.information = plist::Dictionary{{"CFBundleShortVersionString", version}};
    }
    // The version the controller last stored, or none.
    std::optional<std::string> stored() const { return preferences_->lastKnownMenuRelaunchedVersion(); }

    std::filesystem::path folder_;
    std::unique_ptr<defaults::UserDefaults> defaults_;
    std::unique_ptr<orvanta::PreferencesImpl> preferences_;
    // Declared before controller_, so it is constructed before the controller that refers to it
    // and destroyed after it.
    RecordingCompanionPlatform platform_;
    std::unique_ptr<ControllerOverPreferences> controller_;
};

struct LaunchCase {
    const char* name;
    std::optional<std::string> storedVersion;
    std::optional<std::string> installedVersion; // none: the information cannot be read
    // Process ids of the companion copies running before the launch.
    std::vector<int> running;
    // The platform requests expected, in order.
    Requests expected;
    // The version expected in the preferences after the launch.
    std::optional<std::string> storedAfter;
};

// The cases trace one rule. When the stored version differs from the installed one as text,
// including "1.2.0" against "1.2" and no stored version at all, the controller terminates every
// copy, waits for all of them in one call, disables and then enables, and stores the installed
// version. With the same version it only enables when a copy runs, and disables then enables when
// none does. An unreadable version never terminates anything and leaves the stored value as it
// was.
TEST_F(MenuControllerTest, LaunchCallsTheLoginItemAndTerminatesAsTheVersionsSay) {
    // clang-format off
    const LaunchCase cases[] = {
        {"first launch, running", std::nullopt, "1.2", {41},
         {"terminate 41", "wait 41", "disable", "enable"}, "1.2"},
        {"first launch, not running", std::nullopt, "1.2", {}, {"disable", "disable", "enable"}, "1.2"},
        {"same version, running", "1.2", "1.2", {41}, {"enable"}, "1.2"},
        {"same version, not running", "1.2", "1.2", {}, {"disable", "enable"}, "1.2"},
        {"new version, running", "1.1", "1.2", {41, 42},
         {"terminate 41", "terminate 42", "wait 41 42", "disable", "enable"}, "1.2"},
        {"new version, not running", "1.1", "1.2", {}, {"disable", "disable", "enable"}, "1.2"},
        // Versions are compared as text.
        {"version written otherwise", "1.2.0", "1.2", {41},
         {"terminate 41", "wait 41", "disable", "enable"}, "1.2"},
        {"unreadable version, running", "1.1", std::nullopt, {41}, {"enable"}, "1.1"},
        {"unreadable version, not running", "1.1", std::nullopt, {}, {"disable", "enable"}, "1.1"},
        // A companion whose version cannot be read is left running even on the first launch.
        {"unreadable version, first launch", std::nullopt, std::nullopt, {41}, {"enable"}, std::nullopt},
    };
    // clang-format on
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assignment resets the requests, running copies and information. The controller keeps
        // referring to the same platform_ object.
        platform_ = RecordingCompanionPlatform();
        platform_.running = c.running;
        if (c.installedVersion)
            installVersion(*c.installedVersion);
        // A nullopt clears the stored version, which is how a first launch is set up.
        preferences_->setLastKnownMenuRelaunchedVersion(c.storedVersion);

        controller_->launchTraybell();

        EXPECT_EQ(platform_.requests, c.expected);
        EXPECT_EQ(stored(), c.storedAfter);
        // Never two copies side by side, and one runs afterwards.
        EXPECT_EQ(platform_.running.size(), 1u);
    }
}

// A version stored as a number instead of text counts as unreadable. Only an enable is sent, and
// the stored "1.1" stays.
TEST_F(MenuControllerTest, AVersionThatIsNoTextCannotBeRead) {
    platform_.information = plist::Dictionary{{"CFBundleShortVersionString", plist::Integer{2}}};
    platform_.running = {41};
    preferences_->setLastKnownMenuRelaunchedVersion("1.1");
    controller_->launchTraybell();
    EXPECT_EQ(platform_.requests, (Requests{"enable"}));
    EXPECT_EQ(stored(), "1.1");
}

// With the companion not wanted with the main program, a launch sends no request at all and stores
// no version.
TEST_F(MenuControllerTest, NothingHappensWhenTheCompanionIsNotWantedWithOrvanta) {
    defaults_->set("launchTraybellWithMainApp", false);
    installVersion("1.2");
    platform_.running = {41};
    controller_->launchTraybell();
    EXPECT_TRUE(platform_.requests.empty());
    EXPECT_EQ(stored(), std::nullopt);
}

// The copy ignores terminate and is still running after the wait. Disable and enable still follow,
// and the running list stays at exactly that one copy.
TEST_F(MenuControllerTest, ACopyThatDoesNotQuitIsWaitedForAndNotStartedTwice) {
    installVersion("1.2");
    platform_.running = {41};
    platform_.quitsWhenAsked = false;
    controller_->launchTraybell();
    EXPECT_EQ(platform_.requests, (Requests{"terminate 41", "wait 41", "disable", "enable"}));
    EXPECT_EQ(platform_.running, (std::vector<int>{41}));
}

// The first launch stores "1.2". A second launch with the same installed version then sends only
// an enable.
TEST_F(MenuControllerTest, AfterOneRelaunchLaterLaunchesOnlyEnable) {
    installVersion("1.2");
    platform_.running = {41};
    controller_->launchTraybell();
    platform_.requests.clear();
    controller_->launchTraybell();
    EXPECT_EQ(platform_.requests, (Requests{"enable"}));
    EXPECT_EQ(stored(), "1.2");
}

// Stopping disables first and then terminates every running copy in turn, with no wait.
TEST_F(MenuControllerTest, StopDisablesThenTerminatesEveryCopy) {
    platform_.running = {41, 42};
    controller_->stopTraybell();
    EXPECT_EQ(platform_.requests, (Requests{"disable", "terminate 41", "terminate 42"}));
}

// With the registered defaults, quitting sends nothing and the copy keeps running. Once
// launchTraybellAtLogin is off, quitting disables and terminates, and the recorder drops the
// terminated copy.
TEST_F(MenuControllerTest, QuitStopsTheCompanionOnlyWhenItIsNotWantedAtLogin) {
    platform_.running = {41};
    controller_->mainAppWillTerminate();
    EXPECT_TRUE(platform_.requests.empty());

    // Whatever "launchTraybellWithMainApp" says.
    defaults_->set("launchTraybellAtLogin", false);
    // Turned off as well, to show that this setting does not change what quitting does.
    defaults_->set("launchTraybellWithMainApp", false);
    controller_->mainAppWillTerminate();
    EXPECT_EQ(platform_.requests, (Requests{"disable", "terminate 41"}));
    EXPECT_TRUE(platform_.running.empty());
}

// The about window's "Traybell": whatever the preferences say, a running companion opens its menu
// and a missing one is started; the login item is never touched.
TEST_F(MenuControllerTest, ShowingOpensTheRunningCompanionsMenuOrStartsOne) {
    struct Case {
        const char* name;
        std::vector<int> running;
        bool receivesShow;
        Requests expected;
    };
    // In "it ended before the request" the copy does not receive the show, so a start follows it.
    const Case cases[] = {
        {"none runs", {}, true, {"start"}},
        {"one runs", {41}, true, {"show 41"}},
        {"two run", {41, 42}, true, {"show 41", "show 42"}},
        {"it ended before the request", {41}, false, {"show 41", "start"}},
    };
    // Set off for every case, which shows that showing does not depend on this preference.
    defaults_->set("launchTraybellWithMainApp", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform_ = RecordingCompanionPlatform();
        platform_.running = c.running;
        // False stands for a copy that ended between being listed and receiving the show.
        platform_.receivesShow = c.receivesShow;
        controller_->showTraybell();
        EXPECT_EQ(platform_.requests, c.expected);
    }
}

} // namespace
