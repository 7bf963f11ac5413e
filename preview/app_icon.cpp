// A project bundle's app icon, read from its project file. Kept apart from the preview's Qt code:
// the project-file headers and Qt's keyword macros do not mix in one file.
#include "index/reading/app_icon.h"
#include "index/support/text.h"
#include "preview/quicklookable.h"
#include "project-file/bundle/loomfile.h"
#include "project-file/project/project.h"

namespace orvanta::peekwell {

std::optional<std::string> appIcon(const std::string& projectPath) {
    try {
        // Opens exactly when the whole bundle opens; the shared and per-user data it leaves unread
        // play no part in the icon.
        const loomfile::Loomfile bundle = loomfile::Loomfile::projectAndWorkspace(files::Path(projectPath));
        const loomfile::PBXProject* root = bundle.pbxproj ? bundle.pbxproj->rootObject() : nullptr;
        if (root == nullptr)
            return std::nullopt;
        return appIconPath(*root, files::Path(deletingLastPathComponent(projectPath)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace orvanta::peekwell
