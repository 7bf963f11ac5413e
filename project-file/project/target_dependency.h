// A target's dependency on another target, a target of another project or a package product.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/object.h"
#include "project-file/project/target.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {

class PBXContainerItemProxy;
class XCSwiftPackageProductDependency;

class PBXTargetDependency : public PBXObject {
public:
    LOOMFILE_KIND(PBXTargetDependency);

    std::optional<std::string> name;
    ReferencePtr targetReference;
    ReferencePtr targetProxyReference;
    ReferencePtr productReference;
    std::optional<std::string> platformFilter;
    std::optional<std::vector<std::string>> platformFilters;

    /// A new dependency with a temporary identifier in no store; only the objects' references are kept.
    explicit PBXTargetDependency(std::optional<std::string> name = std::nullopt,
                                 std::optional<std::string> platformFilter = std::nullopt,
                                 std::optional<std::vector<std::string>> platformFilters = std::nullopt,
                                 const PBXTarget* target = nullptr,
                                 const PBXContainerItemProxy* targetProxy = nullptr,
                                 const XCSwiftPackageProductDependency* product = nullptr);
    explicit PBXTargetDependency(ObjectDecoder& decoder);

    // Resolving views: null when unset, unresolvable or of another class; never throw.

    /// A target of any target class.
    PBXTarget* target() const;
    void setTarget(const PBXTarget* target);
    /// A proxy of exactly that class.
    PBXContainerItemProxy* targetProxy() const;
    void setTargetProxy(const PBXContainerItemProxy* proxy);
    XCSwiftPackageProductDependency* product() const;
    void setProduct(const XCSwiftPackageProductDependency* product);

    /// The comment of the product: its product name, when it resolves to a package product.
    static std::optional<std::string> productComment(const PBXObject& dependency,
                                                     const PBXObjectReference& product);
};

// platformFilters takes no part in equality.
template <>
inline constexpr auto fieldsOf<PBXTargetDependency> = fieldTable(
    fieldsOf<PBXObject>, rule::optional("name", &PBXTargetDependency::name),
    rule::optional("target", &PBXTargetDependency::targetReference, &PBXTarget::nameComment),
    rule::optional("targetProxy", &PBXTargetDependency::targetProxyReference,
                   &rule::isaOf<ObjectKind::PBXContainerItemProxy>),
    rule::optional("productRef", &PBXTargetDependency::productReference,
                   &PBXTargetDependency::productComment),
    rule::optional("platformFilter", &PBXTargetDependency::platformFilter),
    rule::optional("platformFilters", &PBXTargetDependency::platformFilters).comparing(Compare::no));

} // namespace loomfile
