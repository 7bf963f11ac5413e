// The desktop calls of companion control over the login-item and process layers.
#include "app/companion/desktop_companion.h"

#include "app/companion/companion_presence.h"
#include "app/companion/install_layout.h"
#include "index/identifiers.h"
#include "platform/log/log.h"
#include "platform/loginitem/login_item.h"
#include "platform/plist/reader.h"
#include "platform/process/process.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {

namespace {

// A bundle's information list holds a few KiB of keys.
constexpr std::size_t kInformationReadLimit = std::size_t{1} << 20;

} // namespace

DesktopCompanionPlatform::DesktopCompanionPlatform(Companion companion, std::chrono::milliseconds exitTimeout)
    : companion_(std::move(companion)), exitTimeout_(exitTimeout) {}

DesktopCompanionPlatform& DesktopCompanionPlatform::shared() {
    // Built on the first call from the running program's layout and never deleted, so every later
    // call returns the same object for the rest of the process.
    static auto* shared = [] {
        const InstallLayout layout = InstallLayout::ofRunningProgram(Program::orvanta);
        return new DesktopCompanionPlatform(
            Companion{std::string(kTraybellBundleIdentifier), "Traybell", layout.companionExecutable(),
                      layout.companionInformation(), CompanionPresence::fileOfThisProfile()});
    }();
    return *shared;
}

// Disabling only removes the login item and leaves a running companion alone; enabling also starts
// the companion unless a copy already holds this profile's presence.
bool DesktopCompanionPlatform::setLoginItemEnabled(bool enabled) {
    if (!enabled)
        return loginitem::disable(companion_.identifier);
    // Checked before the entry is written, so a missing or non-executable program never gets an
    // autostart entry.
    if (::access(companion_.executable.string().c_str(), X_OK) != 0) {
        systemlog::writeAndPrint(companion_.name + " cannot be started: there is no program at " +
             companion_.executable.string());
        return false;
    }
    if (!loginitem::enable({companion_.identifier, companion_.name, companion_.executable})) {
        systemlog::writeAndPrint(companion_.name + " cannot be started: its login item could not be written in " +
             loginitem::autostartDirectory().string());
        return false;
    }
    // As a login item registered in a running session starts at once.
    if (!runningCompanions().empty())
        return true;
    // Reached only when no copy holds this profile's presence, so a second companion is not
    // started beside a running one.
    return start();
}

bool DesktopCompanionPlatform::start() {
    std::string failure;
    const std::string what = companion_.name;
    // The handler gets the wait status: exit code 0 or death by SIGTERM passes silently, while a
    // nonzero exit code or any other signal, SIGSEGV for example, is logged through
    // `describeExit`.
    const process::ExitHandler reportEnd = [what](int status) {
        // Ended by Orvanta's request, or by its own "Quit Menu": nothing to tell.
        if ((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
            (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
            return;
        systemlog::writeAndPrint(what + " " + process::describeExit(status));
    };
    if (process::launchDetached(companion_.executable, {}, &failure, reportEnd))
        return true;
    systemlog::writeAndPrint(companion_.name + " cannot be started: " + companion_.executable.string() + ": " + failure);
    return false;
}

std::vector<CompanionPlatform::ProcessID> DesktopCompanionPlatform::runningCompanions() const {
    // The presence holder counts only if it runs this exact executable, so another program that
    // holds the lock is never returned.
    const std::optional<pid_t> holder = CompanionPresence::holderOf(companion_.presence);
    if (holder && process::isInstanceOf(*holder, companion_.executable))
        return {static_cast<ProcessID>(*holder)};
    return {};
}

bool DesktopCompanionPlatform::terminate(ProcessID process) {
    return process::terminate(static_cast<pid_t>(process), companion_.executable);
}

bool DesktopCompanionPlatform::showMenu(ProcessID process) {
    return process::sendSignal(static_cast<pid_t>(process), companion_.executable, SIGUSR1);
}

bool DesktopCompanionPlatform::waitUntilExited(const std::vector<ProcessID>& processes) {
    // Returns what `process::waitForExit` reports once the given processes are awaited for at most
    // `exitTimeout_`, five seconds by default.
    return process::waitForExit({processes.begin(), processes.end()}, exitTimeout_);
}

std::optional<plist::Dictionary> DesktopCompanionPlatform::companionInformation() const {
    try {
        // The read stops at 1 MiB; a failed read or parse throws and ends in the catch, and a
        // top-level value that is not a dictionary also yields no information.
        plist::Value information = plist::parse(companion_.information.read(kInformationReadLimit));
        if (plist::Dictionary* dictionary = information.asDictionary())
            return std::move(*dictionary);
    } catch (const std::exception&) {
        // Missing or unreadable: no version.
    }
    return std::nullopt;
}

} // namespace orvanta
