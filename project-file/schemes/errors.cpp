// The texts of the scheme errors, side by side.
#include "project-file/schemes/errors.h"

namespace loomfile {

// Each case builds its message from what its factory stored: the path for notFound, the attribute
// name for missing, both for notAScheme, where a root "Workspace" reads "its root element is
// \"Workspace\", not \"Scheme\"".
std::string XCSchemeError::description() const {
    switch (case_) {
    case Case::notFound:
        return ".xcscheme couldn't be found at path " + path_.string();
    case Case::missing:
        return "Property " + text_ + " missing";
    case Case::notAScheme:
        return ".xcscheme at path " + path_.string() + " is not a scheme: its root element is \"" + text_ +
               "\", not \"Scheme\"";
    }
    // Only reached for a value outside the three cases, and then gives an empty text.
    return {};
}

std::string XCSchemeManagementError::description() const {
    return "Couldn't initialize XCSchemeManagement because the file at path " + path_.string() +
           " was not found.";
}

} // namespace loomfile
