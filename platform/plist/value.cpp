// Property-list values: the dictionary's keyed operations and duplicate folding.
#include "platform/plist/value.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace plist {

namespace {

// Below this size a linear scan beats building a hash table: project-file object dictionaries
// hold a handful of keys, and only "objects" itself is large.
constexpr std::size_t kLinearLimit = 8;

} // namespace

// Goes through set rather than appending, so a key repeated in the list keeps its first position
// and takes the last value given for it; the reserve is sized for the case with no repeats.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const Entry& e : entries)
        set(e.first, e.second);
}

// Linear scan in stored order; when appendUnchecked has left a repeated key, the first occurrence
// is the one returned.
const Value* Dictionary::find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    for (Entry& e : entries_)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

// find takes a view, so the key string is moved into the vector only when it is new; an existing
// entry is overwritten without changing its position or the size.
void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// Only the first entry with the key is removed; vector erase shifts the later entries down, so
// their order is kept but pointers to them from find stop referring to the same values.
bool Dictionary::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// Returns at the first repeat found, using pairwise comparison up to kLinearLimit entries and a
// hash table above that.
bool Dictionary::hasDuplicateKeys() const {
    const std::size_t n = entries_.size();
    if (n < 2)
        return false;
    // At most 8 entries, this is at most 28 string comparisons.
    if (n <= kLinearLimit) {
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (entries_[j].first == entries_[i].first)
                    return true;
        return false;
    }
    // Open addressing over entry indices (stored plus one; zero is free), with a power-of-two
    // table at least twice the size. Small tables live on the stack.
    std::size_t slots = 1;
    // Example: 9 entries need 18 slots, so slots climbs 1, 2, 4, 8, 16 and stops at 32; keeping
    // the table at most half full means the probe loop below always reaches a free slot.
    while (slots < 2 * n)
        slots <<= 1;
    constexpr std::size_t kStackSlots = 256;
    std::uint32_t stackTable[kStackSlots];
    std::vector<std::uint32_t> heapTable;
    std::uint32_t* table = stackTable;
    // slots stays at most 256 while n is at most 128, so only larger dictionaries allocate.
    if (slots > kStackSlots) {
        heapTable.assign(slots, 0);
        table = heapTable.data();
    } else {
        std::fill(stackTable, stackTable + slots, 0u);
    }
    // Because slots is a power of two, masking with slots - 1 equals taking the hash modulo slots
    // and also wraps the probe back to slot 0.
    const std::size_t mask = slots - 1;
    const std::hash<std::string_view> hasher;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& key = entries_[i].first;
        std::size_t h = hasher(key) & mask;
        // Linear probing: an occupied slot is checked against its stored entry's key, and a
        // mismatch moves one slot on.
        while (table[h] != 0) {
            if (entries_[table[h] - 1].first == key)
                return true;
            h = (h + 1) & mask;
        }
        // Stored as i + 1 so that zero can mark an empty slot.
        table[h] = static_cast<std::uint32_t>(i + 1);
    }
    return false;
}

// Example: (a,1), (b,2), (a,3) becomes (a,3), (b,2): a keeps its first place, takes its last
// value, and the size drops from 3 to 2.
void Dictionary::removeDuplicateKeys() {
    if (!hasDuplicateKeys())
        return;
    // Keys are copied so that the map's views into entries_ stay valid; this runs only when
    // duplicates exist.
    std::unordered_map<std::string_view, std::size_t> slot;
    slot.reserve(entries_.size());
    std::vector<Entry> folded;
    folded.reserve(entries_.size());
    for (Entry& e : entries_) {
        // slot maps each key to its index in folded; try_emplace inserts only on a key's first
        // occurrence, so each later occurrence finds that index and overwrites the value there.
        auto [it, inserted] = slot.try_emplace(e.first, folded.size());
        if (inserted)
            folded.emplace_back(e.first, std::move(e.second));
        else
            folded[it->second].second = std::move(e.second);
    }
    entries_ = std::move(folded);
}

// Order is ignored: equal sizes plus every key of a found in b with an equal value; nested
// dictionaries compare through the same operator via the variant's equality.
bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size())
        return false;
    if (a.size() <= kLinearLimit) {
        for (const auto& [key, value] : a) {
            const Value* other = b.find(key);
            if (!other || !(*other == value))
                return false;
        }
        return true;
    }
    // Above kLinearLimit, b is indexed once so each lookup avoids a scan; emplace keeps the first
    // value for a repeated key, the same one find would return.
    std::unordered_map<std::string_view, const Value*> index;
    index.reserve(b.size());
    for (const auto& [key, value] : b)
        index.emplace(key, &value);
    for (const auto& [key, value] : a) {
        auto it = index.find(key);
        if (it == index.end() || !(*it->second == value))
            return false;
    }
    return true;
}

// The return after the switch covers a Type value outside the listed enumerators, which no case
// matches.
std::string_view typeName(Value::Type type) {
    switch (type) {
    case Value::Type::String:
        return "string";
    case Value::Type::Integer:
        return "integer";
    case Value::Type::Real:
        return "real";
    case Value::Type::Boolean:
        return "boolean";
    case Value::Type::Date:
        return "date";
    case Value::Type::Data:
        return "data";
    case Value::Type::Array:
        return "array";
    case Value::Type::Dictionary:
        return "dictionary";
    }
    return "value";
}

} // namespace plist
