// The companion's start and relaunch. A relaunch replaces a running copy only for a version that
// is known and differs from the one last relaunched, and starts the new copy only once the old
// one has ended, so two copies never run side by side.
#include "app/companion/menu_controller.h"

#include "app/companion/desktop_companion.h"

namespace orvanta {

MenuController& MenuControllerInjectable::menuController() const {
    static auto* shared = new MenuControllerImpl(DesktopCompanionPlatform::shared());
    return *shared;
}

void MenuControllerImpl::launchTraybell() {
    Preferences& settings = preferences();
    if (!settings.launchTraybellWithMainApp())
        return;
    if (!isTraybellRunning())
        platform_.setLoginItemEnabled(false);

    const std::optional<std::string> stored = settings.lastKnownMenuRelaunchedVersion();
    const std::optional<std::string> current = traybellVersion();
    // A copy whose version cannot be read is left as it is: stopping it would gain nothing, and
    // nothing would be known to store for the next launch.
    const bool relaunch = current && (!stored || *stored != *current);
    if (relaunch) {
        settings.setLastKnownMenuRelaunchedVersion(traybellVersion());
        const std::vector<CompanionPlatform::ProcessID> stopped = terminateRunningTraybell();
        // Enabling starts the companion only when no copy runs: the old one must be gone first.
        if (!stopped.empty())
            platform_.waitUntilExited(stopped);
        platform_.setLoginItemEnabled(false);
    }
    platform_.setLoginItemEnabled(true);
}

void MenuControllerImpl::stopTraybell() {
    platform_.setLoginItemEnabled(false);
    terminateRunningTraybell();
}

void MenuControllerImpl::mainAppWillTerminate() {
    if (!preferences().launchTraybellAtLogin())
        stopTraybell();
}

void MenuControllerImpl::showTraybell() {
    const std::vector<CompanionPlatform::ProcessID> running = platform_.runningCompanions();
    bool shown = false;
    for (const CompanionPlatform::ProcessID process : running)
        shown = platform_.showMenu(process) || shown;
    // A copy that ended between the look and the request is replaced.
    if (!shown)
        platform_.start();
}

bool MenuControllerImpl::isTraybellRunning() const {
    return !platform_.runningCompanions().empty();
}

std::optional<std::string> MenuControllerImpl::traybellVersion() const {
    const std::optional<plist::Dictionary> information = platform_.companionInformation();
    if (!information)
        return std::nullopt;
    const plist::Value* version = information->find(kShortVersionKey);
    if (version == nullptr || version->asString() == nullptr)
        return std::nullopt;
    return *version->asString();
}

std::vector<CompanionPlatform::ProcessID> MenuControllerImpl::terminateRunningTraybell() {
    std::vector<CompanionPlatform::ProcessID> signalled;
    for (const CompanionPlatform::ProcessID process : platform_.runningCompanions())
        if (platform_.terminate(process))
            signalled.push_back(process);
    return signalled;
}

} // namespace orvanta
