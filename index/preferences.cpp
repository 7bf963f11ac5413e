// The preference store's registration and typed accessors, and the group suite.
#include "index/preferences.h"

#include "index/identifiers.h"

namespace orvanta {

// Registration is volatile and held only in memory, so this has to run in each process before
// reads can see these values. isDemoModeEnabled, launchCount, the version key and the other keys
// get no registered value here.
void PreferencesImpl::registerDefaults() {
    userDefaults_.registerDefaults({
        {std::string(keys::ignorePods), true},
        {std::string(keys::ignoreCarthage), true},
        {std::string(keys::ignoreDerivedData), true},
        {std::string(keys::showPackageURLInSidebar), true},
        {std::string(keys::showGitBranchNameInList), true},
        {std::string(keys::showSupportedPlatforms), true},
        {std::string(keys::launchTraybellWithMainApp), true},
        {std::string(keys::launchTraybellAtLogin), true},
        {std::string(keys::dataUsageReportingEnabled), false},
        {std::string(keys::dataUsageReportingAsked), false},
    });
}

void PreferencesImpl::setDataUsageReportingEnabled(bool value) {
    userDefaults_.set(keys::dataUsageReportingEnabled, value);
}

void PreferencesImpl::setDataUsageReportingAsked(bool value) {
    userDefaults_.set(keys::dataUsageReportingAsked, value);
}

std::int64_t PreferencesImpl::launchCount() const {
    return userDefaults_.integerForKey(keys::launchCount);
}

void PreferencesImpl::setLaunchCount(std::int64_t value) {
    userDefaults_.set(keys::launchCount, value);
}

std::optional<std::string> PreferencesImpl::lastKnownMenuRelaunchedVersion() const {
    return userDefaults_.stringForKey(keys::lastKnownMenuRelaunchedVersion);
}

// An empty optional removes the key instead of storing an empty string, so a later read finds no
// value at all.
void PreferencesImpl::setLastKnownMenuRelaunchedVersion(std::optional<std::string> value) {
    if (value)
        userDefaults_.set(keys::lastKnownMenuRelaunchedVersion, std::move(*value));
    else
        userDefaults_.removeObject(keys::lastKnownMenuRelaunchedVersion);
}

Preferences& PreferencesInjectable::preferences() const {
    // Made once, under the language's thread-safe static initialisation, and never deleted. Every
    // adopter that keeps this method therefore gets the same store over the standard defaults for
    // the life of the process.
    static auto* shared = new PreferencesImpl(defaults::UserDefaults::standard());
    return *shared;
}

SharedPreferences& SharedPreferences::shared() {
    static auto* shared = new SharedPreferences(std::string(kApplicationGroupIdentifier));
    return *shared;
}

SharedPreferences::SharedPreferences(std::string suiteName) : suiteName_(std::move(suiteName)) {
    // The suite is already opened here, by the first call to preferences(). When it cannot be
    // opened, nothing is registered and preferences() keeps answering null.
    if (defaults::UserDefaults* suite = preferences())
        suite->registerDefaults({{std::string(keys::showRecentsInMenu), true}});
}

defaults::UserDefaults* SharedPreferences::preferences() {
    // call_once makes the first caller, from any thread, the only one that asks for the suite. A
    // null answer is kept, and no later call retries.
    std::call_once(opened_, [this] { preferences_ = defaults::UserDefaults::suite(suiteName_); });
    return preferences_.get();
}

} // namespace orvanta
