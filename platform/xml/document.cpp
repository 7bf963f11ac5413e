// The XML document model over pugixml: lookups by name without copies, building and parse errors.
#include "platform/xml/document.h"

#include <cstring>
#include <string>

namespace xml {

namespace {

// Compares through a string_view, so no std::string is built for each lookup; a null node has an
// empty name, which matches only an empty name.
bool hasName(const pugi::xml_node& node, std::string_view name) {
    return std::string_view(node.name()) == name;
}

// Separates elements from the comments, text, declarations and processing instructions that share
// the same child list.
bool isElement(const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
}

// Line and column (1-based, in bytes) of a byte offset.
std::pair<std::size_t, std::size_t> position(std::string_view bytes, std::size_t offset) {
    if (offset > bytes.size())
        offset = bytes.size();
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

// An empty view means the character is kept as it is. The first three replacements apply in both
// modes, and text mode stops after them.
std::string_view replacementOf(char c, Escaping escaping) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        break;
    }
    if (escaping == Escaping::text)
        return {};
    switch (c) {
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\n':
        return "&#10;";
    case '\t':
        return "&#9;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

} // namespace

// runStart marks the first byte not yet copied, so each unescaped run is appended in one call.
// "a<b" appends "a", then "&lt;", then "b" after the loop.
void appendEscaped(std::string& out, std::string_view text, Escaping escaping) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view replacement = replacementOf(text[i], escaping);
        if (replacement.empty())
            continue;
        out.append(text.data() + runStart, i - runStart);
        out.append(replacement);
        runStart = i + 1;
    }
    // Copies the tail after the last replaced character, or the whole text when nothing was
    // replaced; an empty text appends nothing.
    out.append(text.data() + runStart, text.size() - runStart);
}

ParseError::ParseError(std::string message, std::size_t line, std::size_t column, std::size_t offset)
    : std::runtime_error(std::move(message)), line_(line), column_(column), offset_(offset) {}

// Moves at once to the first match, so a node with no matching child gives a null node, equal to
// end().
ElementRange::iterator::iterator(pugi::xml_node node, std::string_view name) : node_(node), name_(name) {
    skip();
}

Element ElementRange::iterator::operator*() const {
    return Element(node_);
}

// Steps past the current element first; otherwise skip would accept the same node again.
ElementRange::iterator& ElementRange::iterator::operator++() {
    node_ = node_.next_sibling();
    skip();
    return *this;
}

void ElementRange::iterator::skip() {
    // Stops on a null node, which equals the default-constructed end iterator; an empty name_
    // accepts every element.
    while (node_ && !(isElement(node_) && (name_.empty() || hasName(node_, name_))))
        node_ = node_.next_sibling();
}

// The root's parent is the document node, which is not an element, so the root reports an absent
// parent.
Element Element::parent() const {
    const pugi::xml_node up = node_.parent();
    return isElement(up) ? Element(up) : Element();
}

// Scans in document order and returns the first match; on an absent element first_child is null
// and the loop never runs.
Element Element::child(std::string_view name) const {
    for (pugi::xml_node node = node_.first_child(); node; node = node.next_sibling()) {
        if (isElement(node) && hasName(node, name))
            return Element(node);
    }
    return Element();
}

// Compares names as views without building a key string; with duplicate names the first attribute
// wins. The returned view points into pugixml's own storage.
std::optional<std::string_view> Element::attribute(std::string_view name) const {
    for (pugi::xml_attribute attribute = node_.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (std::string_view(attribute.name()) == name)
            return std::string_view(attribute.value());
    }
    return std::nullopt;
}

Element Element::append(std::string_view name) const {
    // The methods are const but pugixml's mutators are not; the copied handle refers to the same
    // node.
    pugi::xml_node node = node_;
    // pugixml takes a NUL-terminated name, hence the temporary string.
    return Element(node.append_child(std::string(name).c_str()));
}

// Looks the name up first, so a repeated set changes the text in place and the attribute keeps its
// position.
const Element& Element::set(std::string_view name, std::string_view value) const {
    const std::string key(name);
    pugi::xml_node node = node_;
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute)
        attribute = node.append_attribute(key.c_str());
    // Passing the length lets a view that is not NUL-terminated be stored as it is.
    attribute.set_value(value.data(), value.size());
    return *this;
}

// There is no lookup, so an existing name gets a second attribute; attribute() then reads the
// first one.
const Element& Element::add(std::string_view name, std::string_view value) const {
    pugi::xml_node node = node_;
    node.append_attribute(std::string(name).c_str()).set_value(value.data(), value.size());
    return *this;
}

void Element::remove(std::string_view name) const {
    pugi::xml_node node = node_;
    node.remove_attribute(std::string(name).c_str());
}

void Element::rename(std::string_view name) const {
    pugi::xml_node node = node_;
    node.set_name(std::string(name).c_str());
}

// The declaration becomes the first child, so appendRoot places the root after it.
Document::Document() {
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    declaration.append_attribute("standalone") = "no";
}

Document Document::parse(std::string_view bytes) {
    // The tag constructor adds no declaration; parse_declaration keeps the input's own declaration
    // instead.
    Document document{ParsedTag{}};
    const pugi::xml_parse_result result = document.document_.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration);
    // Empty input, a lone declaration and plain text all fail here as "No document element found".
    if (!result) {
        const std::size_t offset = static_cast<std::size_t>(result.offset);
        const auto [line, column] = position(bytes, offset);
        throw ParseError(std::string("The XML document is not well formed: ") + result.description() +
                             " at line " + std::to_string(line) + ", column " + std::to_string(column),
                         line, column, offset);
    }
    return document;
}

// document_element is null when there is no element child, and that becomes an absent Element.
Element Document::root() const {
    return Element(document_.document_element());
}

// Only the root's own name is checked, never an element below it.
Element Document::child(std::string_view name) const {
    const Element element = root();
    return element.found() && element.name() == name ? element : Element();
}

Element Document::appendRoot(std::string_view name) {
    return Element(document_.append_child(std::string(name).c_str()));
}

} // namespace xml
