// Base of the objects that may carry a free-text comment of their own.
#pragma once

#include "project-file/core/object.h"
#include "project-file/core/plist_value.h"

#include <optional>
#include <string>

namespace loomfile {

class PBXContainerItem : public PBXObject {
public:
    static constexpr KindRange kKinds = kinds::containerItems;
    static constexpr std::string_view isa = "PBXContainerItem";

    std::optional<std::string> comments;

    auto fields() const { return std::tie(comments); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXContainerItem, PBXObject>(*this, other);
    }

    /// The dictionary every subclass's entry begins with: "comments" when present.
    PlistDictionary plistDictionary() const;

protected:
    explicit PBXContainerItem(ObjectKind kind) : PBXObject(kind) {}
    PBXContainerItem(ObjectKind kind, ObjectDecoder& decoder);
};

} // namespace loomfile
