// The text layout of project files: header, sections, object entries and closing lines.
#pragma once

#include "project-file/core/commented_string.h"
#include "project-file/core/plist_value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace loomfile {

// Every function below appends to `out` and keeps no state, so the entries of a section can be
// produced on several threads into strings of their own and then joined in the section's order.

/// "// !$*UTF8*$!", "{", archiveVersion, the always-empty classes, objectVersion and "objects = {".
void appendHeader(std::string& out, std::uint64_t archiveVersion, std::uint64_t objectVersion);

/// The empty line and "/* Begin <isa> section */" line that open a section.
void appendSectionBegin(std::string& out, std::string_view isa);

/// The "/* End <isa> section */" line that closes a section.
void appendSectionEnd(std::string& out, std::string_view isa);

/// One object entry at indentation 2, ending with ";" and a line feed: the key (identifier with
/// its optional comment), " = " and the value, multi-line or on one line. Dictionary keys are
/// written "isa" first, then in code-point order of their texts.
void appendObjectEntry(std::string& out, const CommentedString& key, const PlistValue& value, bool multiline);

/// The closing lines: the end of "objects", the rootObject entry commented "Project object", "}".
void appendFooter(std::string& out, std::string_view rootIdentifier);

/// A scalar: the text's project-file form, then " /* comment */" when it has a comment.
void appendScalar(std::string& out, const CommentedString& value);

} // namespace loomfile
