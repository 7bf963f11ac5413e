// The XML document model: parse a document, find elements by name, read attributes, build elements.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xml {

/// Bytes that are not a well-formed XML document. `what()` says what is wrong and where
/// ("... at line L, column C").
class ParseError : public std::runtime_error {
public:
    ParseError(std::string message, std::size_t line, std::size_t column, std::size_t offset);
    std::size_t line() const { return line_; }     ///< 1-based
    std::size_t column() const { return column_; } ///< 1-based, in bytes
    std::size_t offset() const { return offset_; } ///< byte offset into the input
private:
    std::size_t line_, column_, offset_;
};

/// Which characters written XML text replaces by references.
enum class Escaping {
    /// "&", "<" and ">": enough for element text (property lists write theirs so).
    text,
    /// Also both quotes, and line feed, carriage return and tab as character references, so that
    /// multi-line values survive a write and a read (a reader normalises literal white space in
    /// attribute values).
    attribute,
};

/// Appends `text` to `out` with the characters of `escaping` replaced by their references.
void appendEscaped(std::string& out, std::string_view text, Escaping escaping);

class Element;

/// The element children of a node in document order, optionally only those with one name.
/// Comments, text and processing instructions are skipped.
class ElementRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Element;

        iterator() = default;
        iterator(pugi::xml_node node, std::string_view name);
        Element operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.node_ == b.node_; }

    private:
        void skip();
        pugi::xml_node node_;
        std::string_view name_;
    };

    ElementRange(pugi::xml_node parent, std::string_view name) : parent_(parent), name_(name) {}
    iterator begin() const { return iterator(parent_.first_child(), name_); }
    iterator end() const { return iterator(); }
    bool empty() const { return begin() == end(); }

private:
    pugi::xml_node parent_;
    std::string_view name_; ///< empty: every element
};

/// A handle on one element of a document; cheap to copy, owns nothing, valid while its document
/// lives. An element that was looked up and not found is "absent": it has no name, no attributes,
/// no children and no parent, so that a reader takes the defaults of everything below it.
class Element {
public:
    Element() = default;
    explicit Element(pugi::xml_node node) : node_(node) {}

    /// False for an absent element.
    bool found() const { return static_cast<bool>(node_); }
    explicit operator bool() const { return found(); }
    std::string_view name() const { return node_.name(); }

    /// The containing element; absent for the root element and for an absent element.
    Element parent() const;
    /// The first child element with this name; absent when there is none.
    Element child(std::string_view name) const;
    /// All child elements, in document order.
    ElementRange children() const { return ElementRange(node_, {}); }
    /// The child elements with this name, in document order. The name must outlive the range.
    ElementRange children(std::string_view name) const { return ElementRange(node_, name); }

    /// An attribute's text, or nothing when absent; the view lives as long as the document and
    /// the attribute are unchanged.
    std::optional<std::string_view> attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const { return attribute(name).has_value(); }
    /// The attributes in document order (pugixml's own range: `.name()` and `.value()` per item).
    auto attributes() const { return node_.attributes(); }

    /// Appends a new empty child element and returns it. Must not be called on an absent element.
    Element append(std::string_view name) const;
    /// Sets an attribute, replacing its text when present; a new one goes last.
    const Element& set(std::string_view name, std::string_view value) const;
    /// Appends an attribute the element does not have yet, without looking for one of that name.
    const Element& add(std::string_view name, std::string_view value) const;
    void remove(std::string_view name) const;
    void rename(std::string_view name) const;

    pugi::xml_node node() const { return node_; }
    friend bool operator==(const Element& a, const Element& b) { return a.node_ == b.node_; }

private:
    pugi::xml_node node_;
};

/// One XML document. Owns all its elements; move-only.
class Document {
public:
    /// A new empty document whose declaration says version 1.0, encoding "utf-8", standalone "no".
    Document();
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    /// Parses bytes (any encoding pugixml detects); text made only of white space is dropped.
    /// Throws ParseError, also for input without a root element.
    static Document parse(std::string_view bytes);

    /// The root element; absent when there is none.
    Element root() const;
    /// The root element when it has this name; absent otherwise.
    Element child(std::string_view name) const;
    /// Adds the root element. Must be called once, on a document built with the default constructor.
    Element appendRoot(std::string_view name);

    const pugi::xml_document& pugi() const { return document_; }

private:
    struct ParsedTag {};
    explicit Document(ParsedTag) {}
    pugi::xml_document document_;
};

} // namespace xml
