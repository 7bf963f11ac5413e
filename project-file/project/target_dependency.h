// A target's dependency on another target, a target of another project or a package product.
#pragma once

#include "project-file/core/object.h"
#include "project-file/core/plist_entry.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {

class PBXTarget;
class PBXContainerItemProxy;
class XCSwiftPackageProductDependency;

class PBXTargetDependency : public PBXObject {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXTargetDependency);
    static constexpr std::string_view isa = "PBXTargetDependency";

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

    /// platformFilters takes no part.
    auto fields() const {
        return std::tie(name, targetReference, targetProxyReference, productReference, platformFilter);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXTargetDependency, PBXObject>(*this, other);
    }

    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
