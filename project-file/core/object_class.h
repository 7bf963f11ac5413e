// What each object class registers with the core, so that the core reads, compares and writes the
// objects of classes defined in the layers above it without knowing them.
#pragma once

#include "project-file/core/object.h"
#include "project-file/core/object_kind.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loomfile {

class ObjectDecoder;
struct PlistEntry;

/// A keyed member of a class, read from outside the class: the views that layers below it use
/// where a Part makes them look at an object above (a configuration list names its owner).
struct FieldView {
    std::string_view key;
    const std::string* (*text)(const PBXObject&) = nullptr;       ///< for a text member
    const ReferencePtr* (*reference)(const PBXObject&) = nullptr; ///< for a reference member
};

/// One concrete class as the core knows it; made from the class's field table by
/// `registerObjectClass<T, comment>()` (fields.h).
struct ObjectClass {
    ObjectPtr (*decode)(ObjectDecoder& decoder) = nullptr;
    bool (*equal)(const PBXObject& self, const PBXObject& other) = nullptr;
    PlistEntry (*entry)(const PBXObject& self, const std::string& reference) = nullptr;
    /// Appends the text of the entry (`appendObjectEntry` of `entry`), with the key's comment
    /// `keyComment` when it is given.
    void (*write)(const PBXObject& self, const std::string& reference, const std::optional<std::string>* keyComment,
                  bool multiline, std::string& out) = nullptr;
    std::span<const FieldView> fields;
};

/// Records the class of a kind; a later registration of the same kind replaces it.
void registerObjectClass(ObjectKind kind, const ObjectClass& description);
/// The class registered for the kind, or null when no class of that kind is linked in.
const ObjectClass* objectClass(ObjectKind kind);

/// Decodes an object of the kind's class. Throws PBXObjectError::unknownElement with the isa when
/// no class of that kind is linked in, and the decoder's errors.
ObjectPtr decodeObject(ObjectKind kind, ObjectDecoder& decoder);

/// The text or reference member under `key` of the object's class (or its bases); null when the
/// class has no such keyed member.
const std::string* textField(const PBXObject& object, std::string_view key);
const ReferencePtr* referenceField(const PBXObject& object, std::string_view key);

} // namespace loomfile
