// Reference proxies: construction, resolution and registration.
#include "project-file/project/reference_proxy.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/container_item_proxy.h"

namespace loomfile {

// Only the remote proxy's reference is kept, or null when no proxy is given; the file element's
// remaining optional fields all start absent.
PBXReferenceProxy::PBXReferenceProxy(std::optional<std::string> fileType_, std::optional<std::string> path_,
                                     std::optional<std::string> name_, const PBXContainerItemProxy* remote_,
                                     std::optional<PBXSourceTree> sourceTree_)
    : PBXFileElement(kKinds.first, std::move(sourceTree_), std::move(path_), std::move(name_), std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt),
      fileType(std::move(fileType_)), remoteReference(remote_ ? remote_->reference() : nullptr) {}

// The base constructor reads the file element's keys first; this class's table then adds
// "fileType" and "remoteRef".
PBXReferenceProxy::PBXReferenceProxy(ObjectDecoder& decoder) : PBXFileElement(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXReferenceProxy>);
}

// The match is exact, so an object of a subclass of PBXContainerItemProxy, like an unset or
// unresolved reference, gives null.
PBXContainerItemProxy* PBXReferenceProxy::remote() const {
    return remoteReference ? remoteReference->resolvedExactly<PBXContainerItemProxy>() : nullptr;
}

// Null clears the reference.
void PBXReferenceProxy::setRemote(const PBXContainerItemProxy* proxy) {
    remoteReference = proxy ? proxy->reference() : nullptr;
}

namespace {
// The entry's key gets no comment when the proxy has no path.
std::optional<std::string> keyComment(const PBXReferenceProxy& proxy) {
    return proxy.path;
}
const bool registered = registerObjectClass<PBXReferenceProxy, &keyComment>();
} // namespace

} // namespace loomfile
