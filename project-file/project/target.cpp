// Targets: decoding, resolving views, build-phase queries and the shared project-file entry.
#include "project-file/project/target.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/build_rule.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/shell_script_build_phase.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"

namespace loomfile {

using detail::referenceOf;
using detail::referencesOf;
using detail::resolveAll;
using detail::resolveAllExactly;

PBXTarget::PBXTarget(ObjectKind kind, std::string targetName,
                     const XCConfigurationList* buildConfigurationList,
                     const std::vector<PBXBuildPhase*>& buildPhases,
                     const std::vector<PBXBuildRule*>& buildRules,
                     const std::vector<PBXTargetDependency*>& dependencies,
                     const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies,
                     std::optional<std::string> targetProductName, const PBXFileReference* product,
                     std::optional<PBXProductType> targetProductType)
    : PBXContainerItem(kind), buildConfigurationListReference(referenceOf(buildConfigurationList)),
      buildPhaseReferences(referencesOf(buildPhases)), buildRuleReferences(referencesOf(buildRules)),
      dependencyReferences(referencesOf(dependencies)), name(std::move(targetName)),
      productName(std::move(targetProductName)), productReference(referenceOf(product)),
      packageProductDependencyReferences(referencesOf(packageProductDependencies)),
      productType(targetProductType) {}

PBXTarget::PBXTarget(ObjectKind kind, ObjectDecoder& d)
    : PBXContainerItem(kind, d),
      buildConfigurationListReference(d.decodeReferenceIfPresent("buildConfigurationList")),
      buildPhaseReferences(d.decodeReferencesIfPresent("buildPhases").value_or(std::vector<ReferencePtr>{})),
      buildRuleReferences(d.decodeReferencesIfPresent("buildRules").value_or(std::vector<ReferencePtr>{})),
      dependencyReferences(d.decodeReferencesIfPresent("dependencies").value_or(std::vector<ReferencePtr>{})),
      name(d.decodeString("name")), productName(d.decodeStringIfPresent("productName")),
      productReference(d.decodeReferenceIfPresent("productReference")),
      packageProductDependencyReferences(
          d.decodeReferencesIfPresent("packageProductDependencies").value_or(std::vector<ReferencePtr>{})),
      productType(decodeProductTypeIfPresent(d, "productType")) {}

// ---- Resolving views ----

XCConfigurationList* PBXTarget::buildConfigurationList() const {
    return buildConfigurationListReference
               ? buildConfigurationListReference->resolvedExactly<XCConfigurationList>()
               : nullptr;
}
void PBXTarget::setBuildConfigurationList(const XCConfigurationList* list) {
    buildConfigurationListReference = referenceOf(list);
}

std::vector<PBXBuildPhase*> PBXTarget::buildPhases() const {
    return resolveAll<PBXBuildPhase>(buildPhaseReferences);
}
void PBXTarget::setBuildPhases(const std::vector<PBXBuildPhase*>& phases) {
    buildPhaseReferences = referencesOf(phases);
}

std::vector<PBXBuildRule*> PBXTarget::buildRules() const {
    return resolveAllExactly<PBXBuildRule>(buildRuleReferences);
}
void PBXTarget::setBuildRules(const std::vector<PBXBuildRule*>& rules) {
    buildRuleReferences = referencesOf(rules);
}

std::vector<PBXTargetDependency*> PBXTarget::dependencies() const {
    return resolveAllExactly<PBXTargetDependency>(dependencyReferences);
}
void PBXTarget::setDependencies(const std::vector<PBXTargetDependency*>& targetDependencies) {
    dependencyReferences = referencesOf(targetDependencies);
}

PBXFileReference* PBXTarget::product() const {
    return productReference ? productReference->resolvedExactly<PBXFileReference>() : nullptr;
}
void PBXTarget::setProduct(const PBXFileReference* product) {
    productReference = referenceOf(product);
}

std::vector<XCSwiftPackageProductDependency*> PBXTarget::packageProductDependencies() const {
    return resolveAll<XCSwiftPackageProductDependency>(packageProductDependencyReferences);
}
void PBXTarget::setPackageProductDependencies(
    const std::vector<XCSwiftPackageProductDependency*>& dependencies) {
    packageProductDependencyReferences = referencesOf(dependencies);
}

// ---- Build-phase queries ----

namespace {

/// Every build-phase reference resolved the throwing way (any failure ends the query), then the
/// first phase of exactly class T.
template <class T> T* firstPhaseOf(const std::vector<ReferencePtr>& references) {
    std::vector<PBXObject*> resolved;
    resolved.reserve(references.size());
    for (const ReferencePtr& reference : references)
        resolved.push_back(&reference->requireObject<PBXObject>());
    for (PBXObject* object : resolved)
        if (isExactly<T>(*object))
            return static_cast<T*>(object);
    return nullptr;
}

} // namespace

PBXFrameworksBuildPhase* PBXTarget::frameworksBuildPhase() const {
    return firstPhaseOf<PBXFrameworksBuildPhase>(buildPhaseReferences);
}

PBXSourcesBuildPhase* PBXTarget::sourcesBuildPhase() const {
    return firstPhaseOf<PBXSourcesBuildPhase>(buildPhaseReferences);
}

PBXResourcesBuildPhase* PBXTarget::resourcesBuildPhase() const {
    return firstPhaseOf<PBXResourcesBuildPhase>(buildPhaseReferences);
}

std::vector<PBXFileElement*> PBXTarget::sourceFiles() const {
    std::vector<PBXFileElement*> out;
    const PBXSourcesBuildPhase* phase = sourcesBuildPhase();
    if (!phase || !phase->fileReferences)
        return out;
    std::vector<PBXBuildFile*> buildFiles;
    buildFiles.reserve(phase->fileReferences->size());
    for (const ReferencePtr& reference : *phase->fileReferences) {
        PBXObject& object = reference->requireObject<PBXObject>();
        if (isExactly<PBXBuildFile>(object))
            buildFiles.push_back(static_cast<PBXBuildFile*>(&object));
    }
    out.reserve(buildFiles.size());
    for (const PBXBuildFile* buildFile : buildFiles) {
        if (!buildFile->fileReference)
            continue;
        PBXObject& file = buildFile->fileReference->requireObject<PBXObject>();
        if (auto* element = dynCast<PBXFileElement>(&file))
            out.push_back(element);
    }
    return out;
}

std::vector<PBXCopyFilesBuildPhase*> PBXTarget::embedFrameworksBuildPhases() const {
    std::vector<PBXCopyFilesBuildPhase*> out;
    for (PBXBuildPhase* phase : buildPhases()) {
        if (!isExactly<PBXCopyFilesBuildPhase>(*phase))
            continue;
        auto* copyFiles = static_cast<PBXCopyFilesBuildPhase*>(phase);
        if (copyFiles->dstSubfolderSpec == PBXCopyFilesBuildPhase::SubFolder::frameworks)
            out.push_back(copyFiles);
    }
    return out;
}

std::vector<PBXShellScriptBuildPhase*> PBXTarget::runScriptBuildPhases() const {
    std::vector<PBXShellScriptBuildPhase*> out;
    for (PBXBuildPhase* phase : buildPhases())
        if (isExactly<PBXShellScriptBuildPhase>(*phase))
            out.push_back(static_cast<PBXShellScriptBuildPhase*>(phase));
    return out;
}

std::optional<std::string> PBXTarget::productNameWithExtension() const {
    if (!productName || !productType)
        return std::nullopt;
    auto extension = fileExtension(*productType);
    if (!extension)
        return std::nullopt;
    std::string out;
    out.reserve(productName->size() + 1 + extension->size());
    out.append(*productName).append(".").append(*extension);
    return out;
}

// ---- Entry ----

PlistEntry PBXTarget::plistKeyAndValue(const std::string& reference, std::string_view isaText) const {
    PlistDictionary dictionary = plistDictionary();
    dictionary.reserve(dictionary.size() + 11);
    dictionary.appendUnchecked("isa", PlistValue(isaText));

    if (buildConfigurationListReference) {
        dictionary.appendUnchecked("buildConfigurationList",
                                   PlistValue(CommentedString(buildConfigurationListReference->value(),
                                                              XCConfigurationList::comment(isaText, name))));
    }

    PlistValue::Array phases;
    phases.reserve(buildPhaseReferences.size());
    for (const ReferencePtr& phaseReference : buildPhaseReferences) {
        const PBXBuildPhase* phase = phaseReference->resolvedObject<PBXBuildPhase>();
        phases.emplace_back(CommentedString(phaseReference->value(), phase ? phase->name() : std::nullopt));
    }
    dictionary.appendUnchecked("buildPhases", PlistValue(std::move(phases)));

    // Aggregate targets never carry build rules; legacy targets only when they have some.
    const bool writesBuildRules = kind() == ObjectKind::PBXAggregateTarget ? false
                                  : kind() == ObjectKind::PBXLegacyTarget  ? !buildRuleReferences.empty()
                                                                           : true;
    if (writesBuildRules) {
        PlistValue::Array rules;
        rules.reserve(buildRuleReferences.size());
        for (const ReferencePtr& rule : buildRuleReferences)
            rules.emplace_back(CommentedString(rule->value(), std::string("PBXBuildRule")));
        dictionary.appendUnchecked("buildRules", PlistValue(std::move(rules)));
    }

    PlistValue::Array dependencyValues;
    dependencyValues.reserve(dependencyReferences.size());
    for (const ReferencePtr& dependency : dependencyReferences)
        dependencyValues.emplace_back(
            CommentedString(dependency->value(), std::string("PBXTargetDependency")));
    dictionary.appendUnchecked("dependencies", PlistValue(std::move(dependencyValues)));

    dictionary.appendUnchecked("name", PlistValue(name));
    if (productName)
        dictionary.appendUnchecked("productName", PlistValue(*productName));
    if (productType)
        dictionary.appendUnchecked("productType", PlistValue(rawValue(*productType)));
    if (productReference) {
        const PBXFileElement* file = productReference->resolvedObject<PBXFileElement>();
        dictionary.appendUnchecked("productReference", PlistValue(CommentedString(productReference->value(),
                                                                                  detail::nameOrPath(file))));
    }

    auto packages = packageProductDependencies();
    if (!packages.empty()) {
        PlistValue::Array values;
        values.reserve(packages.size());
        for (const XCSwiftPackageProductDependency* package : packages)
            values.emplace_back(CommentedString(package->uuid(), package->productName));
        dictionary.appendUnchecked("packageProductDependencies", PlistValue(std::move(values)));
    }

    return {CommentedString(reference, name), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
