// The Xcode launcher over the workspace services.
#include "index/support/xcode_launcher.h"

#include "index/support/text.h"

namespace orvanta {

namespace {

bool openWith(workspace::Services& workspace, const files::Path& file, const files::Path& application,
              workspace::FailedLater failedLater) {
    // The Outcome converts to true when the workspace accepted the request to open this one file
    // with the given application.
    return static_cast<bool>(
        workspace.open({file}, application, workspace::OpenConfiguration{}, std::move(failedLater)));
}

bool isXcode(const std::string& bundleIdentifier) {
    // Bundle identifiers are lower-cased first, since the constant is lower case, so any
    // capitalization matches.
    return lowercased(bundleIdentifier) == kXcodeBundleIdentifier;
}

} // namespace

bool openInRunningXcode(const files::Path& file, workspace::Services& workspace,
                        workspace::FailedLater failedLater) {
    for (const workspace::RunningApplication& application : workspace.runningApplications()) {
        if (!application.bundleIdentifier || !isXcode(*application.bundleIdentifier))
            continue;
        // The first running Xcode decides: with no bundle URL, or a failed open, the answer is
        // false and no later running instance is tried.
        return application.bundleURL &&
               openWith(workspace, file, *application.bundleURL, std::move(failedLater));
    }
    return false;
}

bool openInXcode(const files::Path& file, workspace::Services& workspace,
                 workspace::FailedLater failedLater) {
    const std::optional<files::Path> application = workspace.urlForApplication(kXcodeBundleIdentifier);
    return application && openWith(workspace, file, *application, std::move(failedLater));
}

workspace::Outcome openInXcodeOrFallback(const files::Path& file, workspace::Services& workspace,
                                         workspace::FailedLater failedLater) {
    // Each attempt gets its own copy: one that fails at once has started nothing to tell it.
    if (openInRunningXcode(file, workspace, failedLater) || openInXcode(file, workspace, failedLater) ||
        workspace.openFile(file, "Xcode", failedLater))
        return {};
    // Only this last attempt passes its outcome, reason included, back to the caller.
    return workspace.openFile(file, std::move(failedLater));
}

bool openInXcodeOrReport(const files::Path& file, workspace::Services& workspace) {
    // The prefix names the file; requestOrReport supplies the FailedLater, and a failure now or
    // later is reported with that prefix.
    return workspace::requestOrReport(
        "Could not open " + file.string() + ": ", [&](workspace::FailedLater failedLater) {
            return openInXcodeOrFallback(file, workspace, std::move(failedLater));
        });
}

} // namespace orvanta
