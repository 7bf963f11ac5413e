// Opening a file in Xcode: a running Xcode, else the Xcode the system knows, else the application
// named "Xcode", else the file's default application.
#pragma once

#include "platform/fs/path.h"
#include "platform/workspace/workspace.h"

namespace orvanta {

/// The bundle identifier of Xcode as the running applications are matched against it (lower case).
inline constexpr const char* kXcodeBundleIdentifier = "com.apple.dt.xcode";

/// Hands the file to the first running application whose bundle identifier, lower-cased, is
/// Xcode's; false when none runs, it has no bundle URL, or the request failed. An opener that
/// fails once it runs is told to `failedLater` (`workspace::FailedLater`).
bool openInRunningXcode(const files::Path& file,
                        workspace::Services& workspace = workspace::Services::shared(),
                        workspace::FailedLater failedLater = {});

/// Hands the file to the application the system knows as Xcode; false when there is none or the
/// request failed.
bool openInXcode(const files::Path& file, workspace::Services& workspace = workspace::Services::shared(),
                 workspace::FailedLater failedLater = {});

/// The order every caller uses: `openInRunningXcode`, then `openInXcode`, then the application
/// named "Xcode", then the file's default application. True when one of them took the file;
/// otherwise the reason is the last attempt's (the default application's). The opener of the
/// attempt that took the file tells `failedLater` when it fails once it runs.
workspace::Outcome openInXcodeOrFallback(const files::Path& file,
                                         workspace::Services& workspace = workspace::Services::shared(),
                                         workspace::FailedLater failedLater = {});

/// `openInXcodeOrFallback` for a request of the user's: when nothing took the file, or the opener
/// that took it fails once it runs, that is reported as "Could not open FILE: REASON"
/// (`workspace::reportFailedRequest`).
bool openInXcodeOrReport(const files::Path& file,
                         workspace::Services& workspace = workspace::Services::shared());

} // namespace orvanta
