// The Xcode launcher over the workspace services.
#include "index/support/xcode_launcher.h"

#include "index/support/text.h"

namespace orvanta {

namespace {

bool openWith(workspace::Services& workspace, const files::Path& file, const files::Path& application) {
    return workspace.open({file}, application, workspace::OpenConfiguration{});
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

bool openInXcodeOrFallback(const files::Path& file, workspace::Services& workspace) {
    return openInRunningXcode(file, workspace) || openInXcode(file, workspace) ||
           workspace.openFile(file, "Xcode") || workspace.openFile(file);
}

} // namespace orvanta
