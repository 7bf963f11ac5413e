// Base of the objects that may carry a free-text comment of their own.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/object.h"

#include <optional>
#include <string>

namespace loomfile {

class PBXContainerItem : public PBXObject {
public:
    static constexpr KindRange kKinds = kinds::containerItems;
    static constexpr std::string_view isa = "PBXContainerItem";

    std::optional<std::string> comments;

protected:
    explicit PBXContainerItem(ObjectKind kind) : PBXObject(kind) {}
    PBXContainerItem(ObjectKind kind, ObjectDecoder& decoder) : PBXObject(kind, decoder) {}
};

template <>
inline constexpr auto fieldsOf<PBXContainerItem> =
    fieldTable(fieldsOf<PBXObject>, rule::optional("comments", &PBXContainerItem::comments));

} // namespace loomfile
