// Decoding and entry part of container items.
#include "project-file/objects/container_item.h"

#include "project-file/core/decoding.h"

namespace loomfile {

// After the base has decoded the shared keys, the optional "comments" text is read; a missing key
// leaves it absent rather than failing.
PBXContainerItem::PBXContainerItem(ObjectKind kind, ObjectDecoder& decoder)
    : PBXObject(kind, decoder), comments(decoder.decodeStringIfPresent("comments")) {}

// Holds only this level's key: an item without comments yields an empty dictionary.
PlistDictionary PBXContainerItem::plistDictionary() const {
    PlistDictionary dictionary;
    if (comments)
        dictionary.appendUnchecked("comments", PlistValue(*comments));
    return dictionary;
}

} // namespace loomfile
