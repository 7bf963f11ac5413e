// Target dependencies: resolving views, and decoding and entry by their table.
#include "project-file/project/target_dependency.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target.h"

namespace loomfile {

using detail::referenceOf;

// The kind is fixed to the class's first kind. Each object argument is kept only as its reference,
// so none of them is owned here.
PBXTargetDependency::PBXTargetDependency(std::optional<std::string> dependencyName,
                                         std::optional<std::string> filter,
                                         std::optional<std::vector<std::string>> filters,
                                         const PBXTarget* target, const PBXContainerItemProxy* targetProxy,
                                         const XCSwiftPackageProductDependency* product)
    : PBXObject(kKinds.first), name(std::move(dependencyName)), targetReference(referenceOf(target)),
      targetProxyReference(referenceOf(targetProxy)), productReference(referenceOf(product)),
      platformFilter(std::move(filter)), platformFilters(std::move(filters)) {}

// All fields, those of PBXObject included, come from the fieldsOf table. A key added to that table
// is therefore decoded with no change here.
PBXTargetDependency::PBXTargetDependency(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXTargetDependency>);
}

PBXTarget* PBXTargetDependency::target() const {
    // resolvedObject accepts any target class, whereas targetProxy below demands exactly
    // PBXContainerItemProxy.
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
    // Any XCSwiftPackageProductDependency subclass resolves. It is null when the reference is
    // unset or points at another class.
    return productReference ? productReference->resolvedObject<XCSwiftPackageProductDependency>() : nullptr;
}
void PBXTargetDependency::setProduct(const XCSwiftPackageProductDependency* product) {
    productReference = referenceOf(product);
}

std::optional<std::string> PBXTargetDependency::productComment(const PBXObject&,
                                                               const PBXObjectReference& reference) {
    const auto* product = reference.resolvedObject<XCSwiftPackageProductDependency>();
    // The comment is the product's productName; an unresolvable or foreign reference gives no
    // comment.
    return product ? std::optional<std::string>(product->productName) : std::nullopt;
}

namespace {
std::optional<std::string> keyComment(const PBXTargetDependency&) {
    // Every dependency entry's key is commented with the class name, whatever the dependency
    // points at.
    return std::string(PBXTargetDependency::isa);
}
// Registration runs during static initialization through this variable's initializer, which is why
// the result is stored in a variable.
const bool registered = registerObjectClass<PBXTargetDependency, &keyComment>();
} // namespace

} // namespace loomfile
