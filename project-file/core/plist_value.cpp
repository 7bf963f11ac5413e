// Insertion, lookup and order-independent equality of project-file dictionaries.
#include "project-file/core/plist_value.h"

#include <algorithm>

namespace loomfile {

PlistDictionary::PlistDictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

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
        const PlistValue* other = b.find(entry.first);
        return other && *other == entry.second;
    });
}

} // namespace loomfile
