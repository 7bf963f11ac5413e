// The companion on this desktop: an XDG autostart entry as its login item, its copies found among
// the user's own processes by their exact executable, SIGTERM as the request to quit, and its
// version in the information file installed beside it.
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
    };

    /// `exitTimeout` bounds the wait for copies that were asked to quit.
    explicit DesktopCompanionPlatform(Companion companion,
                                      std::chrono::milliseconds exitTimeout = std::chrono::seconds(5));

    /// Traybell as installed beside the running Orvanta.
    static DesktopCompanionPlatform& shared();

    const Companion& companion() const { return companion_; }

    bool setLoginItemEnabled(bool enabled) override;
    std::vector<ProcessID> runningCompanions() const override;
    bool terminate(ProcessID process) override;
    bool waitUntilExited(const std::vector<ProcessID>& processes) override;
    std::optional<plist::Dictionary> companionInformation() const override;

private:
    Companion companion_;
    std::chrono::milliseconds exitTimeout_;
};

} // namespace orvanta
