// Tests of companion control on this desktop with real processes: a program copied into a
// temporary installation stands for the companion, and a copy of the same name elsewhere for an
// unrelated program that must never be touched.
#include "app/companion/desktop_companion.h"
#include "app/companion/install_layout.h"
#include "index/preferences.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/loginitem/login_item.h"
#include "platform/process/process.h"
#include "platform/process/testing/child_processes.h"

#include <chrono>
#include <gtest/gtest.h>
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

class DesktopCompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("desktop-companion");
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        const orvanta::InstallLayout layout(files::Path((folder_ / "prefix/bin").string()),
                                            orvanta::Program::orvanta);
        installed_ = layout.companionExecutable().native();
        elsewhere_ = folder_ / "elsewhere/traybell";
        process::testing::placeProgram(installed_, ORVANTA_DUMMY_PROGRAM);
        process::testing::placeProgram(elsewhere_, ORVANTA_DUMMY_PROGRAM);
        platform_ = std::make_unique<DesktopCompanionPlatform>(
            DesktopCompanionPlatform::Companion{"com.example.Tray", "Tray", layout.companionExecutable(),
                                                layout.companionInformation()},
            5s);
    }
    void TearDown() override {
        // Copies the tests started on their own, in a session of their own.
        for (pid_t pid : process::instancesOf(platform_->companion().executable))
            process::terminate(pid, platform_->companion().executable);
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(folder_);
    }

    void writeInformation(const std::string& text) const {
        files::Path(platform_->companion().information).write(text);
    }
    std::vector<int> running() const { return platform_->runningCompanions(); }

    fs::path folder_, installed_, elsewhere_;
    std::unique_ptr<DesktopCompanionPlatform> platform_;
    Children children_;
};

TEST_F(DesktopCompanionTest, FindsTheInstalledCopyByItsExactPathAndTerminatesOnlyIt) {
    const int ours = children_.start(installed_);
    const int sameName = children_.start(elsewhere_);

    EXPECT_EQ(running(), (std::vector<int>{ours}));
    EXPECT_FALSE(platform_->terminate(sameName));
    EXPECT_TRUE(platform_->terminate(ours));
    EXPECT_TRUE(platform_->waitUntilExited({ours}));
    EXPECT_EQ(children_.reap(ours), SIGTERM);
    EXPECT_TRUE(Children::running(sameName));
    EXPECT_TRUE(running().empty());
}

TEST_F(DesktopCompanionTest, EnablingRegistersTheLoginItemAndStartsTheCompanionOnce) {
    ASSERT_TRUE(platform_->setLoginItemEnabled(true));
    EXPECT_TRUE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(running().size(), 1u);
    // Enabled again while it runs: still one copy.
    ASSERT_TRUE(platform_->setLoginItemEnabled(true));
    EXPECT_EQ(running().size(), 1u);

    // Disabling leaves the running copy alone.
    EXPECT_TRUE(platform_->setLoginItemEnabled(false));
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(running().size(), 1u);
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
    std::vector<int> started;
    for (int i = 0; i < 500 && started.empty(); ++i) {
        started = running();
        if (started.empty())
            std::this_thread::sleep_for(2ms);
    }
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
    EXPECT_TRUE(Children::running(sameName));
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

    ControllerOverPreferences controller(*platform_, preferences);
    controller.launchTraybell();

    EXPECT_EQ(children_.reap(old), SIGTERM);
    const std::vector<int> now = running();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], old);
    EXPECT_TRUE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(preferences.lastKnownMenuRelaunchedVersion(), "1.4");
    EXPECT_TRUE(Children::running(sameName));

    // At quit, with the companion not wanted at login: unregistered and asked to quit.
    defaults.set("launchTraybellAtLogin", false);
    controller.mainAppWillTerminate();
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_TRUE(process::waitForExit({now[0]}, 5s));
    EXPECT_TRUE(Children::running(sameName));
}

} // namespace
