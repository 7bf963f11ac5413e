// A launch that fails is said in the log and on standard error, where the person who started the
// program from a terminal sees why nothing came up, and to the window that shows failures.
#include "app/companion/main_app_launcher.h"

#include "index/identifiers.h"

namespace orvanta {

bool launchMainApp(workspace::Services& workspace, const InstallLayout& layout) {
    const files::Path program = layout.executable(Program::orvanta);
    std::string reasons;
    if (program.exists()) {
        const workspace::Launch launched = workspace.launchProgram(program, {});
        if (launched)
            return true;
        reasons = launched.failure;
    } else {
        reasons = "no program at " + program.string();
    }
    const workspace::Launch byEntry = workspace.launchApplication(kOrvantaBundleIdentifier);
    if (byEntry)
        return true;
    workspace::reportFailedRequest("Orvanta could not be launched: " + reasons + "; " + byEntry.failure);
    return false;
}

bool launchPreview(workspace::Services& workspace, const InstallLayout& layout, const std::string& path) {
    const files::Path program = layout.executable(Program::peekwell);
    if (!program.exists()) {
        workspace::reportFailedRequest("Peekwell could not be launched: no program at " + program.string());
        return false;
    }
    // The path is one argument, never read as an option.
    const std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;
    const workspace::Launch launched = workspace.launchProgram(program, {argument});
    if (!launched)
        workspace::reportFailedRequest("Peekwell could not be launched: " + launched.failure);
    return static_cast<bool>(launched);
}

} // namespace orvanta
