// The texts of the bundle errors.
#include "project-file/bundle/errors.h"

namespace loomfile {

// The name goes between literal quotes as it is, so the name "Foo" reads unknownName("Foo").
std::string XCWorkspaceDataElementError::description() const {
    return "unknownName(\"" + name_ + "\")";
}

std::string XCWorkspaceDataNestingError::description() const {
    // The stored limit is printed in the text: a limit of 64 gives "Workspace groups nest deeper
    // than 64 levels".
    return "Workspace groups nest deeper than " + std::to_string(limit_) + " levels";
}

std::string WorkspaceSettingsError::description() const {
    return "notFound(path: " + path_.string() + ")";
}

std::string XCConfigLineError::description() const {
    // The line number is printed as it was stored, followed by the path and the reason.
    return "Line " + std::to_string(line_) + " of " + path_.string() + " cannot be read: " + reason_;
}

} // namespace loomfile
