// The three target classes of a project file: native, aggregate and legacy targets.
#pragma once

#include "project-file/project/target.h"

#include <memory>

namespace loomfile {

class PBXTargetDependency;

/// A target built from its phases and rules.
class PBXNativeTarget : public PBXTarget {
public:
    LOOMFILE_KIND(PBXNativeTarget);

    std::optional<std::string> productInstallPath;

    /// A new target with a temporary identifier in no store; it lists no package products.
    explicit PBXNativeTarget(std::string name, const XCConfigurationList* buildConfigurationList = nullptr,
                             const std::vector<PBXBuildPhase*>& buildPhases = {},
                             const std::vector<PBXBuildRule*>& buildRules = {},
                             const std::vector<PBXTargetDependency*>& dependencies = {},
                             std::optional<std::string> productInstallPath = std::nullopt,
                             std::optional<std::string> productName = std::nullopt,
                             const PBXFileReference* product = nullptr,
                             std::optional<PBXProductType> productType = std::nullopt);
    explicit PBXNativeTarget(ObjectDecoder& decoder);

    /// Makes this target depend on `target`: adds a proxy (portal: the first project of the
    /// target's store) and a dependency to that store, and appends the dependency to this
    /// target's dependencies. Null (nothing changed) when that store holds no project.
    /// Throws PBXObjectError::orphaned when `target` belongs to no store.
    std::shared_ptr<PBXTargetDependency> addDependency(PBXTarget& target);
};

template <>
inline constexpr auto fieldsOf<PBXNativeTarget> = fieldTable(
    fieldsOf<PBXTarget>, rule::optional("productInstallPath", &PBXNativeTarget::productInstallPath));

/// A target with no fields of its own that groups other targets; its entry never has build rules.
class PBXAggregateTarget : public PBXTarget {
public:
    LOOMFILE_KIND(PBXAggregateTarget);

    explicit PBXAggregateTarget(
        std::string name, const XCConfigurationList* buildConfigurationList = nullptr,
        const std::vector<PBXBuildPhase*>& buildPhases = {},
        const std::vector<PBXBuildRule*>& buildRules = {},
        const std::vector<PBXTargetDependency*>& dependencies = {},
        const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies = {},
        std::optional<std::string> productName = std::nullopt, const PBXFileReference* product = nullptr,
        std::optional<PBXProductType> productType = std::nullopt);
    explicit PBXAggregateTarget(ObjectDecoder& decoder);

    /// As PBXNativeTarget::addDependency.
    std::shared_ptr<PBXTargetDependency> addDependency(PBXTarget& target);
};

template <> inline constexpr auto fieldsOf<PBXAggregateTarget> = fieldsOf<PBXTarget>;

/// A target that runs an external build tool.
class PBXLegacyTarget : public PBXTarget {
public:
    LOOMFILE_KIND(PBXLegacyTarget);

    std::optional<std::string> buildToolPath;
    std::optional<std::string> buildArgumentsString;
    bool passBuildSettingsInEnvironment = false;
    std::optional<std::string> buildWorkingDirectory;

    /// A new target with a temporary identifier in no store; it lists no package products.
    explicit PBXLegacyTarget(std::string name, std::optional<std::string> buildToolPath = std::nullopt,
                             std::optional<std::string> buildArgumentsString = std::nullopt,
                             bool passBuildSettingsInEnvironment = false,
                             std::optional<std::string> buildWorkingDirectory = std::nullopt,
                             const XCConfigurationList* buildConfigurationList = nullptr,
                             const std::vector<PBXBuildPhase*>& buildPhases = {},
                             const std::vector<PBXBuildRule*>& buildRules = {},
                             const std::vector<PBXTargetDependency*>& dependencies = {},
                             std::optional<std::string> productName = std::nullopt,
                             const PBXFileReference* product = nullptr,
                             std::optional<PBXProductType> productType = std::nullopt);
    /// Throws a data-corrupted DecodingError when "passBuildSettingsInEnvironment" is neither 0 nor 1.
    explicit PBXLegacyTarget(ObjectDecoder& decoder);
};

template <>
inline constexpr auto fieldsOf<PBXLegacyTarget> =
    fieldTable(fieldsOf<PBXTarget>, rule::optional("buildToolPath", &PBXLegacyTarget::buildToolPath),
               rule::optional("buildArgumentsString", &PBXLegacyTarget::buildArgumentsString),
               rule::defaulted("passBuildSettingsInEnvironment",
                               &PBXLegacyTarget::passBuildSettingsInEnvironment, false),
               rule::optional("buildWorkingDirectory", &PBXLegacyTarget::buildWorkingDirectory));

} // namespace loomfile
