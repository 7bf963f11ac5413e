// The registry of object classes: one entry per kind, filled at start-up by the classes themselves.
#include "project-file/core/object_class.h"

#include "project-file/core/decoding.h"

#include <array>

namespace loomfile {

namespace {
// Filled while the program starts (each class's source file registers itself) and only read
// afterwards, so lookups need no lock.
std::array<ObjectClass, kObjectKindCount>& registry() {
    static std::array<ObjectClass, kObjectKindCount> classes{};
    return classes;
}

/// The view under `key` of the object's class, or null.
const FieldView* findField(const PBXObject& object, std::string_view key) {
    const ObjectClass* description = objectClass(object.kind());
    if (!description)
        return nullptr;
    for (const FieldView& field : description->fields)
        if (field.key == key)
            return &field;
    return nullptr;
}
} // namespace

void registerObjectClass(ObjectKind kind, const ObjectClass& description) {
    registry()[static_cast<std::size_t>(kind)] = description;
}

const ObjectClass* objectClass(ObjectKind kind) {
    const ObjectClass& description = registry()[static_cast<std::size_t>(kind)];
    return description.decode ? &description : nullptr;
}

ObjectPtr decodeObject(ObjectKind kind, ObjectDecoder& decoder) {
    const ObjectClass* description = objectClass(kind);
    if (!description)
        throw PBXObjectError::unknownElement(std::string(isaName(kind)));
    return description->decode(decoder);
}

const std::string* textField(const PBXObject& object, std::string_view key) {
    const FieldView* field = findField(object, key);
    return field && field->text ? field->text(object) : nullptr;
}

const ReferencePtr* referenceField(const PBXObject& object, std::string_view key) {
    const FieldView* field = findField(object, key);
    return field && field->reference ? field->reference(object) : nullptr;
}

} // namespace loomfile
