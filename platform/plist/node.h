// Property-list values in an arena that one document owns: small handles, texts as views into the input.
#pragma once

#include "platform/plist/value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plist {

/// One value of a `Document`: 16 bytes that own nothing. A text is a view into the parsed bytes (or
/// into the document when it held an escape); an array or dictionary points at its items in the
/// document; the other kinds point at a `Value` the document keeps. A node lives as long as its
/// document, and as long as the parsed bytes when it came from text.
class Node {
public:
    using Type = Value::Type;
    struct Entry;

    /// An empty text.
    Node() : type_(Type::String), size_(0), text_("") {}

    static Node string(std::string_view text) { return Node(Type::String, text.size(), text.data()); }
    static Node array(const Node* elements, std::size_t count) { return Node(Type::Array, count, elements); }
    static Node dictionary(const Entry* entries, std::size_t count) {
        return Node(Type::Dictionary, count, entries);
    }
    /// A node for a number, boolean, date or data value that the document keeps.
    static Node scalar(const Value* value) { return Node(value->type(), 0, value); }

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDictionary() const { return type_ == Type::Dictionary; }

    /// The text of a string node; empty for other kinds.
    std::string_view text() const { return type_ == Type::String ? std::string_view(text_, size_) : std::string_view(); }
    /// The elements of an array node; empty for other kinds.
    std::span<const Node> elements() const {
        return type_ == Type::Array ? std::span<const Node>(items_, size_) : std::span<const Node>();
    }
    /// The entries of a dictionary node in the order first met, each key once; empty for other kinds.
    inline std::span<const Entry> entries() const;
    /// Element or entry count, or text length.
    std::size_t size() const { return size_; }
    /// The value under a key of a dictionary node, or null.
    inline const Node* find(std::string_view key) const;
    /// The kept value of a number, boolean, date or data node; null for the other kinds.
    const Value* scalar() const { return holdsScalar() ? value_ : nullptr; }

    /// The same value as a self-contained `Value`.
    Value toValue() const;

private:
    bool holdsScalar() const {
        return type_ != Type::String && type_ != Type::Array && type_ != Type::Dictionary;
    }
    Node(Type type, std::size_t size, const void* pointer)
        : type_(type), size_(static_cast<std::uint32_t>(size)), pointer_(pointer) {}

    Type type_;
    std::uint32_t size_;
    union {
        const char* text_;
        const Node* items_;
        const Entry* entries_;
        const Value* value_;
        const void* pointer_;
    };
};

struct Node::Entry {
    Node key; ///< always a string
    Node value;
};

inline std::span<const Node::Entry> Node::entries() const {
    return type_ == Type::Dictionary ? std::span<const Entry>(entries_, size_) : std::span<const Entry>();
}

inline const Node* Node::find(std::string_view key) const {
    // Keys of one dictionary mostly differ in length or first letter: those are checked before
    // the bytes are compared.
    if (key.empty()) {
        for (const Entry& entry : entries())
            if (entry.key.size_ == 0)
                return &entry.value;
        return nullptr;
    }
    for (const Entry& entry : entries())
        if (entry.key.size_ == key.size() && entry.key.text_[0] == key[0] &&
            std::memcmp(entry.key.text_, key.data(), key.size()) == 0)
            return &entry.value;
    return nullptr;
}

/// Owns the nodes of one parsed property list: an arena of blocks, the texts that held escapes, the
/// kept scalar values, and (for XML and binary lists) the parsed `Value` its nodes view.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Node& root() const { return root_; }
    void setRoot(Node root) { root_ = root; }

    /// Room for `count` items of a trivially copyable kind, aligned for it; lives as long as the document.
    template <class T> T* allocate(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        return static_cast<T*>(allocateBytes(count * sizeof(T), alignof(T)));
    }
    /// A copy of some items in the arena.
    template <class T> const T* copy(std::span<const T> items) {
        if (items.empty())
            return nullptr;
        T* out = allocate<T>(items.size());
        std::memcpy(static_cast<void*>(out), items.data(), items.size_bytes());
        return out;
    }
    /// A copy of a text in the arena, as a string node.
    Node text(std::string_view text);
    /// Keeps a number, boolean, date or data value and gives its node.
    Node keep(Value value);
    /// Takes over a vector's storage, whose items then live as long as the document.
    void adopt(std::vector<Node>&& storage);
    void adopt(std::vector<Node::Entry>&& storage);
    /// Takes over everything another document owns (its nodes stay where they are); its root is dropped.
    void absorb(Document&& other);
    /// Keeps a value whose texts and items nodes may view.
    const Value& hold(Value value);

    /// Bytes held in arena blocks and adopted storage (not counting the parsed input).
    std::size_t bytesHeld() const { return held_; }

private:
    void* allocateBytes(std::size_t bytes, std::size_t alignment);

    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::byte* cursor_ = nullptr;
    std::byte* limit_ = nullptr;
    std::size_t held_ = 0;
    std::deque<Value> values_;
    std::vector<std::deque<Value>> absorbedValues_;
    std::vector<std::vector<Node>> adoptedNodes_;
    std::vector<std::vector<Node::Entry>> adoptedEntries_;
    Node root_;
};

/// Folds repeated keys of some entries into the first place each key had, keeping the last value
/// given for it, in place; gives the number of entries that remain.
std::size_t foldDuplicateKeys(std::span<Node::Entry> entries);

/// Nodes for a `Value`, viewing its texts: the value must outlive the nodes (`Document::hold` keeps one).
Node nodeOf(const Value& value, Document& document);

} // namespace plist
