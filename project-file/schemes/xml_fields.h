// Attribute tables for XML element classes: one row per attribute drives reading, equality and writing.
//
// How to use it. Give the element class one constexpr table, in the order the attributes are read
// (the first missing required attribute is the one reported):
//
//     static constexpr xmlfields::Attribute<Item> kItemAttributes[] = {
//         xmlfields::field<&Item::key>("key", xmlfields::required()),
//         xmlfields::field<&Item::enabled>("isEnabled", xmlfields::defaulted("NO")),
//         xmlfields::field<&Item::parallel>("parallelizable", xmlfields::onlyWhen("NO", "YES")),
//         xmlfields::field<&Item::note>("note", xmlfields::optional()),
//     };
//
// and call xmlfields::read(kItemAttributes, item, element, onMissing) in its reader (onMissing is
// called with the name of an absent required attribute and must throw the document's own error),
// xmlfields::write(kItemAttributes, item, element) in its writer and xmlfields::equal(kItemAttributes,
// a, b) in its ==. Members may be texts, Bools, enumerations with an EnumTexts specialisation, or
// optionals of these; a rule the helpers cannot say gets a row made with `custom` and hand-written
// functions. `rewritten` tells what a row makes of a text read from a file (for naming the
// differences a write makes on purpose). Children stay hand-written, their orders and containers
// differ too much; `appendElement`, `readList` and `appendList` below take the repetitive part.
#pragma once

#include "platform/xml/document.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace loomfile::xmlfields {

/// How a Bool stands in an attribute.
struct BoolWords {
    std::string_view trueText = "YES"; ///< written for true
    std::string_view falseText = "NO"; ///< written for false
    std::string_view alsoTrue = {};    ///< a second text that reads as true (empty: none)
    bool trueUnlessFalseText = false;  ///< read false only for exactly falseText, true for any other text

    constexpr bool read(std::string_view text) const {
        if (trueUnlessFalseText)
            return text != falseText;
        return text == trueText || (!alsoTrue.empty() && text == alsoTrue);
    }
};

/// What an absent attribute gives.
enum class Absent {
    required, ///< the read fails with the document's missing-property error
    fallback, ///< the rule's fallback text is read in its place
    unset,    ///< an optional member stays unset
};

/// When a member's text is written.
enum class Written {
    always, ///< whenever the member has a value (an unset optional writes nothing)
    only,   ///< only when the text equals the rule's `when` (a Bool written only when true, say)
    except, ///< only when the text differs from the rule's `when` (a value equal to its default is left out)
};

struct Rule {
    Absent absent = Absent::unset;
    std::string_view fallback = {};
    Written written = Written::always;
    std::string_view when = {};
    BoolWords words = {};
    bool compared = true; ///< takes part in equality

    constexpr Rule withWords(BoolWords w) const {
        Rule r = *this;
        r.words = w;
        return r;
    }
    constexpr Rule notCompared() const {
        Rule r = *this;
        r.compared = false;
        return r;
    }
};

/// Absent: the read fails. Always written.
constexpr Rule required() {
    return Rule{Absent::required};
}
/// Absent: reads as `text`. Always written.
constexpr Rule defaulted(std::string_view text) {
    return Rule{Absent::fallback, text};
}
/// Absent: unset. Written when set.
constexpr Rule optional() {
    return Rule{Absent::unset};
}
/// Absent: reads as `text`. Written only when the member's text is `writtenText`.
constexpr Rule onlyWhen(std::string_view text, std::string_view writtenText) {
    return Rule{Absent::fallback, text, Written::only, writtenText};
}
/// Absent: reads as `text`. Written only when the member's text differs from it.
constexpr Rule unlessDefault(std::string_view text) {
    return Rule{Absent::fallback, text, Written::except, text};
}
/// Absent: unset. Written only when the member's text is `writtenText`.
constexpr Rule optionalOnlyWhen(std::string_view writtenText) {
    return Rule{Absent::unset, {}, Written::only, writtenText};
}

/// The raw texts of an enumeration, indexed by the enumerators' values (0, 1, 2, ...):
/// `template <> struct EnumTexts<E> { static constexpr std::string_view texts[] = {...}; };`
template <class E> struct EnumTexts;

/// Text conversions of one member type. `parse` gives nothing for a text that is not a value.
template <class T, class = void> struct Codec;

template <> struct Codec<std::string> {
    static std::optional<std::string> parse(std::string_view text, const Rule&) { return std::string(text); }
    static std::string_view format(const std::string& value, const Rule&) { return value; }
};

template <> struct Codec<bool> {
    static std::optional<bool> parse(std::string_view text, const Rule& rule) {
        return rule.words.read(text);
    }
    static std::string_view format(bool value, const Rule& rule) {
        return value ? rule.words.trueText : rule.words.falseText;
    }
};

template <class E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::optional<E> parse(std::string_view text, const Rule&) {
        std::size_t index = 0;
        for (std::string_view raw : EnumTexts<E>::texts) {
            if (raw == text)
                return static_cast<E>(index);
            ++index;
        }
        return std::nullopt;
    }
    static std::string_view format(E value, const Rule&) {
        return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
    }
};

/// One row of a table.
template <class Owner> struct Attribute {
    std::string_view name;
    Rule rule;
    /// Takes a present attribute's text (or the fallback of an absent one) into the owner.
    void (*read)(Owner&, std::string_view text, const Rule&);
    /// The text to write; nothing for an unset member.
    std::optional<std::string_view> (*text)(const Owner&, const Rule&);
    bool (*equal)(const Owner&, const Owner&);
};

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using Value = T; };

template <class M> struct MemberTraits;
template <class C, class T> struct MemberTraits<T C::*> {
    using Owner = C;
    using Type = T;
};

template <auto Member>
void readMember(typename MemberTraits<decltype(Member)>::Owner& owner, std::string_view text,
                const Rule& rule) {
    using T = typename MemberTraits<decltype(Member)>::Type;
    if constexpr (IsOptional<T>::value) {
        // An optional enumeration stays unset for a text that is none of its raw texts.
        owner.*Member = Codec<typename IsOptional<T>::Value>::parse(text, rule);
    } else {
        // A plain enumeration takes the table's default for such a text.
        std::optional<T> value = Codec<T>::parse(text, rule);
        if (!value)
            value = Codec<T>::parse(rule.fallback, rule);
        if (value)
            owner.*Member = std::move(*value);
    }
}

template <auto Member>
std::optional<std::string_view> memberText(const typename MemberTraits<decltype(Member)>::Owner& owner,
                                           const Rule& rule) {
    using T = typename MemberTraits<decltype(Member)>::Type;
    const T& value = owner.*Member;
    if constexpr (IsOptional<T>::value) {
        if (!value)
            return std::nullopt;
        return Codec<typename IsOptional<T>::Value>::format(*value, rule);
    } else {
        return Codec<T>::format(value, rule);
    }
}

template <auto Member>
bool equalMember(const typename MemberTraits<decltype(Member)>::Owner& a,
                 const typename MemberTraits<decltype(Member)>::Owner& b) {
    return a.*Member == b.*Member;
}

} // namespace detail

/// The row of a member: `field<&Class::member>("attributeName", rule)`.
template <auto Member> constexpr auto field(std::string_view name, Rule rule) {
    using Owner = typename detail::MemberTraits<decltype(Member)>::Owner;
    return Attribute<Owner>{name, rule, &detail::readMember<Member>, &detail::memberText<Member>,
                            &detail::equalMember<Member>};
}

/// A row with hand-written conversions, for a rule the helpers cannot say.
template <class Owner>
constexpr Attribute<Owner> custom(std::string_view name, Rule rule,
                                  void (*readText)(Owner&, std::string_view, const Rule&),
                                  std::optional<std::string_view> (*text)(const Owner&, const Rule&),
                                  bool (*equalMembers)(const Owner&, const Owner&)) {
    return Attribute<Owner>{name, rule, readText, text, equalMembers};
}

/// Reads every row from the element's attributes, in table order. `onMissing(name)` must throw.
template <class Table, class OnMissing, class Owner>
void read(const Table& table, Owner& owner, const xml::Element& element, OnMissing&& onMissing) {
    // The element's attributes are taken once with their lengths, so that finding each row's
    // attribute compares sizes first instead of measuring every candidate name again.
    struct Present {
        std::string_view name, value;
    };
    constexpr std::size_t kMostAttributes = 48;
    Present present[kMostAttributes];
    std::size_t count = 0;
    bool tooMany = false;
    for (const pugi::xml_attribute attribute : element.attributes()) {
        if (count == kMostAttributes) {
            tooMany = true;
            break;
        }
        present[count++] = {attribute.name(), attribute.value()};
    }
    const auto find = [&](std::string_view name) -> std::optional<std::string_view> {
        if (tooMany)
            return element.attribute(name);
        for (std::size_t i = 0; i < count; ++i) {
            if (present[i].name == name)
                return present[i].value;
        }
        return std::nullopt;
    };

    for (const Attribute<Owner>& row : table) {
        if (const std::optional<std::string_view> text = find(row.name)) {
            row.read(owner, *text, row.rule);
            continue;
        }
        switch (row.rule.absent) {
        case Absent::required:
            onMissing(row.name);
            break;
        case Absent::fallback:
            row.read(owner, row.rule.fallback, row.rule);
            break;
        case Absent::unset:
            break;
        }
    }
}

/// Whether a row's member is written, and with which text.
template <class Owner>
std::optional<std::string_view> writtenText(const Attribute<Owner>& row, const Owner& owner) {
    const std::optional<std::string_view> text = row.text(owner, row.rule);
    if (!text)
        return std::nullopt;
    switch (row.rule.written) {
    case Written::always:
        return text;
    case Written::only:
        return *text == row.rule.when ? text : std::nullopt;
    case Written::except:
        return *text != row.rule.when ? text : std::nullopt;
    }
    return std::nullopt;
}

/// Adds the attributes the rows write to an element that has none of them yet.
template <class Table, class Owner>
void write(const Table& table, const Owner& owner, const xml::Element& element) {
    for (const Attribute<Owner>& row : table) {
        if (const std::optional<std::string_view> text = writtenText(row, owner))
            element.add(row.name, *text);
    }
}

/// Equal when every compared row's member is equal.
template <class Table, class Owner> bool equal(const Table& table, const Owner& a, const Owner& b) {
    for (const Attribute<Owner>& row : table) {
        if (row.rule.compared && !row.equal(a, b))
            return false;
    }
    return true;
}

/// What a row makes of an attribute read from a file: the text it writes back after reading
/// `text` (nothing for an absent attribute), or nothing when it writes none. An absent required
/// attribute gives nothing (the read would fail). The owner type must be default-constructible.
template <class Owner>
std::optional<std::string> rewritten(const Attribute<Owner>& row, std::optional<std::string_view> text) {
    Owner owner{};
    if (text) {
        row.read(owner, *text, row.rule);
    } else if (row.rule.absent == Absent::required) {
        return std::nullopt;
    } else if (row.rule.absent == Absent::fallback) {
        row.read(owner, row.rule.fallback, row.rule);
    }
    const std::optional<std::string_view> written = writtenText(row, owner);
    return written ? std::optional<std::string>(*written) : std::nullopt;
}

/// Appends an element named `name` that carries the table's attributes of `owner`.
template <class Table, class Owner>
xml::Element appendElement(const xml::Element& parent, std::string_view name, const Table& table,
                           const Owner& owner) {
    const xml::Element element = parent.append(name);
    write(table, owner, element);
    return element;
}

/// The children of `container` named `item` (every child when `item` is empty), in file order,
/// each read as a T; the first that fails ends the read.
template <class T> std::vector<T> readList(const xml::Element& container, std::string_view item) {
    std::vector<T> items;
    for (const xml::Element element : container.children(item))
        items.emplace_back(element);
    return items;
}

/// Whether a list's container is written when the list is empty.
enum class EmptyList { leftOut, written };

/// Appends `container` holding the element of every item, in order, and returns it (absent when
/// an empty list is left out).
template <class T>
xml::Element appendList(const std::vector<T>& items, std::string_view container, const xml::Element& parent,
                        EmptyList empty = EmptyList::leftOut) {
    if (items.empty() && empty == EmptyList::leftOut)
        return xml::Element();
    const xml::Element list = parent.append(container);
    for (const T& item : items)
        item.makeElement(list);
    return list;
}

} // namespace loomfile::xmlfields
