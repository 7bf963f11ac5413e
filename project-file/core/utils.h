// Small shared helpers: XML boolean words, quoting, de-duplication, property-list loading, MD5 text.
#pragma once

#include "platform/plist/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace loomfile {

/// "YES" for true, "NO" for false (the boolean words of the XML files).
std::string_view xmlString(bool value);

/// 1 for true, 0 for false.
unsigned toInt(bool value);

/// The text between two double quotes; nothing is escaped.
std::string quoted(std::string_view text);

/// True when the text begins and ends with a double quote; a lone double quote counts.
bool isQuoted(std::string_view text);

/// The elements in their order, each value kept at its first occurrence.
template <typename T> std::vector<T> uniqued(const std::vector<T>& elements) {
    struct Hash {
        std::size_t operator()(const T* value) const { return std::hash<T>{}(*value); }
    };
    struct Equal {
        bool operator()(const T* a, const T* b) const { return *a == *b; }
    };
    std::unordered_set<const T*, Hash, Equal> seen;
    seen.reserve(elements.size());
    std::vector<T> result;
    for (const T& element : elements) {
        if (seen.insert(&element).second)
            result.push_back(element);
    }
    return result;
}

/// The file read as a property-list dictionary (any of the three formats); absent when the file
/// is missing or unreadable, does not parse, or is not a dictionary. Never throws.
std::optional<plist::Dictionary> loadPlist(const std::string& path);

/// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits; the empty text gives
/// the digest of zero bytes.
std::string md5(std::string_view text);

} // namespace loomfile
