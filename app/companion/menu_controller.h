// Control of the menu-bar companion from Orvanta: its login item, its running copies and its
// relaunch when a new version of it was installed.
#pragma once

#include "index/preferences.h"
#include "platform/plist/value.h"

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

/// The control of the companion. The delegate calls it at launch and at quit; the menu-bar tab of
/// the preferences calls `launchTraybell()` when its box is turned on and `stopTraybell()` when
/// it is turned off. Main thread only.
class MenuController {
public:
    virtual ~MenuController() = default;

    /// Starts the companion with Orvanta when "launchTraybellWithMainApp" is on, relaunching it
    /// when an installed version other than the last one relaunched is found.
    virtual void launchTraybell() = 0;
    /// Removes the companion's login item, then asks every running copy to quit.
    virtual void stopTraybell() = 0;
    /// At Orvanta's quit: `stopTraybell()` when "launchTraybellAtLogin" is off, otherwise nothing.
    virtual void mainAppWillTerminate() = 0;
    /// At the user's request (the about window's "Traybell"): opens the menu of every running
    /// companion, or starts one when none runs, whatever the preferences say; the login item is
    /// left as it is.
    virtual void showTraybell() = 0;
};

/// Hands the shared companion control to any adopter; an adopter may override it (tests do).
class MenuControllerInjectable {
public:
    virtual ~MenuControllerInjectable() = default;
    /// The one `MenuControllerImpl` of the process over the installed companion, made on first
    /// use and kept for the process.
    virtual MenuController& menuController() const;
};

/// The desktop calls that companion control makes, for one installed companion.
class CompanionPlatform {
public:
    using ProcessID = int;

    virtual ~CompanionPlatform() = default;

    /// Registers the companion as a login item and starts it when no copy of it runs; or removes
    /// the registration (a running copy keeps running). True when done.
    virtual bool setLoginItemEnabled(bool enabled) = 0;
    /// The running copies of the installed companion in this profile (the same preferences and
    /// store): never another profile's.
    virtual std::vector<ProcessID> runningCompanions() const = 0;
    /// Asks one copy to quit; true when the request was delivered.
    virtual bool terminate(ProcessID process) = 0;
    /// Asks one copy to open its menu; true when the request was delivered.
    virtual bool showMenu(ProcessID process) = 0;
    /// Starts one copy, leaving the login item as it is. True when it was started.
    virtual bool start() = 0;
    /// Waits, for a bounded time, until none of these copies runs; false when one still runs.
    virtual bool waitUntilExited(const std::vector<ProcessID>& processes) = 0;
    /// The companion's information dictionary; none when the companion is not installed or its
    /// information cannot be read.
    virtual std::optional<plist::Dictionary> companionInformation() const = 0;
};

/// The key of the companion's version in its information dictionary.
inline constexpr std::string_view kShortVersionKey = "CFBundleShortVersionString";

class MenuControllerImpl : public MenuController, public PreferencesInjectable {
public:
    /// `platform` must outlive the controller.
    explicit MenuControllerImpl(CompanionPlatform& platform) : platform_(platform) {}

    void launchTraybell() override;
    void stopTraybell() override;
    void mainAppWillTerminate() override;
    void showTraybell() override;

private:
    bool isTraybellRunning() const;
    /// The companion's version when its information holds it as text.
    std::optional<std::string> traybellVersion() const;
    /// The copies the request was sent to.
    std::vector<CompanionPlatform::ProcessID> terminateRunningTraybell();

    CompanionPlatform& platform_;
};

} // namespace orvanta
