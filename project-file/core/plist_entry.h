// A project-file entry of one object: its commented identifier and its dictionary.
#pragma once

#include "project-file/core/commented_string.h"
#include "project-file/core/plist_value.h"

namespace loomfile {

struct PlistEntry {
    CommentedString key;
    PlistValue value;
};

} // namespace loomfile
