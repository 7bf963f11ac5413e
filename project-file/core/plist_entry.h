// A project-file entry of one object: its commented identifier and its dictionary.
#pragma once

#include "project-file/core/commented_string.h"
#include "project-file/core/plist_value.h"

#include <concepts>
#include <string>

namespace loomfile {

struct PlistEntry {
    CommentedString key;
    PlistValue value;
};

/// What the writer can turn into an entry of the "objects" section: every object class, and a
/// build file paired with the phase that lists it. `plistEntry` takes the identifier text the writer
/// hands in and may throw when a reference it must write does not resolve.
template <class T>
concept PlistSerializable = requires(const T& value, const std::string& reference) {
    { value.plistEntry(reference) } -> std::same_as<PlistEntry>;
};

} // namespace loomfile
