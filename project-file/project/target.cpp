// Targets: resolving views, build-phase queries and the special keys of their table.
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

// ---- Resolving views ----

XCConfigurationList* PBXTarget::buildConfigurationList() const {
    // Resolves exactly to XCConfigurationList, so a reference to an object of any other class, a
    // subclass included, gives null just as an unset reference does.
    return buildConfigurationListReference
               ? buildConfigurationListReference->resolvedExactly<XCConfigurationList>()
               : nullptr;
}
// Only the list's reference is stored, so the target sees later changes to the same list object,
// and resolving can still fail if the list leaves the store.
void PBXTarget::setBuildConfigurationList(const XCConfigurationList* list) {
    buildConfigurationListReference = referenceOf(list);
}

// resolveAll accepts every subclass of PBXBuildPhase, so sources, frameworks, copy-files and
// shell-script phases all come back in file order. References that do not resolve are dropped
// rather than thrown.
std::vector<PBXBuildPhase*> PBXTarget::buildPhases() const {
    return resolveAll<PBXBuildPhase>(buildPhaseReferences);
}
void PBXTarget::setBuildPhases(const std::vector<PBXBuildPhase*>& phases) {
    buildPhaseReferences = referencesOf(phases);
}

// Unlike buildPhases, this resolves exactly: only objects whose class is PBXBuildRule itself are
// returned.
std::vector<PBXBuildRule*> PBXTarget::buildRules() const {
    return resolveAllExactly<PBXBuildRule>(buildRuleReferences);
}
void PBXTarget::setBuildRules(const std::vector<PBXBuildRule*>& rules) {
    buildRuleReferences = referencesOf(rules);
}

// Resolved exactly as well, so only PBXTargetDependency objects are returned. Other classes and
// unresolvable references are left out.
std::vector<PBXTargetDependency*> PBXTarget::dependencies() const {
    return resolveAllExactly<PBXTargetDependency>(dependencyReferences);
}
void PBXTarget::setDependencies(const std::vector<PBXTargetDependency*>& targetDependencies) {
    dependencyReferences = referencesOf(targetDependencies);
}

// Exact resolution: a product reference that points at any other file-element class reads as null.
PBXFileReference* PBXTarget::product() const {
    return productReference ? productReference->resolvedExactly<PBXFileReference>() : nullptr;
}
void PBXTarget::setProduct(const PBXFileReference* product) {
    productReference = referenceOf(product);
}

// Any subclass of XCSwiftPackageProductDependency is accepted here, in contrast to the exact rule
// and dependency views.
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
    // Resolution and search are two separate passes on purpose. With phases [sources, broken],
    // asking for the sources phase still throws, because the broken reference fails in the first
    // pass before the match is looked at.
    std::vector<PBXObject*> resolved;
    resolved.reserve(references.size());
    for (const ReferencePtr& reference : references)
        resolved.push_back(&reference->requireObject<PBXObject>());
    // The check is exact, so a subclass of T does not count. When several phases share the class,
    // the one listed first wins.
    for (PBXObject* object : resolved)
        if (isExactly<T>(*object))
            return static_cast<T*>(object);
    // Reached when no phase has class T, which includes an empty phase list. Failures have already
    // thrown by this point.
    return nullptr;
}

} // namespace

// Like the two queries below, this throws through firstPhaseOf for any unresolvable phase and
// returns null when there is none.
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
    // Without a sources phase, or with a phase that holds no file list, the result is empty. Any
    // throw here comes only from sourcesBuildPhase.
    if (!phase || !phase->fileReferences)
        return out;
    std::vector<PBXBuildFile*> buildFiles;
    buildFiles.reserve(phase->fileReferences->size());
    // Every build-file reference is resolved before any file is collected, so one unresolvable
    // entry throws and nothing is returned. Resolved objects that are not exactly PBXBuildFile are
    // skipped silently.
    for (const ReferencePtr& reference : *phase->fileReferences) {
        PBXObject& object = reference->requireObject<PBXObject>();
        if (isExactly<PBXBuildFile>(object))
            buildFiles.push_back(static_cast<PBXBuildFile*>(&object));
    }
    out.reserve(buildFiles.size());
    for (const PBXBuildFile* buildFile : buildFiles) {
        // A build file with no file reference adds nothing. It does not throw.
        if (!buildFile->fileReference)
            continue;
        // This throws when the file does not resolve. dynCast then keeps any PBXFileElement
        // subclass and drops every other class without error.
        PBXObject& file = buildFile->fileReference->requireObject<PBXObject>();
        if (auto* element = dynCast<PBXFileElement>(&file))
            out.push_back(element);
    }
    return out;
}

std::vector<PBXCopyFilesBuildPhase*> PBXTarget::embedFrameworksBuildPhases() const {
    std::vector<PBXCopyFilesBuildPhase*> out;
    // This goes through the non-throwing buildPhases view, so broken phase references are simply
    // skipped and this query never throws.
    for (PBXBuildPhase* phase : buildPhases()) {
        if (!isExactly<PBXCopyFilesBuildPhase>(*phase))
            continue;
        auto* copyFiles = static_cast<PBXCopyFilesBuildPhase*>(phase);
        // Only copy-files phases whose destination is the frameworks folder count. Copy phases
        // aimed at other subfolders are ignored.
        if (copyFiles->dstSubfolderSpec == PBXCopyFilesBuildPhase::SubFolder::frameworks)
            out.push_back(copyFiles);
    }
    return out;
}

std::vector<PBXShellScriptBuildPhase*> PBXTarget::runScriptBuildPhases() const {
    std::vector<PBXShellScriptBuildPhase*> out;
    // Exact class check, in phase order. Broken references were already dropped by buildPhases.
    for (PBXBuildPhase* phase : buildPhases())
        if (isExactly<PBXShellScriptBuildPhase>(*phase))
            out.push_back(static_cast<PBXShellScriptBuildPhase*>(phase));
    return out;
}

std::optional<std::string> PBXTarget::productNameWithExtension() const {
    // Both the product name and the product type are needed. If either is missing, there is no
    // name to build.
    if (!productName || !productType)
        return std::nullopt;
    auto extension = fileExtension(*productType);
    // Some product types have no file extension. Those also give no result, not a bare name.
    if (!extension)
        return std::nullopt;
    std::string out;
    // The extra 1 is for the dot. For name "Foo" and extension "bar", 3 + 1 + 3 = 7 characters are
    // reserved and the result is "Foo.bar".
    out.reserve(productName->size() + 1 + extension->size());
    out.append(*productName).append(".").append(*extension);
    return out;
}

// ---- Special keys and comments ----

std::optional<std::string> PBXTarget::nameComment(const PBXObject&, const PBXObjectReference& reference) {
    // resolvedObject accepts any target class (native, aggregate or legacy). The owner argument
    // exists only to fit the comment signature and is unused.
    const PBXTarget* target = reference.resolvedObject<PBXTarget>();
    return target ? std::optional<std::string>(target->name) : std::nullopt;
}

std::optional<std::string> PBXTarget::phaseComment(const PBXObject&, const PBXObjectReference& reference) {
    const PBXBuildPhase* phase = reference.resolvedObject<PBXBuildPhase>();
    // A phase may itself have no name. In that case the entry gets no comment, even though the
    // reference resolved.
    return phase ? phase->name() : std::nullopt;
}

std::optional<std::string> PBXTarget::packageProductComment(const PBXObject& owner,
                                                            const PBXObjectReference& reference) {
    // Delegating here means a package product gets the same comment in a target's list as in a
    // dependency's productRef.
    return PBXTargetDependency::productComment(owner, reference);
}

void PBXTarget::readBuildRules(PBXTarget& target, const ObjectDecoder& decoder) {
    // A missing "buildRules" key reads as an empty list, so a read target always holds a vector
    // and never an absent value.
    target.buildRuleReferences =
        decoder.decodeReferencesIfPresent("buildRules").value_or(std::vector<ReferencePtr>{});
}

void PBXTarget::writeBuildRules(const PBXTarget& target, PlistDictionary& dictionary) {
    // Aggregate targets never write the key, and legacy targets write it only when they have
    // rules. Every other target kind always writes it, even as an empty list.
    const bool written = target.kind() == ObjectKind::PBXAggregateTarget ? false
                         : target.kind() == ObjectKind::PBXLegacyTarget  ? !target.buildRuleReferences.empty()
                                                                         : true;
    if (written)
        dictionary.appendUnchecked("buildRules", PlistValue(fieldcodec::referenceArray(
                                                     target, target.buildRuleReferences,
                                                     &rule::isaOf<ObjectKind::PBXBuildRule>, false)));
}

void PBXTarget::readProductType(PBXTarget& target, const ObjectDecoder& decoder) {
    // Absent key gives no type. A present but unknown identifier makes the read fail.
    target.productType = decodeProductTypeIfPresent(decoder, "productType");
}

void PBXTarget::writeProductType(const PBXTarget& target, PlistDictionary& dictionary) {
    // Without a product type the key is omitted entirely. It is not written as an empty value.
    if (target.productType)
        dictionary.appendUnchecked("productType", PlistValue(rawValue(*target.productType)));
}

} // namespace loomfile
