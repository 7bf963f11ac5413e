// The desktop's workspace services: the running applications, applications found by identifier or
// by name, opening files with them, opening web addresses, showing a file in the file manager and
// launching an application.
#pragma once

#include "platform/fs/path.h"
#include "platform/notifications/center.h"

#include <functional>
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

/// What became of a request to the desktop: true when it was handed over; otherwise `failure`
/// says why, in words that can end a sentence.
struct Outcome {
    std::string failure;
    explicit operator bool() const { return failure.empty(); }
};

/// What became of a request to start a program: true when it was started.
using Launch = Outcome;

/// Told why an opener that took a request ended with a failure after the request returned: the
/// opener and how it ended, in words ("\"xdg-open\" exited with status 4 (the action failed)",
/// "\"xdg-open\" was ended by signal 9 (Killed)"). Called once, on the thread of the application's
/// event loop; never for an opener that ends well. Without an application to call it on, the end
/// is written to the log instead.
using FailedLater = std::function<void(const std::string& reason)>;

class Services {
public:
    virtual ~Services() = default;

    /// The running applications, in the workspace's order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    /// The application the system knows by this identifier (compared exactly), or none.
    virtual std::optional<files::Path> urlForApplication(std::string_view bundleIdentifier) const = 0;
    /// Hands the files to the application at `applicationURL`; true when the request was accepted.
    /// Nothing is logged: the caller decides whether a failure is worth telling. The requests that
    /// start an opener tell `failedLater`, when given, of one that fails once it runs; without it,
    /// such a failure is written to the log with how it ended.
    virtual Outcome open(const std::vector<files::Path>& files, const files::Path& applicationURL,
                         const OpenConfiguration& configuration, FailedLater failedLater = {}) = 0;
    /// Opens the file with the application of this name; false when there is none or it failed.
    virtual Outcome openFile(const files::Path& file, std::string_view applicationName,
                             FailedLater failedLater = {}) = 0;
    /// Opens the file with its default application; false when that failed.
    virtual Outcome openFile(const files::Path& file, FailedLater failedLater = {}) = 0;
    /// Opens the address with the desktop's default opener (the browser for a web address); false
    /// when it could not be handed over. Callers check the address first (index/support).
    virtual Outcome openURL(std::string_view address, FailedLater failedLater = {}) = 0;
    /// Shows the file selected in the file manager (org.freedesktop.FileManager1.ShowItems on the
    /// session bus); where no file manager answers there, opens the folder `rootedAt` (the file's
    /// folder when empty) instead. False when neither could be done, with both reasons; a folder
    /// opener that fails later is told to `failedLater` with the file manager's reason first.
    virtual Outcome selectFile(const files::Path& file, const files::Path& rootedAt,
                               FailedLater failedLater = {}) = 0;
    /// Starts the application whose desktop entry has this identifier (`desktopEntry`), without
    /// waiting for it; fails when there is no such entry or it could not be started. A launcher
    /// that ends with a failure later is written to the log.
    virtual Launch launchApplication(std::string_view bundleIdentifier) = 0;
    /// Starts the program at this absolute path with these arguments, in a session of its own so
    /// that it outlives the caller, without waiting for it. A program that ends with a failure
    /// later is written to the log with how it ended.
    virtual Launch launchProgram(const files::Path& executable,
                                 const std::vector<std::string>& arguments) = 0;

    /// The desktop's own services, taken once per process.
    static Services& shared();
};

/// Posted on the default notification centre by `reportFailedRequest`, without a sender; its
/// user information holds the sentence (escaped, a `std::string`) under `kFailedRequestSentenceKey`.
inline constexpr std::string_view kRequestFailedNotificationName = "workspaceRequestFailed";
inline constexpr std::string_view kFailedRequestSentenceKey = "sentence";

/// Calls `show` with the sentence of every request reported failed (`reportFailedRequest`) from
/// now on, until the observation ends: for the window that shows failures to the user.
notifications::Observation observeFailedRequests(std::function<void(const std::string& sentence)> show);

/// Tells that something the user asked for (opening an item, showing it, an address, a program)
/// could not be done: the sentence goes to the log and to standard error, escaped, as other
/// failures do, and is posted as `kRequestFailedNotificationName` for the window that shows
/// failures to the user. Main thread.
void reportFailedRequest(std::string_view sentence);

/// Makes a request of the user's: `request` is handed where to tell an opener that fails after it
/// returned. A request that fails, at once or once its opener runs, is reported
/// (`reportFailedRequest`) as `beginning` followed by the reason. True when it was taken.
bool requestOrReport(std::string beginning, const std::function<Outcome(FailedLater)>& request);

/// `services.openURL(address)`; when it fails, at once or once its opener runs, reported as
/// "Could not open ADDRESS: REASON".
bool openURLOrReport(Services& services, std::string_view address);
/// `services.selectFile(file, rootedAt)`; when it fails, at once or once its opener runs,
/// reported as "Could not show FILE in a file manager: REASON".
bool selectFileOrReport(Services& services, const files::Path& file, const files::Path& rootedAt);

/// The desktop entry ("<identifier>.desktop") of the application with this identifier in the
/// "applications" folders of the XDG data folders, searched in their order; none when there is
/// none or the identifier cannot be a file name.
std::optional<files::Path> desktopEntry(std::string_view identifier);

/// The executable of this name in $PATH, or none (also for a name that is not one plain name).
std::optional<files::Path> executableNamed(std::string_view name);

/// The folder a file manager shows a file in: `rootedAt`, or the file's parent folder when that
/// is empty.
files::Path revealFolder(const files::Path& file, const files::Path& rootedAt);

} // namespace workspace
