// The document arena of property-list nodes, and conversions between nodes and values.
#include "platform/plist/node.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace plist {

namespace {
// The first block suits a small file; later blocks grow with what the document holds, so that a
// large file takes few blocks and a small one wastes little.
constexpr std::size_t kFirstBlock = std::size_t(16) << 10;
constexpr std::size_t kLargestBlock = std::size_t(4) << 20;
} // namespace

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// Bump allocation: hands out the next aligned span of the current block and opens a new block only
// when the request does not fit, so earlier pointers never move and nothing is freed before the
// document goes.
void* Document::allocateBytes(std::size_t bytes, std::size_t alignment) {
    auto fits = [&] {
        if (!cursor_)
            return false;
        const auto at = reinterpret_cast<std::uintptr_t>(cursor_);
        // Rounds up to the alignment, which must be a power of two; for example, 0x1003 with
        // alignment 8 gives 0x1008.
        const std::uintptr_t aligned = (at + alignment - 1) & ~(alignment - 1);
        return aligned + bytes <= reinterpret_cast<std::uintptr_t>(limit_);
    };
    if (!fits()) {
        // Each new block is about as large as all that the document already holds: 16 KiB while it
        // holds little, 1 MiB once it holds 1 MiB, and never above 4 MiB.
        const std::size_t grown = std::clamp(held_, kFirstBlock, kLargestBlock);
        // The extra `alignment` bytes leave room for any padding, so one oversized request still
        // fits; 20 KiB aligned to 8 on a new document gets a block of 20488 bytes.
        const std::size_t size = std::max(grown, bytes + alignment);
        // The block is not zeroed, because callers write every byte they take.
        blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(size), size});
        cursor_ = blocks_.back().data.get();
        limit_ = cursor_ + size;
        held_ += size;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(cursor_);
    const std::uintptr_t aligned = (at + alignment - 1) & ~(alignment - 1);
    // The padding skipped before `out` stays unused.
    auto* out = cursor_ + (aligned - at);
    cursor_ = out + bytes;
    return out;
}

Node Document::text(std::string_view text) {
    // An empty text needs no arena bytes: the default node is already an empty string.
    if (text.empty())
        return Node();
    char* out = allocate<char>(text.size());
    std::memcpy(out, text.data(), text.size());
    return Node::string(std::string_view(out, text.size()));
}

Node Document::keep(Value value) {
    // A deque keeps its elements in place on push_back, so the pointer in the returned node stays
    // valid as more values are kept.
    values_.push_back(std::move(value));
    return Node::scalar(&values_.back());
}

const Value& Document::hold(Value value) {
    values_.push_back(std::move(value));
    return values_.back();
}

void Document::adopt(std::vector<Node>&& storage) {
    // Capacity, not size, is counted, since the whole buffer is held until the document goes.
    held_ += storage.capacity() * sizeof(Node);
    adoptedNodes_.push_back(std::move(storage));
}

void Document::adopt(std::vector<Node::Entry>&& storage) {
    held_ += storage.capacity() * sizeof(Node::Entry);
    adoptedEntries_.push_back(std::move(storage));
}

void Document::absorb(Document&& other) {
    // The other document's current block keeps its unused tail; that is cheaper than copying.
    for (Block& block : other.blocks_)
        blocks_.push_back(std::move(block));
    // Moving a deque hands over its blocks: the values, which nodes point at, stay where they are.
    absorbedValues_.push_back(std::move(other.values_));
    for (auto& values : other.absorbedValues_)
        absorbedValues_.push_back(std::move(values));
    for (auto& storage : other.adoptedNodes_)
        adoptedNodes_.push_back(std::move(storage));
    for (auto& storage : other.adoptedEntries_)
        adoptedEntries_.push_back(std::move(storage));
    // `held_` then also steers the size of this document's next block.
    held_ += other.held_;
    // Resetting leaves `other` empty, with no blocks and a null cursor, so it stays usable
    // afterwards.
    other = Document();
}

std::size_t foldDuplicateKeys(std::span<Node::Entry> entries) {
    const std::size_t n = entries.size();
    if (n < 2)
        return n;
    bool duplicates = false;
    // Up to eight entries, comparing every pair costs less than building a table.
    if (n <= 8) {
        for (std::size_t i = 1; i < n && !duplicates; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (entries[j].key.text() == entries[i].key.text()) {
                    duplicates = true;
                    break;
                }
    } else {
        // Open addressing over entry indices (stored plus one), a table at least twice the size.
        std::size_t slots = 1;
        // With 9 entries, slots reach 32, the first power of two at or above 18, so the mask
        // replaces a modulo and probes find an empty slot quickly.
        while (slots < 2 * n)
            slots <<= 1;
        // Zero marks an empty slot, which is why indices are stored plus one.
        std::vector<std::uint32_t> table(slots, 0);
        const std::size_t mask = slots - 1;
        const std::hash<std::string_view> hasher;
        for (std::size_t i = 0; i < n && !duplicates; ++i) {
            const std::string_view key = entries[i].key.text();
            std::size_t h = hasher(key) & mask;
            while (table[h] != 0) {
                if (entries[table[h] - 1].key.text() == key) {
                    duplicates = true;
                    break;
                }
                h = (h + 1) & mask;
            }
            // Insertion happens only after the probe found no equal key, so each key takes a
            // single slot.
            table[h] = static_cast<std::uint32_t>(i + 1);
        }
    }
    if (!duplicates)
        return n;
    // In place: entry i is read only after every place before it has been written.
    std::unordered_map<std::string_view, std::size_t> place;
    // Up to n distinct keys, so the map never rehashes.
    place.reserve(n);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Node::Entry entry = entries[i];
        // For keys a, b, a, the third entry finds a at place 0 and overwrites its value; two
        // entries remain, in the order a, b.
        auto [it, inserted] = place.try_emplace(entry.key.text(), kept);
        if (inserted)
            entries[kept++] = entry;
        else
            entries[it->second].value = entry.value;
    }
    return kept;
}

Value Node::toValue() const {
    switch (type_) {
    case Type::String:
        return Value(std::string(text()));
    case Type::Array: {
        Array array;
        array.reserve(size_);
        for (const Node& element : elements())
            array.push_back(element.toValue());
        return Value(std::move(array));
    }
    case Type::Dictionary: {
        std::vector<Dictionary::Entry> entries;
        entries.reserve(size_);
        for (const Entry& entry : this->entries())
            entries.emplace_back(std::string(entry.key.text()), entry.value.toValue());
        // The entries are taken to be unique, since a node dictionary lists each key once.
        return Value(Dictionary::fromEntriesUnchecked(std::move(entries)));
    }
    case Type::Integer:
    case Type::Real:
    case Type::Boolean:
    case Type::Date:
    case Type::Data:
        // Scalars are copied from the value the document keeps.
        return *value_;
    }
    return Value();
}

Node nodeOf(const Value& value, Document& document) {
    switch (value.type()) {
    case Value::Type::String:
        return Node::string(*value.asString());
    case Value::Type::Array: {
        const Array& array = *value.asArray();
        // Empty containers take no arena space and keep a null item pointer.
        if (array.empty())
            return Node::array(nullptr, 0);
        // The children are built after the room is taken; their own allocations can open new
        // blocks, but never move this room.
        Node* out = document.allocate<Node>(array.size());
        for (std::size_t i = 0; i < array.size(); ++i)
            out[i] = nodeOf(array[i], document);
        return Node::array(out, array.size());
    }
    case Value::Type::Dictionary: {
        const Dictionary& dictionary = *value.asDictionary();
        if (dictionary.empty())
            return Node::dictionary(nullptr, 0);
        auto* out = document.allocate<Node::Entry>(dictionary.size());
        std::size_t i = 0;
        for (const auto& [key, child] : dictionary)
            out[i++] = Node::Entry{Node::string(key), nodeOf(child, document)};
        return Node::dictionary(out, dictionary.size());
    }
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Boolean:
    case Value::Type::Date:
    case Value::Type::Data:
        // Points at the scalar inside `value` instead of copying it into the document.
        return Node::scalar(&value);
    }
    return Node();
}

} // namespace plist
