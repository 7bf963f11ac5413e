// The companion on this desktop: an XDG autostart entry as its login item, its running copy the one
// that holds this profile's presence and runs the exact executable, SIGTERM as the request to quit,
// SIGUSR1 as the request to open its menu, and its version in the information file beside it.
#pragma once

#include "app/companion/menu_controller.h"
#include "platform/fs/path.h"

#include <chrono>
#include <string>

namespace orvanta {

class DesktopCompanionPlatform final : public CompanionPlatform {
public:
    struct Companion {
        std::string identifier; // names the autostart entry
        std::string name;       // the entry's display name
        files::Path executable;
        files::Path information;
        /// The presence file the companion of this profile holds while it runs.
        files::Path presence;
    };

    /// `exitTimeout` bounds the wait for copies that were asked to quit.
    explicit DesktopCompanionPlatform(Companion companion,
                                      std::chrono::milliseconds exitTimeout = std::chrono::seconds(5));

    /// Traybell where the running Orvanta's layout places it (installed, or in the build tree), in
    /// the profile Orvanta runs in.
    static DesktopCompanionPlatform& shared();

    const Companion& companion() const { return companion_; }

    bool setLoginItemEnabled(bool enabled) override;
    /// The copy that holds this profile's presence, when it runs the companion's executable: a
    /// companion of another profile, or another program, is never counted nor signalled.
    std::vector<ProcessID> runningCompanions() const override;
    bool terminate(ProcessID process) override;
    bool showMenu(ProcessID process) override;
    /// A companion that is missing or cannot be started is said in the log with the reason.
    bool start() override;
    bool waitUntilExited(const std::vector<ProcessID>& processes) override;
    std::optional<plist::Dictionary> companionInformation() const override;

private:
    Companion companion_;
    std::chrono::milliseconds exitTimeout_;
};

} // namespace orvanta
