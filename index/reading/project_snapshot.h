// What the index reads of an opened project bundle, taken while the bundle is open so that the
// bundle itself need not wait for the import.
#pragma once

#include "index/reading/app_icon.h"
#include "platform/fs/path.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {
class PBXProj;
class XCConfigurationList;
} // namespace loomfile

namespace orvanta {

/// The platform settings of a default build configuration, as written (no variable expanded).
struct PlatformConfiguration {
    std::optional<std::string> iOSDeployment;     ///< "IPHONEOS_DEPLOYMENT_TARGET"
    std::optional<std::string> macOSDeployment;   ///< "MACOSX_DEPLOYMENT_TARGET"
    std::optional<std::string> tvOSDeployment;    ///< "TVOS_DEPLOYMENT_TARGET"
    std::optional<std::string> watchOSDeployment; ///< "WATCHOS_DEPLOYMENT_TARGET"
    std::optional<std::string> bundleIdentifier;  ///< "PRODUCT_BUNDLE_IDENTIFIER"
    /// "SUPPORTS_MACCATALYST" as written; only the exact text "YES" counts as support.
    std::optional<std::string> supportsCatalyst;

    friend bool operator==(const PlatformConfiguration&, const PlatformConfiguration&) = default;
};

/// The default configuration's platform settings; none without a default configuration name or a
/// configuration of that name.
std::optional<PlatformConfiguration> platformConfiguration(const loomfile::XCConfigurationList* list);

struct TargetSnapshot {
    /// The target's object identifier in the project file: its key within the project.
    std::string uuid;
    std::string name;
    std::optional<std::string> productName;
    /// "xcLanguageSpecificationIdentifier" of the product's file reference.
    std::optional<std::string> language;
    std::optional<std::string> productTypeExtension;
    /// The product type's identifier; none for a target without a product type.
    std::optional<std::string> productType;
    std::optional<PlatformConfiguration> configuration;

    friend bool operator==(const TargetSnapshot&, const TargetSnapshot&) = default;
};

struct PackageSnapshot {
    /// The package reference's object identifier: its key within the project.
    std::string uuid;
    std::optional<std::string> repositoryURL;
    std::optional<std::string> name;

    friend bool operator==(const PackageSnapshot&, const PackageSnapshot&) = default;
};

struct ProjectSnapshot {
    /// The root project's name (the bundle's name up to its first dot, as the reader gives it).
    std::string title;
    std::optional<PlatformConfiguration> configuration;
    std::optional<std::string> primaryIconPath;
    /// In the project file's order.
    std::vector<TargetSnapshot> targets;
    std::vector<PackageSnapshot> packages;

    friend bool operator==(const ProjectSnapshot&, const ProjectSnapshot&) = default;
};

/// Reads what the index keeps of the project file of the bundle at `bundlePath`; none when the
/// file has no root project. Never throws for what lies in the file: unresolvable references give
/// none, as the import expects. `willRead` hears of the other files it reads (the icon sets').
std::optional<ProjectSnapshot> snapshot(const loomfile::PBXProj& pbxproj, const files::Path& bundlePath,
                                        const FileReadObserver& willRead = {});

} // namespace orvanta
