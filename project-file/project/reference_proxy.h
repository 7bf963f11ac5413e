// Reference proxies: products of another project's targets, standing in this project's groups.
#pragma once

#include "project-file/objects/file_element.h"

#include <optional>
#include <string>

namespace loomfile {

class PBXContainerItemProxy;

/// A file built by another project, located through a container item proxy.
class PBXReferenceProxy : public PBXFileElement {
public:
    LOOMFILE_KIND(PBXReferenceProxy);

    /// The product's file type, kept as read.
    std::optional<std::string> fileType;
    /// File key "remoteRef": the proxy that locates the producing object.
    ReferencePtr remoteReference;

    explicit PBXReferenceProxy(std::optional<std::string> fileType = {}, std::optional<std::string> path = {},
                               std::optional<std::string> name = {},
                               const PBXContainerItemProxy* remote = nullptr,
                               std::optional<PBXSourceTree> sourceTree = {});
    explicit PBXReferenceProxy(ObjectDecoder& decoder);

    /// The proxy when `remoteReference` resolves to an object of class PBXContainerItemProxy exactly.
    PBXContainerItemProxy* remote() const;
    void setRemote(const PBXContainerItemProxy* proxy);
};

// The entry's key is commented with the path.
template <>
inline constexpr auto
    fieldsOf<PBXReferenceProxy> = fieldTable(fieldsOf<PBXFileElement>,
                                             rule::optional("fileType", &PBXReferenceProxy::fileType),
                                             rule::optional("remoteRef", &PBXReferenceProxy::remoteReference,
                                                            &rule::isaOf<ObjectKind::PBXContainerItemProxy>));

} // namespace loomfile
