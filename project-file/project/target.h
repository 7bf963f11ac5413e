// Base of the three target classes: shared fields, resolving views, build-phase queries and entry.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/container_item.h"
#include "project-file/objects/file_element.h"
#include "project-file/project/product_type.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

class PBXBuildPhase;
class PBXBuildRule;
class PBXTargetDependency;
class PBXFileReference;
class XCSwiftPackageProductDependency;
class PBXFrameworksBuildPhase;
class PBXSourcesBuildPhase;
class PBXResourcesBuildPhase;
class PBXCopyFilesBuildPhase;
class PBXShellScriptBuildPhase;

class PBXTarget : public PBXContainerItem {
public:
    static constexpr KindRange kKinds = kinds::targets;
    static constexpr std::string_view isa = "PBXTarget";

    ReferencePtr buildConfigurationListReference;
    std::vector<ReferencePtr> buildPhaseReferences;
    std::vector<ReferencePtr> buildRuleReferences;
    std::vector<ReferencePtr> dependencyReferences;
    std::string name;
    std::optional<std::string> productName;
    ReferencePtr productReference;
    std::vector<ReferencePtr> packageProductDependencyReferences;
    std::optional<PBXProductType> productType;

    // Resolving views: never throw; what does not resolve is null or left out. The objects
    // belong to the store; the setters keep only the objects' references.

    /// The configuration list, exactly of that class.
    XCConfigurationList* buildConfigurationList() const;
    void setBuildConfigurationList(const XCConfigurationList* list);
    /// The build phases of any phase class, in order.
    std::vector<PBXBuildPhase*> buildPhases() const;
    void setBuildPhases(const std::vector<PBXBuildPhase*>& phases);
    std::vector<PBXBuildRule*> buildRules() const;
    void setBuildRules(const std::vector<PBXBuildRule*>& rules);
    std::vector<PBXTargetDependency*> dependencies() const;
    void setDependencies(const std::vector<PBXTargetDependency*>& dependencies);
    /// The product's file reference, exactly of that class.
    PBXFileReference* product() const;
    void setProduct(const PBXFileReference* product);
    std::vector<XCSwiftPackageProductDependency*> packageProductDependencies() const;
    void setPackageProductDependencies(const std::vector<XCSwiftPackageProductDependency*>& dependencies);

    // Build-phase queries. The throwing ones resolve every build-phase reference first and throw
    // PBXObjectError::objectNotFound / ::objectsReleased for the first that fails, even when a
    // matching phase comes before it; null when the target has no such phase.

    PBXFrameworksBuildPhase* frameworksBuildPhase() const;
    PBXSourcesBuildPhase* sourcesBuildPhase() const;
    PBXResourcesBuildPhase* resourcesBuildPhase() const;
    /// The file elements of the sources phase's build files, in order; build files without a file
    /// reference give nothing. Throws as the queries above, and for unresolvable files.
    std::vector<PBXFileElement*> sourceFiles() const;
    /// The copy-files phases that copy into the frameworks folder. Never throws.
    std::vector<PBXCopyFilesBuildPhase*> embedFrameworksBuildPhases() const;
    /// The shell-script phases. Never throws.
    std::vector<PBXShellScriptBuildPhase*> runScriptBuildPhases() const;
    /// "Name.ext"; absent without product name, product type or extension of that type.
    std::optional<std::string> productNameWithExtension() const;

    /// The comment of an identifier that names a target: its name, when it resolves to one.
    static std::optional<std::string> nameComment(const PBXObject& owner, const PBXObjectReference& target);
    /// The comment of a build phase in the list: its name, when it resolves to a phase.
    static std::optional<std::string> phaseComment(const PBXObject& target, const PBXObjectReference& phase);
    /// The comment of a package product in the list: its product name, when it resolves.
    static std::optional<std::string> packageProductComment(const PBXObject& target,
                                                            const PBXObjectReference& product);
    // Aggregate targets never write build rules, legacy targets only when they have some.
    static void readBuildRules(PBXTarget& target, const ObjectDecoder& decoder);
    static void writeBuildRules(const PBXTarget& target, PlistDictionary& dictionary);
    // An unknown product type fails the read; the type is written as its identifier.
    static void readProductType(PBXTarget& target, const ObjectDecoder& decoder);
    static void writeProductType(const PBXTarget& target, PlistDictionary& dictionary);

protected:
    PBXTarget(ObjectKind kind, std::string name, const XCConfigurationList* buildConfigurationList,
              const std::vector<PBXBuildPhase*>& buildPhases, const std::vector<PBXBuildRule*>& buildRules,
              const std::vector<PBXTargetDependency*>& dependencies,
              const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies,
              std::optional<std::string> productName, const PBXFileReference* product,
              std::optional<PBXProductType> productType);
    PBXTarget(ObjectKind kind, ObjectDecoder& decoder) : PBXContainerItem(kind, decoder) {}
};

template <>
inline constexpr auto fieldsOf<PBXTarget> = fieldTable(
    fieldsOf<PBXContainerItem>,
    rule::optional("buildConfigurationList", &PBXTarget::buildConfigurationListReference,
                   &XCConfigurationList::ownerComment),
    rule::defaulted("buildPhases", &PBXTarget::buildPhaseReferences, &PBXTarget::phaseComment),
    rule::custom("buildRules", &PBXTarget::buildRuleReferences, &PBXTarget::readBuildRules,
                 &PBXTarget::writeBuildRules),
    rule::defaulted("dependencies", &PBXTarget::dependencyReferences,
                    &rule::isaOf<ObjectKind::PBXTargetDependency>),
    rule::required("name", &PBXTarget::name), rule::optional("productName", &PBXTarget::productName),
    rule::optional("productReference", &PBXTarget::productReference, &PBXFileElement::referenceComment),
    rule::defaulted("packageProductDependencies", &PBXTarget::packageProductDependencyReferences,
                    &PBXTarget::packageProductComment)
        .written(Write::whenResolved),
    rule::custom("productType", &PBXTarget::productType, &PBXTarget::readProductType,
                 &PBXTarget::writeProductType));

} // namespace loomfile
