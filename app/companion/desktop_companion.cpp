// The desktop calls of companion control over the login-item and process layers.
#include "app/companion/desktop_companion.h"

#include "app/companion/install_layout.h"
#include "index/identifiers.h"
#include "platform/loginitem/login_item.h"
#include "platform/plist/reader.h"
#include "platform/process/process.h"

namespace orvanta {

namespace {

// A bundle's information list holds a few KiB of keys.
constexpr std::size_t kInformationReadLimit = std::size_t{1} << 20;

} // namespace

DesktopCompanionPlatform::DesktopCompanionPlatform(Companion companion, std::chrono::milliseconds exitTimeout)
    : companion_(std::move(companion)), exitTimeout_(exitTimeout) {}

DesktopCompanionPlatform& DesktopCompanionPlatform::shared() {
    static auto* shared = [] {
        const InstallLayout layout = InstallLayout::ofRunningProgram();
        return new DesktopCompanionPlatform(Companion{std::string(kTraybellBundleIdentifier), "Traybell",
                                                      layout.companionExecutable(),
                                                      layout.companionInformation()});
    }();
    return *shared;
}

bool DesktopCompanionPlatform::setLoginItemEnabled(bool enabled) {
    if (!enabled)
        return loginitem::disable(companion_.identifier);
    if (!loginitem::enable({companion_.identifier, companion_.name, companion_.executable}))
        return false;
    // As a login item registered in a running session starts at once.
    if (!process::instancesOf(companion_.executable).empty())
        return true;
    return process::launchDetached(companion_.executable);
}

std::vector<CompanionPlatform::ProcessID> DesktopCompanionPlatform::runningCompanions() const {
    const std::vector<pid_t> found = process::instancesOf(companion_.executable);
    return {found.begin(), found.end()};
}

bool DesktopCompanionPlatform::terminate(ProcessID process) {
    return process::terminate(static_cast<pid_t>(process), companion_.executable);
}

bool DesktopCompanionPlatform::waitUntilExited(const std::vector<ProcessID>& processes) {
    return process::waitForExit({processes.begin(), processes.end()}, exitTimeout_);
}

std::optional<plist::Dictionary> DesktopCompanionPlatform::companionInformation() const {
    try {
        plist::Value information = plist::parse(companion_.information.read(kInformationReadLimit));
        if (plist::Dictionary* dictionary = information.asDictionary())
            return std::move(*dictionary);
    } catch (const std::exception&) {
        // Missing or unreadable: no version.
    }
    return std::nullopt;
}

} // namespace orvanta
