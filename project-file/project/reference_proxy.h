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
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXReferenceProxy);
    static constexpr std::string_view isa = "PBXReferenceProxy";

    /// The product's file type, kept as read.
    std::optional<std::string> fileType;
    /// File key "remoteRef": the proxy that locates the producing object.
    ReferencePtr remoteReference;

    explicit PBXReferenceProxy(std::optional<std::string> fileType = {}, std::optional<std::string> path = {},
                               std::optional<std::string> name = {},
                               const PBXContainerItemProxy* remote = nullptr,
                               std::optional<PBXSourceTree> sourceTree = {});
    explicit PBXReferenceProxy(ObjectDecoder& decoder);

    auto fields() const { return std::tie(fileType, remoteReference); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXReferenceProxy, PBXFileElement>(*this, other);
    }

    /// The proxy when `remoteReference` resolves to an object of class PBXContainerItemProxy exactly.
    PBXContainerItemProxy* remote() const;
    void setRemote(const PBXContainerItemProxy* proxy);

    /// Key commented with the path; "remoteRef" commented "PBXContainerItemProxy".
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
