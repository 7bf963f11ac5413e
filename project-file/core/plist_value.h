// The value tree of a project-file entry: texts, arrays and dictionaries keyed by commented texts.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/commented_string.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace loomfile {

class PlistValue;

/// An unordered map from CommentedString to PlistValue, kept as a flat list of pairs (the
/// writer sorts keys itself). Keys are unique by CommentedString equality, comments included:
/// setting a key that is present replaces its value.
class PlistDictionary {
public:
    using Entry = std::pair<CommentedString, PlistValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    PlistDictionary() = default;
    /// Inserts the pairs in order; a repeated key keeps the last value.
    PlistDictionary(std::initializer_list<Entry> entries);

    // Defined below PlistValue, which must be complete for them.
    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    void reserve(std::size_t n);

    /// Sets a key; a key that is present (same text and comment) takes the new value.
    void set(CommentedString key, PlistValue value);
    /// Appends without looking for the key; the caller guarantees it is not present yet.
    void appendUnchecked(CommentedString key, PlistValue value);
    /// The value under a key (text and comment must match), or null.
    const PlistValue* find(const CommentedString& key) const;

    /// Equal when both hold the same keys mapped to equal values, whatever the order.
    friend bool operator==(const PlistDictionary& a, const PlistDictionary& b);

private:
    std::vector<Entry> entries_;
};

/// A value of a project file: a commented text, an ordered array or a dictionary. Numbers and
/// booleans travel as their texts.
class PlistValue {
public:
    using Array = std::vector<PlistValue>;
    using Dictionary = PlistDictionary;
    enum class Kind : std::uint8_t { string, array, dictionary };

    PlistValue() : storage_(CommentedString()) {}
    PlistValue(CommentedString value) : storage_(std::move(value)) {}
    PlistValue(std::string text) : storage_(CommentedString(std::move(text))) {}
    PlistValue(std::string_view text) : storage_(CommentedString(text)) {}
    PlistValue(const char* text) : storage_(CommentedString(text)) {}
    PlistValue(Array elements) : storage_(std::move(elements)) {}
    PlistValue(Dictionary entries) : storage_(std::move(entries)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isDictionary() const { return kind() == Kind::dictionary; }

    /// Typed access; null when the value is of another kind.
    const CommentedString* asString() const { return std::get_if<CommentedString>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    CommentedString* asString() { return std::get_if<CommentedString>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }

    /// Same kind and equal payloads; different kinds are never equal (an empty array is not an
    /// empty dictionary).
    friend bool operator==(const PlistValue& a, const PlistValue& b) { return a.storage_ == b.storage_; }

private:
    // The order of the alternatives follows Kind.
    std::variant<CommentedString, Array, Dictionary> storage_;
};

inline std::size_t PlistDictionary::size() const {
    return entries_.size();
}
inline bool PlistDictionary::empty() const {
    return entries_.empty();
}
inline PlistDictionary::const_iterator PlistDictionary::begin() const {
    return entries_.begin();
}
inline PlistDictionary::const_iterator PlistDictionary::end() const {
    return entries_.end();
}
inline void PlistDictionary::reserve(std::size_t n) {
    entries_.reserve(n);
}

/// The file value of untyped settings: texts stay texts, booleans become "true" / "false",
/// numbers their decimal text, arrays and dictionaries convert element by element. Values with no
/// textual form (dates, data) are left out, as is the key or element that held them.
PlistValue plistValue(const plist::Dictionary& settings);
/// The file value of a list of texts: the same texts, in order, without comments.
PlistValue plistValue(const std::vector<std::string>& texts);

} // namespace loomfile
