// Orvanta's preferences: the keys of its defaults, the preference store over the standard domain,
// and the application group's shared suite.
#pragma once

#include "platform/defaults/defaults.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

/// The keys of the standard domain and of the group suite.
namespace keys {
inline constexpr std::string_view ignorePods = "ignorePods";
inline constexpr std::string_view ignoreCarthage = "ignoreCarthage";
inline constexpr std::string_view ignoreDerivedData = "ignoreDerivedData";
inline constexpr std::string_view showPackageURLInSidebar = "showPackageURLInSidebar";
inline constexpr std::string_view showGitBranchNameInList = "showGitBranchNameInList";
inline constexpr std::string_view showSupportedPlatforms = "showSupportedPlatforms";
inline constexpr std::string_view launchTraybellWithMainApp = "launchTraybellWithMainApp";
inline constexpr std::string_view launchTraybellAtLogin = "launchTraybellAtLogin";
inline constexpr std::string_view dataUsageReportingEnabled = "dataUsageReportingEnabled";
inline constexpr std::string_view dataUsageReportingAsked = "dataUsageReportingAsked";
inline constexpr std::string_view isDemoModeEnabled = "isDemoModeEnabled";
inline constexpr std::string_view launchCount = "launchCount";
inline constexpr std::string_view lastKnownMenuRelaunchedVersion = "lastKnownMenuRelaunchedVersion";
inline constexpr std::string_view initialDataPrefilled = "initialDataPrefilled";
// The letters of these two keys are as the application has always stored them.
inline constexpr std::string_view addTagToFolderAlertSupression = "addTagToFolderAlertSupression";
inline constexpr std::string_view removeTagToFolderAlertSupression = "removeTagToFolderAlertSupression";
inline constexpr std::string_view bookmark = "com.dunmorrow.sandbox.bookmark";
// Group suite.
inline constexpr std::string_view showRecentsInMenu = "showRecentsInMenu";
inline constexpr std::string_view sharedBookmark = "com.dunmorrow.sandbox.bookmark.shared";
} // namespace keys

/// Posted on the default notification centre, with no sender, when the lists must redraw.
inline constexpr std::string_view kLocalPreferencesChanged = "localPreferencesChanged";

/// The preference store of Orvanta's standard domain. Every property reads or writes its key in
/// `userDefaults()` each time; nothing is cached.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual defaults::UserDefaults& userDefaults() const = 0;
    /// Registers the ten registered defaults in the volatile registration domain; nothing is
    /// written and keys the user set keep their values.
    virtual void registerDefaults() = 0;

    virtual bool ignorePods() const = 0;
    virtual bool ignoreCarthage() const = 0;
    virtual bool ignoreDerivedData() const = 0;
    virtual bool showPackageURLInSidebar() const = 0;
    virtual bool showGitBranchNameInList() const = 0;
    virtual bool showSupportedPlatforms() const = 0;
    virtual bool launchTraybellWithMainApp() const = 0;
    virtual bool launchTraybellAtLogin() const = 0;
    virtual bool isDemoModeEnabled() const = 0;

    virtual bool dataUsageReportingEnabled() const = 0;
    virtual void setDataUsageReportingEnabled(bool value) = 0;
    virtual bool dataUsageReportingAsked() const = 0;
    virtual void setDataUsageReportingAsked(bool value) = 0;
    virtual std::int64_t launchCount() const = 0;
    virtual void setLaunchCount(std::int64_t value) = 0;
    virtual std::optional<std::string> lastKnownMenuRelaunchedVersion() const = 0;
    /// None removes the key.
    virtual void setLastKnownMenuRelaunchedVersion(std::optional<std::string> value) = 0;
};

class PreferencesImpl final : public Preferences {
public:
    explicit PreferencesImpl(defaults::UserDefaults& userDefaults) : userDefaults_(userDefaults) {}

    defaults::UserDefaults& userDefaults() const override { return userDefaults_; }
    void registerDefaults() override;

    bool ignorePods() const override { return flag(keys::ignorePods); }
    bool ignoreCarthage() const override { return flag(keys::ignoreCarthage); }
    bool ignoreDerivedData() const override { return flag(keys::ignoreDerivedData); }
    bool showPackageURLInSidebar() const override { return flag(keys::showPackageURLInSidebar); }
    bool showGitBranchNameInList() const override { return flag(keys::showGitBranchNameInList); }
    bool showSupportedPlatforms() const override { return flag(keys::showSupportedPlatforms); }
    bool launchTraybellWithMainApp() const override { return flag(keys::launchTraybellWithMainApp); }
    bool launchTraybellAtLogin() const override { return flag(keys::launchTraybellAtLogin); }
    bool isDemoModeEnabled() const override { return flag(keys::isDemoModeEnabled); }

    bool dataUsageReportingEnabled() const override { return flag(keys::dataUsageReportingEnabled); }
    void setDataUsageReportingEnabled(bool value) override;
    bool dataUsageReportingAsked() const override { return flag(keys::dataUsageReportingAsked); }
    void setDataUsageReportingAsked(bool value) override;
    std::int64_t launchCount() const override;
    void setLaunchCount(std::int64_t value) override;
    std::optional<std::string> lastKnownMenuRelaunchedVersion() const override;
    void setLastKnownMenuRelaunchedVersion(std::optional<std::string> value) override;

private:
    bool flag(std::string_view key) const { return userDefaults_.boolForKey(key); }

    defaults::UserDefaults& userDefaults_;
};

/// Hands the shared preference store to any adopter; an adopter may override it (tests do).
class PreferencesInjectable {
public:
    virtual ~PreferencesInjectable() = default;
    /// The one `PreferencesImpl` of the process over the standard defaults, made on first use.
    virtual Preferences& preferences() const;
};

/// The defaults suite of the application group, shared with the menu-bar companion.
class SharedPreferences {
public:
    /// The one instance, made on first use; making it registers "showRecentsInMenu" = YES in the
    /// suite when the suite opens.
    static SharedPreferences& shared();

    /// Over the suite of that name (the shared instance uses the application group's).
    explicit SharedPreferences(std::string suiteName);
    SharedPreferences(const SharedPreferences&) = delete;
    SharedPreferences& operator=(const SharedPreferences&) = delete;

    /// The suite, opened on the first read and kept from then on; null when it cannot be opened,
    /// for the rest of the object's life.
    defaults::UserDefaults* preferences();

private:
    std::string suiteName_;
    std::once_flag opened_;
    std::shared_ptr<defaults::UserDefaults> preferences_;
};

} // namespace orvanta
