// Base of the three target classes: shared fields, resolving views, build-phase queries and entry.
#pragma once

#include "project-file/core/plist_entry.h"
#include "project-file/objects/container_item.h"
#include "project-file/project/product_type.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

class XCConfigurationList;
class PBXBuildPhase;
class PBXBuildRule;
class PBXTargetDependency;
class PBXFileReference;
class PBXFileElement;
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

    /// The entry shared by all targets, written with the given isa; subclasses add their keys.
    PlistEntry plistKeyAndValue(const std::string& reference, std::string_view isaText) const;
    using PBXObject::plistKeyAndValue;

    auto fields() const {
        return std::tie(buildConfigurationListReference, buildPhaseReferences, buildRuleReferences,
                        dependencyReferences, name, productName, productReference,
                        packageProductDependencyReferences, productType);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXTarget, PBXContainerItem>(*this, other);
    }

protected:
    PBXTarget(ObjectKind kind, std::string name, const XCConfigurationList* buildConfigurationList,
              const std::vector<PBXBuildPhase*>& buildPhases, const std::vector<PBXBuildRule*>& buildRules,
              const std::vector<PBXTargetDependency*>& dependencies,
              const std::vector<XCSwiftPackageProductDependency*>& packageProductDependencies,
              std::optional<std::string> productName, const PBXFileReference* product,
              std::optional<PBXProductType> productType);
    PBXTarget(ObjectKind kind, ObjectDecoder& decoder);
};

} // namespace loomfile
