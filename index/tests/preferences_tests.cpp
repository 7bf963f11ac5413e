// Tests of the preferences: registered values never written, user values kept, the typed keys
// through their files, and the group suite.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "index/tests/settings_fixture.h"

namespace {

using orvanta::PreferencesImpl;
using orvanta::SharedPreferences;

// The fixture's domainFile and onDisk give each test its own domain file; the store over the app's
// domain is made lazily.
class Preferences : public orvanta::testing::SettingsFixture {
protected:
    defaults::UserDefaults& standard() {
        // The store is made once, on first use, so later calls within a test share it.
        if (!defaults_)
            defaults_ = std::make_unique<defaults::UserDefaults>(domainFile("com.dunmorrow.Orvanta"));
        return *defaults_;
    }
    // This reads the domain's file as it is on disk, so tests can check what registration or a
    // setter actually wrote.
    plist::Dictionary standardOnDisk() const { return onDisk("com.dunmorrow.Orvanta"); }

    std::unique_ptr<defaults::UserDefaults> defaults_;
};

TEST_F(Preferences, RegistrationAnswersTheTenKeysAndWritesNothing) {
    // Before registerDefaults, ignorePods reads false: registered values exist only after
    // registration.
    PreferencesImpl preferences(standard());
    EXPECT_FALSE(preferences.ignorePods());
    preferences.registerDefaults();
    EXPECT_TRUE(preferences.ignorePods());
    EXPECT_TRUE(preferences.ignoreCarthage());
    EXPECT_TRUE(preferences.ignoreDerivedData());
    EXPECT_TRUE(preferences.showPackageURLInSidebar());
    EXPECT_TRUE(preferences.showGitBranchNameInList());
    EXPECT_TRUE(preferences.showSupportedPlatforms());
    EXPECT_TRUE(preferences.launchTraybellWithMainApp());
    EXPECT_TRUE(preferences.launchTraybellAtLogin());
    EXPECT_FALSE(preferences.dataUsageReportingEnabled());
    EXPECT_FALSE(preferences.dataUsageReportingAsked());
    // Exactly these ten are registered; the unregistered keys read NO, 0 and none.
    for (const char* key : {"ignorePods", "ignoreCarthage", "ignoreDerivedData", "showPackageURLInSidebar",
                            "showGitBranchNameInList", "showSupportedPlatforms", "launchTraybellWithMainApp",
                            "launchTraybellAtLogin", "dataUsageReportingEnabled", "dataUsageReportingAsked"})
        EXPECT_TRUE(standard().objectForKey(key)) << key;
    // These keys have no registered value, so objectForKey finds nothing and the typed getters
    // fall back to false, 0 and none.
    for (const char* key : {"isDemoModeEnabled", "launchCount", "lastKnownMenuRelaunchedVersion",
                            "initialDataPrefilled", "addTagToFolderAlertSupression",
                            "removeTagToFolderAlertSupression", "com.dunmorrow.sandbox.bookmark"})
        EXPECT_FALSE(standard().objectForKey(key)) << key;
    EXPECT_FALSE(preferences.isDemoModeEnabled());
    EXPECT_EQ(preferences.launchCount(), 0);
    EXPECT_EQ(preferences.lastKnownMenuRelaunchedVersion(), std::nullopt);
    // Registering the ten values created no file at all.
    EXPECT_FALSE(domainFile("com.dunmorrow.Orvanta").exists());
    // A write of another key stores that key alone.
    preferences.setLaunchCount(1);
    // Only the key written is stored; none of the registered values goes with it.
    EXPECT_EQ(standardOnDisk(), (plist::Dictionary{{"launchCount", 1}}));
}

TEST_F(Preferences, AUserValueSurvivesEveryNewRegistration) {
    {
        PreferencesImpl preferences(standard());
        preferences.registerDefaults();
        preferences.setDataUsageReportingEnabled(true);
        standard().set("ignorePods", false); // the preferences window writes through the defaults
        // A second registration does not replace the user's false for ignorePods.
        preferences.registerDefaults();
        EXPECT_FALSE(preferences.ignorePods());
        EXPECT_TRUE(preferences.dataUsageReportingEnabled());
    }
    // The next launch reads them back from the file and registers again.
    defaults::UserDefaults relaunched(domainFile("com.dunmorrow.Orvanta"));
    PreferencesImpl preferences(relaunched);
    preferences.registerDefaults();
    EXPECT_FALSE(preferences.ignorePods());
    EXPECT_TRUE(preferences.dataUsageReportingEnabled());
    EXPECT_TRUE(preferences.ignoreCarthage());
    // The file holds just the two user values, with no registered ones.
    EXPECT_EQ(standardOnDisk(),
              (plist::Dictionary{{"dataUsageReportingEnabled", true}, {"ignorePods", false}}));
}

TEST_F(Preferences, ReadWriteKeysRoundTripThroughTheFile) {
    {
        PreferencesImpl preferences(standard());
        preferences.setDataUsageReportingAsked(true);
        preferences.setLaunchCount(7);
        preferences.setLastKnownMenuRelaunchedVersion("2.1 (45)");
    }
    // The three writes are on disk once the first preferences object has gone.
    EXPECT_EQ(standardOnDisk(), (plist::Dictionary{{"dataUsageReportingAsked", true},
                                                   {"launchCount", 7},
                                                   {"lastKnownMenuRelaunchedVersion", "2.1 (45)"}}));
    defaults::UserDefaults relaunched(domainFile("com.dunmorrow.Orvanta"));
    PreferencesImpl preferences(relaunched);
    EXPECT_TRUE(preferences.dataUsageReportingAsked());
    EXPECT_EQ(preferences.launchCount(), 7);
    EXPECT_EQ(preferences.lastKnownMenuRelaunchedVersion(), "2.1 (45)");
    // Setting none removes the key from the file rather than storing an empty value.
    preferences.setLastKnownMenuRelaunchedVersion(std::nullopt);
    EXPECT_EQ(preferences.lastKnownMenuRelaunchedVersion(), std::nullopt);
    EXPECT_FALSE(onDisk("com.dunmorrow.Orvanta").contains("lastKnownMenuRelaunchedVersion"));
}

TEST_F(Preferences, DemoModeIsOnlyEverSetFromOutside) {
    PreferencesImpl preferences(standard());
    preferences.registerDefaults();
    EXPECT_FALSE(preferences.isDemoModeEnabled());
    // Another process (a defaults tool) writes the key; the next read sees it, nothing cached.
    defaults::UserDefaults outside(domainFile("com.dunmorrow.Orvanta"));
    // A second store over the same file stands for the outside writer; the preferences object
    // reads the new value at once, so reads are not cached.
    outside.set("isDemoModeEnabled", true);
    EXPECT_TRUE(preferences.isDemoModeEnabled());
}

TEST_F(Preferences, TheInjectedStoreIsOneSharedStoreOverTheStandardDomain) {
    // The standard domain is named before the injected store is used, since that store is over
    // UserDefaults::standard().
    defaults::setStandardDomainName(std::string(orvanta::kOrvantaBundleIdentifier));
    struct Adopter : orvanta::PreferencesInjectable {};
    Adopter a, b;
    // Two adopters are handed the same object.
    EXPECT_EQ(&a.preferences(), &b.preferences());
    EXPECT_EQ(&a.preferences().userDefaults(), &defaults::UserDefaults::standard());
    a.preferences().setLaunchCount(3);
    // The write lands in the same file the fixture checks.
    EXPECT_EQ(standardOnDisk(), (plist::Dictionary{{"launchCount", 3}}));
}

TEST_F(Preferences, TheGroupSuiteRegistersShowRecentsInMenuWithoutWritingIt) {
    SharedPreferences& shared = SharedPreferences::shared();
    // shared() returns one instance on every call.
    EXPECT_EQ(&shared, &SharedPreferences::shared());
    defaults::UserDefaults* suite = shared.preferences();
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->file(), domainFile(std::string(orvanta::kApplicationGroupIdentifier)));
    // The suite reads true from registration while its file does not exist yet.
    EXPECT_TRUE(suite->boolForKey("showRecentsInMenu"));
    EXPECT_FALSE(suite->file().exists());
    // The write through the suite is seen through shared() and creates the file with that one key.
    suite->set("showRecentsInMenu", false);
    EXPECT_FALSE(shared.preferences()->boolForKey("showRecentsInMenu"));
    EXPECT_EQ(onDisk(std::string(orvanta::kApplicationGroupIdentifier)),
              (plist::Dictionary{{"showRecentsInMenu", false}}));
}

TEST_F(Preferences, ASuiteThatCannotBeOpenedStaysAbsent) {
    // A suite name leading outside with "../" gives no store, and asking twice shows that a second
    // call does not make one.
    SharedPreferences broken("../outside");
    EXPECT_EQ(broken.preferences(), nullptr);
    EXPECT_EQ(broken.preferences(), nullptr);
}

} // namespace
