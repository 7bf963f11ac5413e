// Editing a project: per-target attributes, and adding remote and local Swift packages to a target.
#include "project-file/core/errors.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"
#include "project-file/project/target.h"

#include <algorithm>

namespace loomfile {

namespace {

TargetAttributeReferences::iterator findAttributes(TargetAttributeReferences& entries,
                                                   const PBXTarget& target) {
    return std::find_if(entries.begin(), entries.end(),
                        [&target](const auto& entry) { return entry.first->value() == target.uuid(); });
}

/// The first of the project's targets with exactly that name; PBXProjError::targetNotFound when none.
PBXTarget& requireTarget(const PBXProject& project, const std::string& targetName) {
    for (PBXTarget* target : project.targets())
        if (target->name == targetName)
            return *target;
    throw PBXProjError::targetNotFound(targetName);
}

/// The steps both package additions end with: list the dependency in the target, make a build
/// file for it and put that into the target's frameworks phase (when the phase keeps a file list).
void linkProductDependency(PBXObjects& store, PBXTarget& target, XCSwiftPackageProductDependency& dependency,
                           const std::string& targetName) {
    auto dependencies = target.packageProductDependencies();
    dependencies.push_back(&dependency);
    target.setPackageProductDependencies(dependencies);

    auto buildFile =
        std::make_shared<PBXBuildFile>(nullptr, &dependency, std::nullopt, std::nullopt, std::nullopt);
    store.add(buildFile);

    PBXFrameworksBuildPhase* phase = target.frameworksBuildPhase();
    if (!phase)
        throw PBXProjError::frameworksBuildPhaseNotFound(targetName);
    if (auto files = phase->files()) {
        files->push_back(buildFile.get());
        phase->setFiles(files);
    }
}

} // namespace

// ---- Target attributes ----

void PBXProject::setTargetAttributes(plist::Dictionary targetAttributes, const PBXTarget& target) {
    auto it = findAttributes(targetAttributeReferences, target);
    if (it != targetAttributeReferences.end())
        it->second = std::move(targetAttributes);
    else
        targetAttributeReferences.emplace_back(target.reference(), std::move(targetAttributes));
}

void PBXProject::removeTargetAttributes(const PBXTarget& target) {
    auto it = findAttributes(targetAttributeReferences, target);
    if (it != targetAttributeReferences.end())
        targetAttributeReferences.erase(it);
}

void PBXProject::clearAllTargetAttributes() {
    targetAttributeReferences.clear();
}

std::optional<plist::Dictionary> PBXProject::attributesFor(const PBXTarget& target) const {
    auto it = std::find_if(targetAttributeReferences.begin(), targetAttributeReferences.end(),
                           [&target](const auto& entry) { return entry.first->value() == target.uuid(); });
    if (it == targetAttributeReferences.end())
        return std::nullopt;
    return it->second;
}

// ---- Swift packages ----

XCRemoteSwiftPackageReference*
PBXProject::addSwiftPackage(const std::string& repositoryURL, const std::string& productName,
                            const XCRemoteSwiftPackageReference::VersionRequirement& versionRequirement,
                            const std::string& targetName) {
    // Holding the store keeps it alive for the whole operation, so it is looked up once.
    auto store = detail::requireStore(*this);
    PBXTarget& target = requireTarget(*this, targetName);

    // The package: the first one with this URL decides; its requirement must be the same.
    XCRemoteSwiftPackageReference* package = nullptr;
    auto currentPackages = packages();
    for (XCRemoteSwiftPackageReference* candidate : currentPackages) {
        if (!candidate->repositoryURL || *candidate->repositoryURL != repositoryURL)
            continue;
        if (!candidate->versionRequirement || !(*candidate->versionRequirement == versionRequirement))
            throw PBXProjError::multipleRemotePackages(productName);
        package = candidate;
        break;
    }
    if (!package) {
        auto made = std::make_shared<XCRemoteSwiftPackageReference>(repositoryURL, versionRequirement);
        store->add(made);
        currentPackages.push_back(made.get());
        setPackages(currentPackages);
        package = made.get();
    }

    // The product dependency: any one of an equal package, whatever its product name.
    XCSwiftPackageProductDependency* dependency = nullptr;
    for (const auto& candidate : store->swiftPackageProductDependencies()) {
        const XCRemoteSwiftPackageReference* candidatePackage = candidate->package();
        if (candidatePackage && candidatePackage->isEqual(*package)) {
            dependency = candidate.get();
            break;
        }
    }
    if (!dependency) {
        auto made = std::make_shared<XCSwiftPackageProductDependency>(productName, package);
        store->add(made);
        dependency = made.get();
    }

    linkProductDependency(*store, target, *dependency, targetName);
    return package;
}

XCSwiftPackageProductDependency* PBXProject::addLocalSwiftPackage(const files::Path& path,
                                                                  const std::string& productName,
                                                                  const std::string& targetName,
                                                                  bool addFileReference) {
    if (path.isAbsolute())
        throw PBXProjError::pathIsAbsolute(path);
    auto store = detail::requireStore(*this);
    PBXTarget& target = requireTarget(*this, targetName);

    // A dependency of that product name is reused only when a file reference of that name points
    // at the same path; otherwise two local packages would claim one product.
    XCSwiftPackageProductDependency* dependency = nullptr;
    for (const auto& candidate : store->swiftPackageProductDependencies()) {
        if (candidate->productName == productName) {
            dependency = candidate.get();
            break;
        }
    }
    if (dependency) {
        bool samePath = false;
        for (const auto& file : store->fileReferences()) {
            if (file->name && *file->name == productName) {
                samePath = file->path && *file->path == path.string();
                break;
            }
        }
        if (!samePath)
            throw PBXProjError::multipleLocalPackages(productName);
    } else {
        auto made = std::make_shared<XCSwiftPackageProductDependency>(productName, nullptr);
        store->add(made);
        dependency = made.get();
    }

    linkProductDependency(*store, target, *dependency, targetName);

    if (addFileReference) {
        // A main group that does not resolve is reported before anything further is made.
        if (!mainGroupReference)
            throw PBXObjectError::objectNotFound(std::string());
        PBXGroup& group = mainGroupReference->requireObject<PBXGroup>();
        auto reference =
            std::make_shared<PBXFileReference>(PBXSourceTree::group, productName, std::nullopt, std::nullopt,
                                               std::string("folder"), path.string());
        store->add(reference);
        auto children = group.children();
        children.push_back(reference.get());
        group.setChildren(children);
    }
    return dependency;
}

} // namespace loomfile
