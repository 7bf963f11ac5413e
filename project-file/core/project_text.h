// The text layout of project files: header, sections, object entries and closing lines.
#pragma once

#include "project-file/core/commented_string.h"
#include "project-file/core/plist_value.h"

#include <cstdint>
#include <optional>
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

/// Lays out entries piece by piece, for writers that go straight from an object's fields to the
/// text; the result is the text `appendObjectEntry` gives for the same entry. Starts at the
/// indentation of an object entry, multi-line.
class EntryText {
public:
    explicit EntryText(std::string& out) : out_(out) {}

    /// One entry: its key, " = ", the one value that `body` writes, ";" and the separator; its
    /// containers are laid out multi-line or on one line.
    template <class Body>
    void entry(std::string_view key, const std::optional<std::string>& comment, bool multiline, Body&& body) {
        if (multiline_)
            tabs();
        const bool outer = multiline_;
        multiline_ = multiline;
        scalar(key, comment);
        out_.append(" = ", 3);
        body();
        out_.push_back(';');
        multiline_ = outer;
        out_.push_back(outer ? '\n' : ' ');
    }
    /// A text in its project-file form, then its comment.
    void scalar(std::string_view text, const std::optional<std::string>& comment = std::nullopt);
    /// An array: `beginArray`, then each element between `beginElement` and `endElement`, then `endArray`.
    void beginArray();
    void beginElement() {
        if (multiline_)
            tabs();
    }
    void endElement() {
        out_.push_back(',');
        out_.push_back(multiline_ ? '\n' : ' ');
    }
    void endArray();
    /// A dictionary whose entries the caller writes in their order: `beginDictionary`, `entry`s, `endDictionary`.
    void beginDictionary();
    void endDictionary();
    /// A value of any kind; a dictionary's keys are sorted as in `appendObjectEntry`.
    void value(const PlistValue& value);
    bool multiline() const { return multiline_; }

private:
    void tabs() { out_.append(indent_, '\t'); }
    /// The opening and closing bracket of a container, with the line breaks and indentation of its
    /// contents.
    void open(char bracket);
    void close(char bracket);
    void array(const PlistValue::Array& elements);
    void dictionary(const PlistDictionary& entries);

    std::string& out_;
    std::size_t indent_ = 2;
    bool multiline_ = true;
};

/// The closing lines: the end of "objects", the rootObject entry commented "Project object", "}".
void appendFooter(std::string& out, std::string_view rootIdentifier);

/// A scalar: the text's project-file form, then " /* comment */" when it has a comment.
void appendScalar(std::string& out, const CommentedString& value);

} // namespace loomfile
