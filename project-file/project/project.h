// The root project object of a project file, and the operations that edit a project.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/fields.h"
#include "project-file/core/object.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/group.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loomfile {

/// One element of a project's "projectReferences": normally "ProductGroup" and "ProjectRef".
using ProjectReference = std::map<std::string, ReferencePtr>;
/// Per-target attributes keyed by the target's reference (found by identifier); kept in the order
/// in which they were set or read.
using TargetAttributeReferences = std::vector<std::pair<ReferencePtr, plist::Dictionary>>;

/// References by identifier, keys and order kept.
bool fieldEqual(const std::vector<ProjectReference>& a, const std::vector<ProjectReference>& b);
/// Same identifiers with equal attributes, whatever the order.
bool fieldEqual(const TargetAttributeReferences& a, const TargetAttributeReferences& b);

class PBXProject : public PBXObject {
public:
    LOOMFILE_KIND(PBXProject);

    std::string name;
    ReferencePtr buildConfigurationListReference;
    /// Absent in files of newer Xcode versions, which no longer write the key.
    std::optional<std::string> compatibilityVersion;
    std::optional<std::string> developmentRegion;
    std::int64_t hasScannedForEncodings = 0;
    std::vector<std::string> knownRegions;
    ReferencePtr mainGroupReference;
    ReferencePtr productsGroupReference;
    std::string projectDirPath;
    std::vector<ProjectReference> projectReferences;
    std::vector<std::string> projectRoots;
    std::vector<ReferencePtr> targetReferences;
    /// Everything under "attributes" except a well-formed "TargetAttributes".
    plist::Dictionary attributes;
    TargetAttributeReferences targetAttributeReferences;
    /// Always a list after decoding.
    std::optional<std::vector<ReferencePtr>> packageReferences;

    /// A new project with a temporary identifier in no store; only the objects' references are
    /// kept, and a "TargetAttributes" key inside `attributes` is kept as it is.
    PBXProject(std::string name, const XCConfigurationList& buildConfigurationList,
               std::string compatibilityVersion, const PBXGroup& mainGroup,
               std::optional<std::string> developmentRegion = std::nullopt,
               std::int64_t hasScannedForEncodings = 0, std::vector<std::string> knownRegions = {},
               const PBXGroup* productsGroup = nullptr, std::string projectDirPath = {},
               const std::vector<std::map<std::string, PBXFileElement*>>& projects = {},
               std::vector<std::string> projectRoots = {}, const std::vector<PBXTarget*>& targets = {},
               const std::vector<XCRemoteSwiftPackageReference*>& packages = {},
               plist::Dictionary attributes = {},
               const std::vector<std::pair<PBXTarget*, plist::Dictionary>>& targetAttributes = {});
    explicit PBXProject(ObjectDecoder& decoder);

    // Resolving views. They never throw, except `projects`; what does not resolve is null or left
    // out. The setters keep only the objects' references.

    /// The configuration list, exactly of that class.
    XCConfigurationList* buildConfigurationList() const;
    void setBuildConfigurationList(const XCConfigurationList& list);
    PBXGroup* mainGroup() const;
    void setMainGroup(const PBXGroup& group);
    PBXGroup* productsGroup() const;
    /// Null clears the products group.
    void setProductsGroup(const PBXGroup* group);
    /// Every element of `projectReferences` with its values resolved as file elements. Throws
    /// PBXObjectError::objectNotFound / ::objectsReleased when any value does not resolve.
    std::vector<std::map<std::string, PBXFileElement*>> projects() const;
    void setProjects(const std::vector<std::map<std::string, PBXFileElement*>>& projects);
    /// Targets of any target class, in order.
    std::vector<PBXTarget*> targets() const;
    void setTargets(const std::vector<PBXTarget*>& targets);
    /// Empty when `packageReferences` is absent.
    std::vector<XCRemoteSwiftPackageReference*> packages() const;
    /// Always leaves a list, also when given none.
    void setPackages(const std::vector<XCRemoteSwiftPackageReference*>& packages);
    /// The per-target attributes whose keys resolve to targets.
    std::vector<std::pair<PBXTarget*, plist::Dictionary>> targetAttributes() const;
    /// Replaces all per-target attributes, those whose keys did not resolve included.
    void setTargetAttributes(const std::vector<std::pair<PBXTarget*, plist::Dictionary>>& targetAttributes);

    // ---- Operations (project_operations.cpp) ----

    /// Sets the attributes of the target (found by identifier), replacing earlier ones.
    void setTargetAttributes(plist::Dictionary attributes, const PBXTarget& target);
    void removeTargetAttributes(const PBXTarget& target);
    void clearAllTargetAttributes();
    /// The attributes stored for the target's identifier, or none.
    std::optional<plist::Dictionary> attributesFor(const PBXTarget& target) const;

    /// Adds a remote package to the target named `targetName`: reuses the project's package of that
    /// URL (when its requirement is the same) and a product dependency of that package, or makes
    /// them; lists the dependency in the target and a new build file in its frameworks phase.
    /// Returns the package, owned by the project's store. Throws PBXObjectError::orphaned (project
    /// in no store), PBXProjError::targetNotFound, ::multipleRemotePackages,
    /// ::frameworksBuildPhaseNotFound, and the frameworks phase lookup's resolution errors;
    /// what earlier steps made stays.
    XCRemoteSwiftPackageReference*
    addSwiftPackage(const std::string& repositoryURL, const std::string& productName,
                    const XCRemoteSwiftPackageReference::VersionRequirement& versionRequirement,
                    const std::string& targetName);
    /// Adds a local package at a path relative to the project to the target named `targetName`,
    /// optionally with a folder reference in the main group. Returns the product dependency, owned
    /// by the project's store. Throws PBXProjError::pathIsAbsolute, PBXObjectError::orphaned,
    /// PBXProjError::targetNotFound, ::multipleLocalPackages, ::frameworksBuildPhaseNotFound and
    /// the frameworks phase lookup's resolution errors; what earlier steps made stays.
    XCSwiftPackageProductDependency* addLocalSwiftPackage(const files::Path& path,
                                                          const std::string& productName,
                                                          const std::string& targetName,
                                                          bool addFileReference);

    // The keys whose rules are special, each read and written by its own pair of functions.
    /// A signed decimal text; anything else reads as 0.
    static void readScannedForEncodings(PBXProject& project, const ObjectDecoder& decoder);
    static void writeScannedForEncodings(const PBXProject& project, PlistDictionary& dictionary);
    /// A list of dictionaries of identifiers; written with their "ProductGroup" and "ProjectRef" only.
    static void readProjectReferences(PBXProject& project, const ObjectDecoder& decoder);
    static void writeProjectReferences(const PBXProject& project, PlistDictionary& dictionary);
    /// "projectRoots" (a list), else "projectRoot" (one text); one root or none is written as
    /// "projectRoot".
    static void readProjectRoots(PBXProject& project, const ObjectDecoder& decoder);
    static void writeProjectRoots(const PBXProject& project, PlistDictionary& dictionary);
    /// A well-formed "TargetAttributes" inside the attributes is kept by target; it is written
    /// back inside them.
    static void readAttributes(PBXProject& project, const ObjectDecoder& decoder);
    static void writeAttributes(const PBXProject& project, PlistDictionary& dictionary);
};

// "name" is read but never written: a project is named after its bundle. Both references are
// required; a caller that cleared one gets an entry without the key.
template <>
inline constexpr auto fieldsOf<PBXProject> = fieldTable(
    fieldsOf<PBXObject>, rule::defaulted("name", &PBXProject::name).written(Write::never),
    rule::required("buildConfigurationList", &PBXProject::buildConfigurationListReference,
                   &XCConfigurationList::ownerComment),
    rule::optional("compatibilityVersion", &PBXProject::compatibilityVersion),
    rule::optional("developmentRegion", &PBXProject::developmentRegion),
    rule::custom("hasScannedForEncodings", &PBXProject::hasScannedForEncodings,
                 &PBXProject::readScannedForEncodings, &PBXProject::writeScannedForEncodings),
    rule::defaulted("knownRegions", &PBXProject::knownRegions).written(Write::whenNotEmpty),
    rule::required("mainGroup", &PBXProject::mainGroupReference, &PBXGroup::groupComment),
    rule::optional("productRefGroup", &PBXProject::productsGroupReference, &PBXGroup::groupComment),
    rule::defaulted("projectDirPath", &PBXProject::projectDirPath),
    rule::custom("projectReferences", &PBXProject::projectReferences, &PBXProject::readProjectReferences,
                 &PBXProject::writeProjectReferences),
    rule::custom("projectRoots", &PBXProject::projectRoots, &PBXProject::readProjectRoots,
                 &PBXProject::writeProjectRoots),
    rule::defaulted("targets", &PBXProject::targetReferences, &PBXTarget::nameComment),
    rule::custom("attributes", &PBXProject::attributes, &PBXProject::readAttributes,
                 &PBXProject::writeAttributes),
    rule::compared(&PBXProject::targetAttributeReferences),
    rule::defaulted("packageReferences", &PBXProject::packageReferences,
                    &XCRemoteSwiftPackageReference::referenceComment)
        .written(Write::whenResolved));

} // namespace loomfile
