// The Xcode launcher over the workspace services.
#include "index/support/xcode_launcher.h"

#include "index/support/text.h"

namespace orvanta {

namespace {

bool openWith(workspace::Services& workspace, const files::Path& file, const files::Path& application) {
    return static_cast<bool>(workspace.open({file}, application, workspace::OpenConfiguration{}));
}

bool isXcode(const std::string& bundleIdentifier) {
    return lowercased(bundleIdentifier) == kXcodeBundleIdentifier;
}

} // namespace

bool openInRunningXcode(const files::Path& file, workspace::Services& workspace) {
    for (const workspace::RunningApplication& application : workspace.runningApplications()) {
        if (!application.bundleIdentifier || !isXcode(*application.bundleIdentifier))
            continue;
        return application.bundleURL && openWith(workspace, file, *application.bundleURL);
    }
    return false;
}

bool openInXcode(const files::Path& file, workspace::Services& workspace) {
    const std::optional<files::Path> application = workspace.urlForApplication(kXcodeBundleIdentifier);
    return application && openWith(workspace, file, *application);
}

workspace::Outcome openInXcodeOrFallback(const files::Path& file, workspace::Services& workspace) {
    if (openInRunningXcode(file, workspace) || openInXcode(file, workspace) ||
        workspace.openFile(file, "Xcode"))
        return {};
    return workspace.openFile(file);
}

bool openInXcodeOrReport(const files::Path& file, workspace::Services& workspace) {
    const workspace::Outcome opened = openInXcodeOrFallback(file, workspace);
    if (!opened)
        workspace::reportFailedRequest("Could not open " + file.string() + ": " + opened.failure);
    return static_cast<bool>(opened);
}

} // namespace orvanta
