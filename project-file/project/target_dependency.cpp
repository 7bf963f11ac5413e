// Target dependencies: decoding, resolving views and the project-file entry.
#include "project-file/project/target_dependency.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target.h"

namespace loomfile {

using detail::referenceOf;

PBXTargetDependency::PBXTargetDependency(std::optional<std::string> dependencyName,
                                         std::optional<std::string> filter,
                                         std::optional<std::vector<std::string>> filters,
                                         const PBXTarget* target, const PBXContainerItemProxy* targetProxy,
                                         const XCSwiftPackageProductDependency* product)
    : PBXObject(ObjectKind::PBXTargetDependency), name(std::move(dependencyName)),
      targetReference(referenceOf(target)), targetProxyReference(referenceOf(targetProxy)),
      productReference(referenceOf(product)), platformFilter(std::move(filter)),
      platformFilters(std::move(filters)) {}

PBXTargetDependency::PBXTargetDependency(ObjectDecoder& d)
    : PBXObject(ObjectKind::PBXTargetDependency, d), name(d.decodeStringIfPresent("name")),
      targetReference(d.decodeReferenceIfPresent("target")),
      targetProxyReference(d.decodeReferenceIfPresent("targetProxy")),
      productReference(d.decodeReferenceIfPresent("productRef")),
      platformFilter(d.decodeStringIfPresent("platformFilter")),
      platformFilters(d.decodeStringArrayIfPresent("platformFilters")) {}

PBXTarget* PBXTargetDependency::target() const {
    return targetReference ? targetReference->resolvedObject<PBXTarget>() : nullptr;
}
void PBXTargetDependency::setTarget(const PBXTarget* target) {
    targetReference = referenceOf(target);
}

PBXContainerItemProxy* PBXTargetDependency::targetProxy() const {
    return targetProxyReference ? targetProxyReference->resolvedExactly<PBXContainerItemProxy>() : nullptr;
}
void PBXTargetDependency::setTargetProxy(const PBXContainerItemProxy* proxy) {
    targetProxyReference = referenceOf(proxy);
}

XCSwiftPackageProductDependency* PBXTargetDependency::product() const {
    return productReference ? productReference->resolvedObject<XCSwiftPackageProductDependency>() : nullptr;
}
void PBXTargetDependency::setProduct(const XCSwiftPackageProductDependency* product) {
    productReference = referenceOf(product);
}

PlistEntry PBXTargetDependency::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary;
    dictionary.reserve(7);
    dictionary.appendUnchecked("isa", PlistValue(isa));
    if (name)
        dictionary.appendUnchecked("name", PlistValue(*name));
    if (platformFilter)
        dictionary.appendUnchecked("platformFilter", PlistValue(*platformFilter));
    if (platformFilters) {
        PlistValue::Array filters(platformFilters->begin(), platformFilters->end());
        dictionary.appendUnchecked("platformFilters", PlistValue(std::move(filters)));
    }
    if (targetReference) {
        const PBXTarget* resolved = target();
        dictionary.appendUnchecked(
            "target", PlistValue(CommentedString(targetReference->value(),
                                                 resolved ? std::optional<std::string>(resolved->name)
                                                          : std::nullopt)));
    }
    if (targetProxyReference)
        dictionary.appendUnchecked(
            "targetProxy",
            PlistValue(CommentedString(targetProxyReference->value(), std::string("PBXContainerItemProxy"))));
    if (productReference) {
        const XCSwiftPackageProductDependency* resolved = product();
        dictionary.appendUnchecked(
            "productRef", PlistValue(CommentedString(
                              productReference->value(),
                              resolved ? std::optional<std::string>(resolved->productName) : std::nullopt)));
    }
    return {CommentedString(reference, std::string("PBXTargetDependency")),
            PlistValue(std::move(dictionary))};
}

} // namespace loomfile
