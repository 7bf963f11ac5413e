// Tests of companion control on this desktop with real processes: a program copied into a
// temporary installation stands for the companion (it claims its profile's presence as Traybell
// does), a copy of it run in a second profile for another profile's companion, and a program of
// the same name elsewhere for an unrelated program; the last two must never be touched.
#include "app/companion/companion_presence.h"
#include "app/companion/desktop_companion.h"
#include "app/companion/install_layout.h"
#include "index/preferences.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/loginitem/login_item.h"
#include "platform/process/process.h"
#include "platform/process/testing/child_processes.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvanta::DesktopCompanionPlatform;
using process::testing::Children;

class ControllerOverPreferences final : public orvanta::MenuControllerImpl {
public:
    ControllerOverPreferences(orvanta::CompanionPlatform& platform, orvanta::Preferences& preferences)
        : MenuControllerImpl(platform), preferences_(preferences) {}
    orvanta::Preferences& preferences() const override { return preferences_; }

private:
    orvanta::Preferences& preferences_;
};

// The XDG folders of one profile, under a folder of its own.
struct Profile {
    fs::path root;

    void enter() const {
        for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                               {"XDG_DATA_HOME", "data"},
                                               {"XDG_RUNTIME_DIR", "runtime"}}) {
            fs::create_directories(root / folder);
            ::setenv(variable, (root / folder).c_str(), 1);
        }
        ::chmod((root / "runtime").c_str(), 0700);
    }
};

class DesktopCompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("desktop-companion");
        ours_ = {folder_ / "ours"};
        theirs_ = {folder_ / "theirs"};
        ours_.enter();
        const orvanta::InstallLayout layout(files::Path((folder_ / "prefix/bin").string()),
                                            orvanta::Program::orvanta);
        installed_ = layout.companionExecutable().native();
        elsewhere_ = folder_ / "elsewhere/traybell";
        process::testing::placeProgram(installed_, COMPANION_STAND_IN);
        process::testing::placeProgram(elsewhere_, ORVANTA_DUMMY_PROGRAM);
        platform_ = platformOfThisProfile();
    }
    void TearDown() override {
        // Copies the tests started on their own, in a session of their own.
        for (pid_t pid : process::instancesOf(platform_->companion().executable))
            process::terminate(pid, platform_->companion().executable);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            ::unsetenv(variable);
        fs::remove_all(folder_);
    }

    std::unique_ptr<DesktopCompanionPlatform> platformOfThisProfile() const {
        const orvanta::InstallLayout layout(files::Path((folder_ / "prefix/bin").string()),
                                            orvanta::Program::orvanta);
        return std::make_unique<DesktopCompanionPlatform>(
            DesktopCompanionPlatform::Companion{"com.example.Tray", "Tray", layout.companionExecutable(),
                                                layout.companionInformation(),
                                                orvanta::CompanionPresence::fileOfThisProfile()},
            5s);
    }

    // Runs `work` with the other profile's folders, then comes back to this one.
    template <class Work> auto inOtherProfile(Work work) {
        theirs_.enter();
        auto result = work();
        ours_.enter();
        return result;
    }

    void writeInformation(const std::string& text) const {
        files::Path(platform_->companion().information).write(text);
    }
    std::vector<int> running() const { return platform_->runningCompanions(); }
    // A started copy claims its presence a moment after it starts.
    static std::vector<int> settled(const DesktopCompanionPlatform& platform, std::size_t count) {
        std::vector<int> found = platform.runningCompanions();
        for (int i = 0; i < 2500 && found.size() != count; ++i) {
            std::this_thread::sleep_for(2ms);
            found = platform.runningCompanions();
        }
        return found;
    }
    std::vector<int> settledRunning(std::size_t count = 1) const { return settled(*platform_, count); }

    fs::path folder_, installed_, elsewhere_;
    Profile ours_, theirs_;
    std::unique_ptr<DesktopCompanionPlatform> platform_;
    Children children_;
};

TEST_F(DesktopCompanionTest, FindsTheInstalledCopyByItsExactPathAndTerminatesOnlyIt) {
    const int ours = children_.start(installed_);
    const int sameName = children_.start(elsewhere_);

    EXPECT_EQ(settledRunning(), (std::vector<int>{ours}));
    EXPECT_FALSE(platform_->terminate(sameName));
    EXPECT_TRUE(platform_->terminate(ours));
    EXPECT_TRUE(platform_->waitUntilExited({ours}));
    EXPECT_EQ(children_.reap(ours), SIGTERM);
    EXPECT_TRUE(children_.running(sameName));
    EXPECT_TRUE(running().empty());
}

TEST_F(DesktopCompanionTest, EnablingRegistersTheLoginItemAndStartsTheCompanionOnce) {
    ASSERT_TRUE(platform_->setLoginItemEnabled(true));
    EXPECT_TRUE(loginitem::isEnabled("com.example.Tray"));
    const std::vector<int> started = settledRunning();
    EXPECT_EQ(started.size(), 1u);
    // Enabled again while it runs: still the same one copy.
    ASSERT_TRUE(platform_->setLoginItemEnabled(true));
    EXPECT_EQ(process::instancesOf(platform_->companion().executable), started);

    // Disabling leaves the running copy alone.
    EXPECT_TRUE(platform_->setLoginItemEnabled(false));
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(running(), started);
}

TEST_F(DesktopCompanionTest, AMissingCompanionIsNeitherRegisteredNorStartedAndTheLogSaysWhy) {
    fs::remove(installed_);
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    EXPECT_FALSE(platform_->setLoginItemEnabled(true));
    EXPECT_FALSE(platform_->start());
    systemlog::setSink(previous);
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_TRUE(running().empty());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Tray cannot be started: there is no program at " + installed_.string(),
                       "Tray cannot be started: " + installed_.string() + ": No such file or directory"}));
}

TEST_F(DesktopCompanionTest, StartingLeavesTheLoginItemAloneAndShowingSignalsOnlyTheInstalledCopy) {
    ASSERT_TRUE(platform_->start());
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    const std::vector<int> started = settledRunning();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(platform_->terminate(started[0]));
    EXPECT_TRUE(platform_->waitUntilExited(started));

    // The stand-in program has no handler for the request, so the signal ends it: that shows
    // which copy received it.
    const int ours = children_.start(installed_);
    const int sameName = children_.start(elsewhere_);
    EXPECT_FALSE(platform_->showMenu(sameName));
    EXPECT_TRUE(platform_->showMenu(ours));
    EXPECT_EQ(children_.reap(ours), SIGUSR1);
    EXPECT_TRUE(children_.running(sameName));
}

TEST_F(DesktopCompanionTest, TheVersionIsReadFromTheInformationBesideTheCompanion) {
    EXPECT_FALSE(platform_->companionInformation());
    writeInformation("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<plist version=\"1.0\"><dict>"
                     "<key>CFBundleShortVersionString</key><string>1.4</string>"
                     "</dict></plist>\n");
    const std::optional<plist::Dictionary> information = platform_->companionInformation();
    ASSERT_TRUE(information);
    EXPECT_EQ(*information->find("CFBundleShortVersionString")->asString(), "1.4");
    // Broken or of another shape: unreadable.
    writeInformation("<plist><dict><key>CFBundle");
    EXPECT_FALSE(platform_->companionInformation());
    writeInformation("(\"1.4\")");
    EXPECT_FALSE(platform_->companionInformation());
}

// The whole relaunch with real processes: the old copy ends before the new one starts, and a copy
// of the same name elsewhere keeps running.
TEST_F(DesktopCompanionTest, ANewVersionReplacesTheRunningCopy) {
    defaults::UserDefaults defaults(files::Path((folder_ / "standard.plist").string()));
    orvanta::PreferencesImpl preferences(defaults);
    preferences.registerDefaults();
    preferences.setLastKnownMenuRelaunchedVersion("1.3");
    writeInformation("{ CFBundleShortVersionString = 1.4; }");
    const int old = children_.start(installed_);
    const int sameName = children_.start(elsewhere_);
    ASSERT_EQ(settledRunning(), (std::vector<int>{old}));

    ControllerOverPreferences controller(*platform_, preferences);
    controller.launchTraybell();

    EXPECT_EQ(children_.reap(old), SIGTERM);
    const std::vector<int> now = settledRunning();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], old);
    EXPECT_TRUE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(preferences.lastKnownMenuRelaunchedVersion(), "1.4");
    EXPECT_TRUE(children_.running(sameName));

    // At quit, with the companion not wanted at login: unregistered and asked to quit.
    defaults.set("launchTraybellAtLogin", false);
    controller.mainAppWillTerminate();
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_TRUE(process::waitForExit({now[0]}, 5s));
    EXPECT_TRUE(children_.running(sameName));
}

// Two profiles of one user (their own XDG folders) run the same installed companion side by side:
// each Orvanta starts, relaunches, shows and stops only its own profile's copy, and never counts
// the other's.
TEST_F(DesktopCompanionTest, TwoProfilesEachKeepTheirOwnCompanion) {
    const int theirs = inOtherProfile([&] { return children_.start(installed_); });
    const std::unique_ptr<DesktopCompanionPlatform> theirPlatform =
        inOtherProfile([&] { return platformOfThisProfile(); });
    ASSERT_EQ(settled(*theirPlatform, 1), (std::vector<int>{theirs}));
    EXPECT_TRUE(running().empty());

    // This profile's first launch: no copy of its own runs, so one is started, and the other
    // profile's is left as it is.
    defaults::UserDefaults defaults(files::Path((folder_ / "standard.plist").string()));
    orvanta::PreferencesImpl preferences(defaults);
    preferences.registerDefaults();
    writeInformation("{ CFBundleShortVersionString = 1.4; }");
    ControllerOverPreferences controller(*platform_, preferences);
    controller.launchTraybell();
    const std::vector<int> ours = settledRunning();
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_NE(ours[0], theirs);
    EXPECT_TRUE(children_.running(theirs));
    EXPECT_EQ(theirPlatform->runningCompanions(), (std::vector<int>{theirs}));

    // A new version relaunches only this profile's copy.
    preferences.setLastKnownMenuRelaunchedVersion("1.3");
    controller.launchTraybell();
    EXPECT_TRUE(process::waitForExit({ours[0]}, 5s));
    const std::vector<int> relaunched = settledRunning();
    ASSERT_EQ(relaunched.size(), 1u);
    EXPECT_NE(relaunched[0], ours[0]);
    EXPECT_TRUE(children_.running(theirs));

    // The about window's request opens this profile's menu only (the stand-in ends by it).
    controller.showTraybell();
    EXPECT_TRUE(process::waitForExit(relaunched, 5s));
    EXPECT_TRUE(children_.running(theirs));

    // Quitting without the companion at login stops this profile's copies, never the other's.
    controller.launchTraybell();
    ASSERT_EQ(settledRunning().size(), 1u);
    defaults.set("launchTraybellAtLogin", false);
    controller.mainAppWillTerminate();
    EXPECT_TRUE(settledRunning(0).empty());
    EXPECT_TRUE(children_.running(theirs));
    EXPECT_EQ(theirPlatform->runningCompanions(), (std::vector<int>{theirs}));
}

} // namespace
