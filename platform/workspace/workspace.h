// The desktop's workspace services that opening a file in Xcode relies on: the running
// applications, applications found by identifier or by name, and opening files with them.
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workspace {

/// One running application as the workspace lists it.
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    /// Where the application lives; none for a process without one.
    std::optional<files::Path> bundleURL;
};

/// How an application is launched to open files; the empty configuration is the default,
/// asynchronous launch.
struct OpenConfiguration {};

class Services {
public:
    virtual ~Services() = default;

    /// The running applications, in the workspace's order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    /// The application the system knows by this identifier (compared exactly), or none.
    virtual std::optional<files::Path> urlForApplication(std::string_view bundleIdentifier) const = 0;
    /// Hands the files to the application at `applicationURL`; true when the request was accepted.
    /// Failures are reported only as false.
    virtual bool open(const std::vector<files::Path>& files, const files::Path& applicationURL,
                      const OpenConfiguration& configuration) = 0;
    /// Opens the file with the application of this name; false when there is none or it failed.
    virtual bool openFile(const files::Path& file, std::string_view applicationName) = 0;
    /// Opens the file with its default application; false when that failed.
    virtual bool openFile(const files::Path& file) = 0;

    /// The desktop's own services, taken once per process.
    static Services& shared();
};

/// The desktop entry ("<identifier>.desktop") of the application with this identifier in the
/// "applications" folders of the XDG data folders, searched in their order; none when there is
/// none or the identifier cannot be a file name.
std::optional<files::Path> desktopEntry(std::string_view identifier);

/// The executable of this name in $PATH, or none (also for a name that is not one plain name).
std::optional<files::Path> executableNamed(std::string_view name);

} // namespace workspace
