// The application-group container and the application's own support folder, under the XDG data
// folder.
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string_view>

namespace container {

/// The sub-path of a container that holds application support files.
inline constexpr std::string_view kApplicationSupportSubpath = "Library/Application Support";

/// The data folder: $XDG_DATA_HOME (an absolute path), else "$HOME/.local/share".
files::Path dataHome();

/// The folder shared by the executables of one application group:
/// "<data folder>/orvanta/Group Containers/<identifier>", created when missing. None when the
/// identifier cannot name a folder (empty, "." or "..", holding "/" or NUL) or the folder cannot
/// be created.
std::optional<files::Path> groupContainer(std::string_view identifier);
/// Where `groupContainer` places the folder, without making it (for readers that create nothing).
std::optional<files::Path> groupContainerPath(std::string_view identifier);

/// "Library/Application Support/<name>" in the group's container, created with any missing
/// parent each time it is asked for. A folder that cannot be created is reported on standard
/// output (its error's description and a line feed) and its path is returned all the same. None
/// when there is no group container.
std::optional<files::Path> groupSupportFolder(std::string_view identifier, std::string_view name);

/// The application's own support folder, as the platform gives the user domain's Application
/// Support folder: "<data folder>/orvanta/Application Support". Not created.
files::Path userApplicationSupportDirectory();

} // namespace container
