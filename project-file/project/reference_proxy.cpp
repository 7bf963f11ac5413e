// Decoding, resolution and entry of reference proxies.
#include "project-file/project/reference_proxy.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/container_item_proxy.h"

namespace loomfile {

PBXReferenceProxy::PBXReferenceProxy(std::optional<std::string> fileType_, std::optional<std::string> path_,
                                     std::optional<std::string> name_, const PBXContainerItemProxy* remote_,
                                     std::optional<PBXSourceTree> sourceTree_)
    : PBXFileElement(ObjectKind::PBXReferenceProxy, std::move(sourceTree_), std::move(path_),
                     std::move(name_), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
      fileType(std::move(fileType_)), remoteReference(remote_ ? remote_->reference() : nullptr) {}

PBXReferenceProxy::PBXReferenceProxy(ObjectDecoder& decoder)
    : PBXFileElement(ObjectKind::PBXReferenceProxy, decoder),
      fileType(decoder.decodeStringIfPresent("fileType")),
      remoteReference(decoder.decodeReferenceIfPresent("remoteRef")) {}

PBXContainerItemProxy* PBXReferenceProxy::remote() const {
    return remoteReference ? remoteReference->resolvedExactly<PBXContainerItemProxy>() : nullptr;
}

void PBXReferenceProxy::setRemote(const PBXContainerItemProxy* proxy) {
    remoteReference = proxy ? proxy->reference() : nullptr;
}

PlistEntry PBXReferenceProxy::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary = fileElementDictionary(isa, 2);
    if (fileType)
        dictionary.appendUnchecked("fileType", PlistValue(*fileType));
    if (remoteReference)
        dictionary.appendUnchecked(
            "remoteRef", PlistValue(CommentedString(remoteReference->value(), "PBXContainerItemProxy")));
    return {CommentedString(reference, path), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
