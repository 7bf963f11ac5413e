// A project's app icon: the image file of the icon set that its first target names, found in the
// asset catalogs of that target's resources.
#pragma once

#include "platform/fs/path.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {
class PBXProject;
class PBXTarget;
class PBXBuildFile;
class XCConfigurationList;
class XCBuildConfiguration;
} // namespace loomfile

namespace orvanta {

/// Told the path of each file on disk that a lookup is about to read.
using FileReadObserver = std::function<void(const std::string& path)>;

/// The absolute path of the project's app-icon image, or none. Only the first target counts: its
/// icon-set name (else the project's), looked up in the asset catalogs of its resources phase in
/// order; the first catalog that yields a file wins. `sourceRoot` is the folder that holds the
/// project bundle. Nothing is reported; whether the image exists is not checked.
std::optional<std::string> appIconPath(const loomfile::PBXProject& project, const files::Path& sourceRoot,
                                       const FileReadObserver& willRead = {});

/// "ASSETCATALOG_COMPILER_APPICON_NAME" of the default configuration, when it is text.
std::optional<std::string> appIconName(const loomfile::PBXTarget& target);
std::optional<std::string> appIconName(const loomfile::PBXProject& project);

/// The last file named in "<catalog>/<iconName>.appiconset/Contents.json", joined to the icon-set
/// folder; none when the file cannot be read (it is not a regular file, or holds more than 16 MiB),
/// is not JSON, or its "images" are not a list of objects of texts only, and none when the icon-set
/// name or that file name is not a plain name (it holds "/", or is "..").
std::optional<std::string> appIconFile(const std::string& catalog, const std::string& iconName,
                                       const FileReadObserver& willRead = {});

/// The full paths of the build files whose file's path holds "xcassets", in order; files whose full
/// path cannot be worked out are left out.
std::vector<std::string> iconCatalogPaths(const std::vector<loomfile::PBXBuildFile*>& files,
                                          const files::Path& sourceRoot);

/// The list's default configuration: the first of its configurations named exactly
/// `defaultConfigurationName`; null without a list, a default name or such a configuration.
const loomfile::XCBuildConfiguration* defaultConfiguration(const loomfile::XCConfigurationList* list);

/// A build setting of the configuration as written, when it is text (no variable is expanded and
/// nothing is inherited); none for a missing key or a value of another kind.
std::optional<std::string> textSetting(const loomfile::XCBuildConfiguration& configuration,
                                       std::string_view key);

} // namespace orvanta
