// Native, aggregate and legacy targets: construction, registration and dependencies between targets.
#include "project-file/project/native_target.h"

#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/project/project.h"
#include "project-file/project/target_dependency.h"

namespace loomfile {

namespace {

/// The shared dependency operation of native and aggregate targets; `dependent` gains it.
std::shared_ptr<PBXTargetDependency> addTargetDependency(PBXTarget& dependent, PBXTarget& target) {
    // requireStore throws PBXObjectError::orphaned when `target` is in no store, so that case
    // leaves `dependent` untouched. The store used is the one found through `target`.
    auto store = detail::requireStore(target);
    auto projects = store->projects();
    // With no project to act as the proxy's portal, null is returned before anything is added, so
    // the store and the dependency list stay as they were.
    if (projects.empty())
        return nullptr;
    // Only the first project is used, however many the store holds.
    PBXProject& project = *projects.front();

    // The proxy points at `target` inside that project and carries the target's name.
    auto proxy =
        std::make_shared<PBXContainerItemProxy>(PBXContainerItemProxy::ContainerPortal::project(project),
                                                PBXContainerItemProxy::RemoteGlobalID::object(target),
                                                PBXContainerItemProxy::ProxyType::nativeTarget, target.name);
    // The proxy goes into the store before the dependency that points at it. The dependency itself
    // keeps only raw pointers to `target` and to the proxy.
    store->add(proxy);

    auto dependency = std::make_shared<PBXTargetDependency>(target.name, std::nullopt, std::nullopt, &target,
                                                            proxy.get(), nullptr);
    store->add(dependency);

    // The list is fetched, extended and set back as a whole. Nothing looks for an existing
    // dependency on the same target, so a second call adds a second proxy and a second dependency.
    auto dependencies = dependent.dependencies();
    dependencies.push_back(dependency.get());
    dependent.setDependencies(dependencies);
    return dependency;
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
    : PBXTarget(kKinds.first, std::move(targetName), buildConfigurationList, buildPhases, buildRules,
                dependencies, {}, std::move(targetProductName), product, targetProductType),
      productInstallPath(std::move(installPath)) {}

// readFields applies the whole fieldsOf<PBXNativeTarget> table, which starts with the target's own
// fields and adds productInstallPath.
PBXNativeTarget::PBXNativeTarget(ObjectDecoder& decoder) : PBXTarget(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXNativeTarget>);
}

// Native and aggregate targets share one path through the helper above, so their dependencies are
// built identically.
std::shared_ptr<PBXTargetDependency> PBXNativeTarget::addDependency(PBXTarget& target) {
    return addTargetDependency(*this, target);
}

// ---- PBXAggregateTarget ----

PBXAggregateTarget::PBXAggregateTarget(
    std::string targetName, const XCConfigurationList* buildConfigurationList,
    const std::vector<PBXBuildPhase*>& buildPhases, const std::vector<PBXBuildRule*>& buildRules,
    const std::vector<PBXTargetDependency*>& dependencies,
    const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies,
    std::optional<std::string> targetProductName, const PBXFileReference* product,
    std::optional<PBXProductType> targetProductType)
    : PBXTarget(kKinds.first, std::move(targetName), buildConfigurationList, buildPhases, buildRules,
                dependencies, packageProductDependencies, std::move(targetProductName), product,
                targetProductType) {}

// The aggregate's table is the target's table unchanged, so no key of its own is read.
PBXAggregateTarget::PBXAggregateTarget(ObjectDecoder& decoder) : PBXTarget(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXAggregateTarget>);
}

// Same helper as PBXNativeTarget::addDependency, with this aggregate as the dependent.
std::shared_ptr<PBXTargetDependency> PBXAggregateTarget::addDependency(PBXTarget& target) {
    return addTargetDependency(*this, target);
}

// ---- PBXLegacyTarget ----

PBXLegacyTarget::PBXLegacyTarget(
    std::string targetName, std::optional<std::string> toolPath, std::optional<std::string> argumentsString,
    bool passSettingsInEnvironment, std::optional<std::string> workingDirectory,
    const XCConfigurationList* buildConfigurationList, const std::vector<PBXBuildPhase*>& buildPhases,
    const std::vector<PBXBuildRule*>& buildRules, const std::vector<PBXTargetDependency*>& dependencies,
    std::optional<std::string> targetProductName, const PBXFileReference* product,
    std::optional<PBXProductType> targetProductType)
    : PBXTarget(kKinds.first, std::move(targetName), buildConfigurationList, buildPhases, buildRules,
                dependencies, {}, std::move(targetProductName), product, targetProductType),
      buildToolPath(std::move(toolPath)), buildArgumentsString(std::move(argumentsString)),
      passBuildSettingsInEnvironment(passSettingsInEnvironment),
      buildWorkingDirectory(std::move(workingDirectory)) {}

// A missing passBuildSettingsInEnvironment leaves false, and the three text fields stay absent
// when their keys are missing.
PBXLegacyTarget::PBXLegacyTarget(ObjectDecoder& decoder) : PBXTarget(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXLegacyTarget>);
}

// ---- Registration ----

namespace {
// The comment written beside each target's key is its name.
template <class Target> std::optional<std::string> keyComment(const Target& target) {
    return target.name;
}
// Runs at static initialization. The && stops at the first registration that returns false, so
// later classes are then not registered.
const bool registered = registerObjectClass<PBXNativeTarget, &keyComment<PBXNativeTarget>>() &&
                        registerObjectClass<PBXAggregateTarget, &keyComment<PBXAggregateTarget>>() &&
                        registerObjectClass<PBXLegacyTarget, &keyComment<PBXLegacyTarget>>();
} // namespace

} // namespace loomfile
