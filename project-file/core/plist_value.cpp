// Insertion, lookup and order-independent equality of project-file dictionaries, and the file values
// of untyped settings.
#include "project-file/core/plist_value.h"

#include <algorithm>
#include <charconv>

namespace loomfile {

PlistDictionary::PlistDictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

// A linear scan per call, so filling a dictionary of n keys through set costs about n²/2
// comparisons; appendUnchecked skips the scan.
void PlistDictionary::set(CommentedString key, PlistValue value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

void PlistDictionary::appendUnchecked(CommentedString key, PlistValue value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

const PlistValue* PlistDictionary::find(const CommentedString& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

bool operator==(const PlistDictionary& a, const PlistDictionary& b) {
    if (a.entries_.size() != b.entries_.size())
        return false;
    // Keys are unique on both sides, so matching every key of one side in the other suffices.
    return std::all_of(a.entries_.begin(), a.entries_.end(), [&b](const PlistDictionary::Entry& entry) {
        // find matches comments as well as texts, so the same text under different comments counts
        // as different keys and the dictionaries compare unequal.
        const PlistValue* other = b.find(entry.first);
        return other && *other == entry.second;
    });
}

namespace {

template <class Number> std::string decimal(Number number) {
    // 32 characters hold any 64-bit integer (at most 20) and any double in its shortest form (at
    // most 24, such as -1.7976931348623157e+308).
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    // to_chars writes no terminator; result.ptr marks the end of the digits.
    return std::string(buffer, result.ptr);
}

/// The file value of one untyped value; none for values without a textual form.
std::optional<PlistValue> convert(const plist::Value& value) {
    switch (value.type()) {
    case plist::Value::Type::String:
        return PlistValue(*value.asString());
    case plist::Value::Type::Integer: {
        const plist::Integer& integer = *value.asInteger();
        return PlistValue(integer.isUnsigned ? decimal(integer.unsignedValue()) : decimal(integer.value));
    }
    case plist::Value::Type::Real:
        // The plain to_chars overload picks the shortest text that reads back to the same double:
        // 1.0 becomes "1" and 0.5 becomes "0.5".
        return PlistValue(decimal(*value.asReal()));
    case plist::Value::Type::Boolean:
        return PlistValue(*value.asBoolean() ? "true" : "false");
    case plist::Value::Type::Array: {
        const plist::Array& elements = *value.asArray();
        PlistValue::Array out;
        out.reserve(elements.size());
        // Elements with no textual form are dropped, not kept as placeholders, so [1, date, "x"]
        // becomes ["1", "x"] and later indices shift down by one.
        for (const plist::Value& element : elements)
            if (auto converted = convert(element))
                out.push_back(std::move(*converted));
        return PlistValue(std::move(out));
    }
    case plist::Value::Type::Dictionary:
        // Nested dictionaries recurse through plistValue, so the same dropping rules hold at every
        // depth.
        return plistValue(*value.asDictionary());
    case plist::Value::Type::Date:
    case plist::Value::Type::Data:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

PlistValue plistValue(const plist::Dictionary& settings) {
    PlistDictionary out;
    out.reserve(settings.size());
    for (const auto& [key, value] : settings)
        if (auto converted = convert(value))
            out.appendUnchecked(CommentedString(key), std::move(*converted));
    return PlistValue(std::move(out));
}

PlistValue plistValue(const std::vector<std::string>& texts) {
    PlistValue::Array out;
    out.reserve(texts.size());
    for (const std::string& text : texts)
        out.emplace_back(text);
    return PlistValue(std::move(out));
}

} // namespace loomfile
