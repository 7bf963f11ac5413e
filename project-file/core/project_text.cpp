// Lays out project-file entries: indentation by tabs, one-line and multi-line forms, key order.
#include "project-file/core/project_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace loomfile {

namespace {

using Entry = PlistDictionary::Entry;

// "isa" without a comment sorts before every other key; the rest by code-point order, which for
// UTF-8 is the order of unsigned bytes that string_view comparison uses.
bool isLeadingIsa(const CommentedString& key) {
    return key.string.size() == 3 && key.string == "isa" && !key.comment;
}

// Keys of equal text (differing comments) keep their insertion order; the entries are contiguous,
// so their addresses give that order.
struct KeyLess {
    bool operator()(const Entry* a, const Entry* b) const {
        const int order = std::string_view(a->first.string).compare(b->first.string);
        return order != 0 ? order < 0 : a < b;
    }
};

void appendDecimal(std::string& out, std::uint64_t number) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

} // namespace

void EntryText::scalar(std::string_view text, const std::optional<std::string>& comment) {
    appendValidString(out_, text);
    if (comment) {
        out_.append(" /* ", 4);
        out_.append(*comment);
        out_.append(" */", 3);
    }
}

void EntryText::open(char bracket) {
    out_.push_back(bracket);
    if (multiline_)
        out_.push_back('\n');
    ++indent_;
}

void EntryText::close(char bracket) {
    --indent_;
    if (multiline_)
        tabs();
    out_.push_back(bracket);
}

void EntryText::beginArray() {
    open('(');
}

void EntryText::endArray() {
    close(')');
}

void EntryText::beginDictionary() {
    open('{');
}

void EntryText::endDictionary() {
    close('}');
}

void EntryText::value(const PlistValue& value) {
    switch (value.kind()) {
    case PlistValue::Kind::string:
        scalar(value.asString()->string, value.asString()->comment);
        return;
    case PlistValue::Kind::array:
        array(*value.asArray());
        return;
    case PlistValue::Kind::dictionary:
        dictionary(*value.asDictionary());
        return;
    }
}

void EntryText::array(const PlistValue::Array& elements) {
    beginArray();
    for (const PlistValue& element : elements) {
        beginElement();
        value(element);
        endElement();
    }
    endArray();
}

void EntryText::dictionary(const PlistDictionary& entries) {
    beginDictionary();
    // Sorting pointers keeps the entries in place; small dictionaries (nearly all) sort on the
    // stack without allocating.
    constexpr std::size_t kInline = 48;
    const std::size_t count = entries.size();
    const Entry* inlineOrder[kInline];
    std::vector<const Entry*> heapOrder;
    const Entry** order = inlineOrder;
    if (count > kInline) {
        heapOrder.resize(count);
        order = heapOrder.data();
    }
    // Keys are unique, so at most one entry is the leading "isa"; it goes first and the rest
    // are sorted behind it.
    std::size_t front = 0, back = count;
    for (const Entry& e : entries) {
        if (isLeadingIsa(e.first)) {
            order[front++] = &e;
        } else {
            order[--back] = &e;
        }
    }
    std::sort(order + front, order + count, KeyLess());
    for (std::size_t k = 0; k < count; ++k) {
        const PlistValue& item = order[k]->second;
        entry(order[k]->first.string, order[k]->first.comment, multiline_, [&] { value(item); });
    }
    endDictionary();
}

void appendScalar(std::string& out, const CommentedString& value) {
    appendValidString(out, value.string);
    if (value.comment) {
        out.append(" /* ", 4);
        out.append(*value.comment);
        out.append(" */", 3);
    }
}

void appendHeader(std::string& out, std::uint64_t archiveVersion, std::uint64_t objectVersion) {
    out.append("// !$*UTF8*$!\n{\n\tarchiveVersion = ");
    appendDecimal(out, archiveVersion);
    out.append(";\n\tclasses = {\n\t};\n\tobjectVersion = ");
    appendDecimal(out, objectVersion);
    out.append(";\n\tobjects = {\n");
}

void appendSectionBegin(std::string& out, std::string_view isa) {
    out.append("\n/* Begin ");
    out.append(isa);
    out.append(" section */\n");
}

void appendSectionEnd(std::string& out, std::string_view isa) {
    out.append("/* End ");
    out.append(isa);
    out.append(" section */\n");
}

void appendObjectEntry(std::string& out, const CommentedString& key, const PlistValue& value,
                       bool multiline) {
    EntryText text(out);
    text.entry(key.string, key.comment, multiline, [&] { text.value(value); });
}

void appendFooter(std::string& out, std::string_view rootIdentifier) {
    out.append("\t};\n\trootObject = ");
    appendValidString(out, rootIdentifier);
    out.append(" /* Project object */;\n}\n");
}

} // namespace loomfile
