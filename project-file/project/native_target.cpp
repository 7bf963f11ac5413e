// Native, aggregate and legacy targets: decoding, entries and dependencies between targets.
#include "project-file/project/native_target.h"

#include "project-file/core/decoding.h"
#include "project-file/core/errors.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/project/project.h"
#include "project-file/project/target_dependency.h"

namespace loomfile {

namespace {

/// The shared dependency operation of native and aggregate targets; `dependent` gains it.
std::shared_ptr<PBXTargetDependency> addTargetDependency(PBXTarget& dependent, PBXTarget& target) {
    auto store = detail::requireStore(target);
    auto projects = store->all<PBXProject>();
    if (projects.empty())
        return nullptr;
    PBXProject& project = *projects.front();

    auto proxy =
        std::make_shared<PBXContainerItemProxy>(PBXContainerItemProxy::ContainerPortal::project(project),
                                                PBXContainerItemProxy::RemoteGlobalID::object(target),
                                                PBXContainerItemProxy::ProxyType::nativeTarget, target.name);
    store->add(proxy);

    auto dependency = std::make_shared<PBXTargetDependency>(target.name, std::nullopt, std::nullopt, &target,
                                                            proxy.get(), nullptr);
    store->add(dependency);

    auto dependencies = dependent.dependencies();
    dependencies.push_back(dependency.get());
    dependent.setDependencies(dependencies);
    return dependency;
}

/// The dictionary of the shared entry, which native and legacy targets extend.
PlistDictionary& entryDictionary(PlistEntry& entry, const PBXObject& object) {
    PlistDictionary* dictionary = entry.value.asDictionary();
    if (!dictionary)
        throw LoomfileWritingError::invalidType(std::string(object.isaName()), "Dictionary");
    return *dictionary;
}

} // namespace

// ---- PBXNativeTarget ----

PBXNativeTarget::PBXNativeTarget(std::string targetName, const XCConfigurationList* buildConfigurationList,
                                 const std::vector<PBXBuildPhase*>& buildPhases,
                                 const std::vector<PBXBuildRule*>& buildRules,
                                 const std::vector<PBXTargetDependency*>& dependencies,
                                 std::optional<std::string> installPath,
                                 std::optional<std::string> targetProductName,
                                 const PBXFileReference* product,
                                 std::optional<PBXProductType> targetProductType)
    : PBXTarget(ObjectKind::PBXNativeTarget, std::move(targetName), buildConfigurationList, buildPhases,
                buildRules, dependencies, {}, std::move(targetProductName), product, targetProductType),
      productInstallPath(std::move(installPath)) {}

PBXNativeTarget::PBXNativeTarget(ObjectDecoder& d)
    : PBXTarget(ObjectKind::PBXNativeTarget, d),
      productInstallPath(d.decodeStringIfPresent("productInstallPath")) {}

std::shared_ptr<PBXTargetDependency> PBXNativeTarget::addDependency(PBXTarget& target) {
    return addTargetDependency(*this, target);
}

PlistEntry PBXNativeTarget::plistKeyAndValue(const std::string& reference) const {
    PlistEntry entry = PBXTarget::plistKeyAndValue(reference, isa);
    PlistDictionary& dictionary = entryDictionary(entry, *this);
    if (productInstallPath)
        dictionary.appendUnchecked("productInstallPath", PlistValue(*productInstallPath));
    return entry;
}

// ---- PBXAggregateTarget ----

PBXAggregateTarget::PBXAggregateTarget(
    std::string targetName, const XCConfigurationList* buildConfigurationList,
    const std::vector<PBXBuildPhase*>& buildPhases, const std::vector<PBXBuildRule*>& buildRules,
    const std::vector<PBXTargetDependency*>& dependencies,
    const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies,
    std::optional<std::string> targetProductName, const PBXFileReference* product,
    std::optional<PBXProductType> targetProductType)
    : PBXTarget(ObjectKind::PBXAggregateTarget, std::move(targetName), buildConfigurationList, buildPhases,
                buildRules, dependencies, packageProductDependencies, std::move(targetProductName), product,
                targetProductType) {}

PBXAggregateTarget::PBXAggregateTarget(ObjectDecoder& d) : PBXTarget(ObjectKind::PBXAggregateTarget, d) {}

std::shared_ptr<PBXTargetDependency> PBXAggregateTarget::addDependency(PBXTarget& target) {
    return addTargetDependency(*this, target);
}

PlistEntry PBXAggregateTarget::plistKeyAndValue(const std::string& reference) const {
    return PBXTarget::plistKeyAndValue(reference, isa);
}

// ---- PBXLegacyTarget ----

PBXLegacyTarget::PBXLegacyTarget(
    std::string targetName, std::optional<std::string> toolPath, std::optional<std::string> argumentsString,
    bool passSettingsInEnvironment, std::optional<std::string> workingDirectory,
    const XCConfigurationList* buildConfigurationList, const std::vector<PBXBuildPhase*>& buildPhases,
    const std::vector<PBXBuildRule*>& buildRules, const std::vector<PBXTargetDependency*>& dependencies,
    std::optional<std::string> targetProductName, const PBXFileReference* product,
    std::optional<PBXProductType> targetProductType)
    : PBXTarget(ObjectKind::PBXLegacyTarget, std::move(targetName), buildConfigurationList, buildPhases,
                buildRules, dependencies, {}, std::move(targetProductName), product, targetProductType),
      buildToolPath(std::move(toolPath)), buildArgumentsString(std::move(argumentsString)),
      passBuildSettingsInEnvironment(passSettingsInEnvironment),
      buildWorkingDirectory(std::move(workingDirectory)) {}

PBXLegacyTarget::PBXLegacyTarget(ObjectDecoder& d)
    : PBXTarget(ObjectKind::PBXLegacyTarget, d), buildToolPath(d.decodeStringIfPresent("buildToolPath")),
      buildArgumentsString(d.decodeStringIfPresent("buildArgumentsString")),
      passBuildSettingsInEnvironment(d.decodeFlagIfPresent("passBuildSettingsInEnvironment").value_or(false)),
      buildWorkingDirectory(d.decodeStringIfPresent("buildWorkingDirectory")) {}

PlistEntry PBXLegacyTarget::plistKeyAndValue(const std::string& reference) const {
    PlistEntry entry = PBXTarget::plistKeyAndValue(reference, isaName());
    PlistDictionary& dictionary = entryDictionary(entry, *this);
    if (buildToolPath)
        dictionary.appendUnchecked("buildToolPath", PlistValue(*buildToolPath));
    if (buildArgumentsString)
        dictionary.appendUnchecked("buildArgumentsString", PlistValue(*buildArgumentsString));
    dictionary.appendUnchecked("passBuildSettingsInEnvironment",
                               PlistValue(passBuildSettingsInEnvironment ? "1" : "0"));
    if (buildWorkingDirectory)
        dictionary.appendUnchecked("buildWorkingDirectory", PlistValue(*buildWorkingDirectory));
    return entry;
}

} // namespace loomfile
