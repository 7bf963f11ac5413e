// A text of a project file together with the comment that is printed behind it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace loomfile {

/// A scalar or key of a project-file value: the text and an optional comment. Equality compares
/// both; hashing uses the text alone, so values that differ only in their comments collide but
/// stay unequal.
class CommentedString {
public:
    std::string string;
    std::optional<std::string> comment;

    CommentedString() = default;
    CommentedString(std::string text) : string(std::move(text)) {}
    CommentedString(std::string_view text) : string(text) {}
    CommentedString(const char* text) : string(text) {}
    CommentedString(std::string text, std::optional<std::string> commentText)
        : string(std::move(text)), comment(std::move(commentText)) {}

    /// The text as a project file holds it: `""` for the empty text, YES / NO for "true" /
    /// "false", bare when made only of letters, digits, "_", "$", "." and "/" (without "//" or
    /// "___"), else double-quoted with tab, line feed, double quote and backslash escaped.
    std::string validString() const;

    friend bool operator==(const CommentedString&, const CommentedString&) = default;
};

/// Appends the project-file form of a text (see `CommentedString::validString`) to `out`.
void appendValidString(std::string& out, std::string_view text);

} // namespace loomfile

template <> struct std::hash<loomfile::CommentedString> {
    std::size_t operator()(const loomfile::CommentedString& value) const noexcept {
        return std::hash<std::string_view>{}(value.string);
    }
};
