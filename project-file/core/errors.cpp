// The messages of the package's error types, kept side by side.
#include "project-file/core/errors.h"

namespace loomfile {

// Each enumerator of Case has its own message built around the stored path; the trailing return
// gives an empty text only when case_ holds a value outside the listed enumerators.
std::string LoomfileError::description() const {
    switch (case_) {
    case Case::notFound:
        return "The project cannot be found at " + path_.string();
    case Case::pbxprojNotFound:
        return "The project doesn't contain a .pbxproj file at path: " + path_.string();
    case Case::xcworkspaceNotFound:
        return "The project doesn't contain a .xcworkspace at path: " + path_.string();
    }
    return {};
}

std::string XCSharedDataError::description() const {
    return "xcshareddata not found at path " + path_.string();
}

std::string XCUserDataError::description() const {
    return "xcuserdata not found at path " + path_.string();
}

std::string XCWorkspaceError::description() const {
    return "The project cannot be found at " + path_.string();
}

std::string XCWorkspaceDataError::description() const {
    return "Workspace not found at " + path_.string();
}

std::string LoomfileEditingError::description() const {
    return "The file at path " + path_.string() + " doesn't exist";
}

std::string LoomfileWritingError::description() const {
    // Both texts are joined as given, so invalidType("PBXGroup", "PBXFileElement") reads "Invalid
    // type for object PBXGroup that expects a PBXFileElement".
    return "Invalid type for object " + className_ + " that expects a " + expected_;
}

std::string XCBreakpointListError::description() const {
    switch (case_) {
    case Case::notFound:
        return "Breakpoints_v2.xcbkptlist couldn't be found at path " + path_.string();
    case Case::missing:
        // The missing case carries no path, so its message names only the property, e.g.
        // missing("breakpoints") gives "Property breakpoints missing".
        return "Property " + property_ + " missing";
    }
    return {};
}

std::string XCConfigError::description() const {
    return ".xcconfig file not found at " + path_.string();
}

// A static empty string lets the path cases return a reference that stays valid for the whole run,
// while the other cases return a reference into text_, valid as long as this error lives.
const std::string& PBXProjError::name() const {
    static const std::string none;
    return case_ == Case::notFound || case_ == Case::invalidGroupPath || case_ == Case::pathIsAbsolute ||
                   !text_
               ? none
               : *text_;
}

std::string PBXProjError::description() const {
    switch (case_) {
    case Case::notFound:
        return ".pbxproj not found at path " + path_.string();
    case Case::invalidGroupPath:
        // An absent element path is written as empty quotes, e.g. invalidGroupPath("/src",
        // nullopt) gives: Cannot calculate full path for file element "" in source root: "/src".
        return "Cannot calculate full path for file element \"" + text_.value_or(std::string()) +
               "\" in source root: \"" + path_.string() + "\"";
    case Case::targetNotFound:
        // The name cases go through name(), so targetNotFound("App") reads "Could not find target
        // with App".
        return "Could not find target with " + name();
    case Case::frameworksBuildPhaseNotFound:
        return "Could not find frameworks build phase for target " + name();
    case Case::sourcesBuildPhaseNotFound:
        return "Could not find sources build phase for target " + name();
    case Case::pathIsAbsolute:
        return "Path must be relative, but path " + path_.string() + " is absolute";
    case Case::multipleLocalPackages:
        return "Found multiple top-level packages named " + name();
    case Case::multipleRemotePackages:
        return "Can not resolve dependency " + name() + " - conflicting version requirements";
    }
    return {};
}

std::string PBXProjEncoderError::description() const {
    return "PBXProj should contain a reference to the root object that represents the project";
}

} // namespace loomfile
