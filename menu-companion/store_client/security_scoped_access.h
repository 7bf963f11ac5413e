// The companions' reader of the root folder that Orvanta shares: it turns the group suite's
// minimal bookmark into the process's own security-scoped bookmark and starts access to the folder.
#pragma once

#include "platform/defaults/defaults.h"
#include "platform/fs/path.h"

#include <memory>
#include <optional>

namespace orvanta::storeclient {

/// Starts access only; stopping it is the caller's business (through `activeSecureURL`). Use on
/// one thread.
class SecurityScopedAccess {
public:
    /// Over the application group's suite and the process's standard defaults.
    SecurityScopedAccess();
    /// Over the given defaults; a null suite stands for one that cannot be opened.
    SecurityScopedAccess(std::shared_ptr<defaults::UserDefaults> sharedPreferences,
                         defaults::UserDefaults& defaultPreferences);

    /// Resolves the shared bookmark, stores a security-scoped bookmark of its folder in the standard
    /// defaults (keeping the earlier one when a new one cannot be made), resolves that one into
    /// `activeSecureURL` and starts access to it. True when access was started. Without a shared
    /// bookmark that resolves, `activeSecureURL` becomes none: an earlier copy is never used then.
    bool startAccessing();

    /// The folder of the latest `startAccessing`; it stays after the caller stopped access.
    const std::optional<files::Path>& activeSecureURL() const { return activeSecureURL_; }

private:
    std::optional<files::Path> resolveFolder();

    std::shared_ptr<defaults::UserDefaults> sharedPreferences_;
    defaults::UserDefaults& defaultPreferences_;
    std::optional<files::Path> activeSecureURL_;
};

} // namespace orvanta::storeclient
