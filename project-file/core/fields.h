// Field tables: one constexpr list per object class of its keys, the members they fill and the rules
// that read, compare and write them. Decoding, equality and the project-file entry all follow it.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/decoding.h"
#include "project-file/core/object.h"
#include "project-file/core/object_class.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/project_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace loomfile {

/// What a missing key gives.
enum class Read : std::uint8_t {
    required,  ///< the decoder's key-not-found error
    optional,  ///< an absent member (an empty optional, a null reference)
    defaulted, ///< the field's default: an empty text, list or dictionary, or the table's fallback
};

/// When a key is written.
enum class Write : std::uint8_t {
    always,
    whenPresent,    ///< an optional that holds a value, a reference that is set
    whenNotDefault, ///< a number or flag that differs from the fallback
    whenNotEmpty,   ///< a list or dictionary that holds something
    /// Only the identifiers whose objects resolve (their comment answers); the key only when one
    /// does. For keys whose comment names the object and which Xcode drops when it is gone.
    whenResolved,
    never, ///< read from a file, never written back
};

/// How a member takes part in equality.
enum class Compare : std::uint8_t { yes, no, absentAsEmpty };

/// The comment written behind an identifier that `owner` names; none writes it bare.
using ReferenceComment = std::optional<std::string> (*)(const PBXObject& owner,
                                                        const PBXObjectReference& reference);

/// A key read into a member and written from it by the rules above.
template <class C, class M> struct KeyedField {
    std::string_view key;
    M C::*member;
    Read read = Read::optional;
    Write write = Write::whenPresent;
    std::uint64_t fallback = 0; ///< the default of a number or flag
    ReferenceComment comment = nullptr;
    Compare compare = Compare::yes;

    constexpr KeyedField written(Write when) const {
        KeyedField f = *this;
        f.write = when;
        return f;
    }
    constexpr KeyedField comparing(Compare how) const {
        KeyedField f = *this;
        f.compare = how;
        return f;
    }
};

/// A key whose rule is special: the class's own functions read and write it (they say why; either
/// may be null when another key's functions do its part); `member` is what equality compares.
template <class C, class M> struct CustomField {
    std::string_view key;
    M C::*member;
    void (*read)(C& object, const ObjectDecoder& decoder);
    void (*write)(const C& object, PlistDictionary& dictionary);
};

/// A member without a key that equality compares (a link kept in memory only).
template <class C, class M> struct ComparedMember { M C::*member; };

namespace rule {

template <class C, class M>
constexpr KeyedField<C, M> required(std::string_view key, M C::*member, ReferenceComment comment = nullptr) {
    return {key, member, Read::required, Write::always, 0, comment};
}
template <class C, class M>
constexpr KeyedField<C, M> optional(std::string_view key, M C::*member, ReferenceComment comment = nullptr) {
    return {key, member, Read::optional, Write::whenPresent, 0, comment};
}
/// A missing key gives an empty value; always written.
template <class C, class M>
constexpr KeyedField<C, M> defaulted(std::string_view key, M C::*member, ReferenceComment comment = nullptr) {
    return {key, member, Read::defaulted, Write::always, 0, comment};
}
/// A missing key gives `fallback` (a number, or 0 and 1 for a flag); always written.
template <class C, class M>
constexpr KeyedField<C, M> defaulted(std::string_view key, M C::*member, std::uint64_t fallback) {
    return {key, member, Read::defaulted, Write::always, fallback, nullptr};
}
template <class C, class M>
constexpr CustomField<C, M> custom(std::string_view key, M C::*member, void (*read)(C&, const ObjectDecoder&),
                                   void (*write)(const C&, PlistDictionary&)) {
    return {key, member, read, write};
}
template <class C, class M> constexpr ComparedMember<C, M> compared(M C::*member) {
    return {member};
}

/// The comment that is the isa of a fixed class.
template <ObjectKind K> std::optional<std::string> isaOf(const PBXObject&, const PBXObjectReference&) {
    return std::string(isaName(K));
}

} // namespace rule

/// A class's table: its base class's table followed by its own fields, in reading order.
template <class BaseTable, class... Fields>
constexpr auto fieldTable(const BaseTable& base, Fields... fields) {
    return std::tuple_cat(base, std::tuple<Fields...>(fields...));
}

template <class T> struct NoTable : std::false_type {};
template <class T> constexpr std::tuple<> missingTable() {
    static_assert(NoTable<T>::value, "every object class specialises fieldsOf, a class without keys of its "
                                     "own with its base's table");
    return {};
}

/// The table of class T: each class specialises it, a base class in its header and a leaf class in
/// its header too, right below the class.
template <class T> inline constexpr auto fieldsOf = missingTable<T>();
template <> inline constexpr std::tuple<> fieldsOf<PBXObject>{};

namespace fieldcodec {

/// A value spelled as a text in a file (an anchor, say): made from the text, written as its
/// `description()`.
template <class V>
concept TextValue = requires(const V& value, std::string_view text) {
    V(text);
    { value.description() } -> std::convertible_to<std::string_view>;
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// Reading one value that is present, by the member's type.
inline void read(std::string& out, const ObjectDecoder& d, std::string_view key, Read rule, std::uint64_t) {
    out = rule == Read::required ? d.decodeString(key) : d.decodeStringIfPresent(key).value_or(std::string());
}
inline void read(bool& out, const ObjectDecoder& d, std::string_view key, Read, std::uint64_t fallback) {
    out = d.decodeFlagIfPresent(key).value_or(fallback != 0);
}
inline void read(std::uint64_t& out, const ObjectDecoder& d, std::string_view key, Read,
                 std::uint64_t fallback) {
    out = d.decodeIntIfPresent(key).value_or(fallback);
}
inline void read(std::vector<std::string>& out, const ObjectDecoder& d, std::string_view key, Read,
                 std::uint64_t) {
    out = d.decodeStringArrayIfPresent(key).value_or(std::vector<std::string>());
}
inline void read(plist::Dictionary& out, const ObjectDecoder& d, std::string_view key, Read rule,
                 std::uint64_t) {
    out = rule == Read::required ? d.decodeDictionary(key)
                                 : d.decodeDictionaryIfPresent(key).value_or(plist::Dictionary());
}
inline void read(ReferencePtr& out, const ObjectDecoder& d, std::string_view key, Read rule, std::uint64_t) {
    out = rule == Read::required ? d.decodeReference(key) : d.decodeReferenceIfPresent(key);
}
inline void read(std::vector<ReferencePtr>& out, const ObjectDecoder& d, std::string_view key, Read rule,
                 std::uint64_t) {
    out = rule == Read::required ? d.decodeReferences(key)
                                 : d.decodeReferencesIfPresent(key).value_or(std::vector<ReferencePtr>());
}

// The optional form of each: absent when the key is missing.
inline std::optional<std::string> readIfPresent(std::string*, const ObjectDecoder& d, std::string_view key) {
    return d.decodeStringIfPresent(key);
}
inline std::optional<bool> readIfPresent(bool*, const ObjectDecoder& d, std::string_view key) {
    return d.decodeFlagIfPresent(key);
}
inline std::optional<std::uint64_t> readIfPresent(std::uint64_t*, const ObjectDecoder& d,
                                                  std::string_view key) {
    return d.decodeIntIfPresent(key);
}
inline std::optional<std::vector<std::string>> readIfPresent(std::vector<std::string>*,
                                                             const ObjectDecoder& d, std::string_view key) {
    return d.decodeStringArrayIfPresent(key);
}
inline std::optional<plist::Dictionary> readIfPresent(plist::Dictionary*, const ObjectDecoder& d,
                                                      std::string_view key) {
    return d.decodeDictionaryIfPresent(key);
}
inline std::optional<std::vector<ReferencePtr>> readIfPresent(std::vector<ReferencePtr>*,
                                                              const ObjectDecoder& d, std::string_view key) {
    return d.decodeReferencesIfPresent(key);
}

template <TextValue V> std::optional<V> readIfPresent(V*, const ObjectDecoder& d, std::string_view key) {
    std::optional<std::string> text = d.decodeStringIfPresent(key);
    if (!text)
        return std::nullopt;
    return V(*text);
}

template <class M>
void readMember(M& out, const ObjectDecoder& d, std::string_view key, Read rule, std::uint64_t fallback) {
    if constexpr (IsOptional<M>::value) {
        using V = typename M::value_type;
        out = readIfPresent(static_cast<V*>(nullptr), d, key);
        if constexpr (std::is_default_constructible_v<V>) {
            if (!out && rule == Read::defaulted)
                out.emplace();
        }
    } else {
        read(out, d, key, rule, fallback);
    }
}

// Writing one value, by its type.
inline PlistValue write(const std::string& value) {
    return PlistValue(value);
}
inline PlistValue write(bool value) {
    return PlistValue(value ? "1" : "0");
}
inline PlistValue write(std::uint64_t value) {
    return PlistValue(std::to_string(value));
}
inline PlistValue write(const std::vector<std::string>& value) {
    return plistValue(value);
}
inline PlistValue write(const plist::Dictionary& value) {
    return plistValue(value);
}

template <TextValue V> PlistValue write(const V& value) {
    return PlistValue(value.description());
}

inline bool isEmpty(const std::vector<std::string>& v) {
    return v.empty();
}
inline bool isEmpty(const std::vector<ReferencePtr>& v) {
    return v.empty();
}
inline bool isEmpty(const plist::Dictionary& v) {
    return v.empty();
}

/// The identifiers of a list of references with their comments; null entries are skipped, and
/// with `resolvedOnly` so are those whose comment does not answer.
PlistValue::Array referenceArray(const PBXObject& owner, const std::vector<ReferencePtr>& references,
                                 ReferenceComment comment, bool resolvedOnly);

template <class C, class M>
void writeKeyed(const PBXObject& owner, const M& value, const KeyedField<C, M>& f, PlistDictionary& out) {
    if constexpr (std::is_same_v<M, ReferencePtr>) {
        if (!value)
            return;
        std::optional<std::string> comment = f.comment ? f.comment(owner, *value) : std::nullopt;
        if (f.write == Write::whenResolved && !comment)
            return;
        out.appendUnchecked(f.key, PlistValue(CommentedString(value->value(), std::move(comment))));
    } else if constexpr (std::is_same_v<M, std::vector<ReferencePtr>> ||
                         std::is_same_v<M, std::optional<std::vector<ReferencePtr>>>) {
        const std::vector<ReferencePtr>* list;
        if constexpr (IsOptional<M>::value) {
            if (!value)
                return;
            list = &*value;
        } else {
            list = &value;
        }
        if (f.write == Write::whenNotEmpty && list->empty())
            return;
        PlistValue::Array elements = referenceArray(owner, *list, f.comment, f.write == Write::whenResolved);
        if (f.write == Write::whenResolved && elements.empty())
            return;
        out.appendUnchecked(f.key, PlistValue(std::move(elements)));
    } else if constexpr (IsOptional<M>::value) {
        if (value)
            out.appendUnchecked(f.key, write(*value));
    } else {
        if constexpr (std::is_same_v<M, bool>) {
            if (f.write == Write::whenNotDefault && value == (f.fallback != 0))
                return;
        } else if constexpr (std::is_same_v<M, std::uint64_t>) {
            if (f.write == Write::whenNotDefault && value == f.fallback)
                return;
        } else if constexpr (!std::is_same_v<M, std::string>) {
            if (f.write == Write::whenNotEmpty && isEmpty(value))
                return;
        }
        out.appendUnchecked(f.key, write(value));
    }
}

template <class M> bool equalMembers(const M& a, const M& b, Compare how) {
    if (how == Compare::no)
        return true;
    if constexpr (IsOptional<M>::value) {
        if constexpr (std::is_default_constructible_v<typename M::value_type>) {
            if (how == Compare::absentAsEmpty) {
                static const typename M::value_type empty{};
                return fieldEqual(a ? *a : empty, b ? *b : empty);
            }
        }
    }
    return fieldEqual(a, b);
}

} // namespace fieldcodec

// ---- The three uses of a table ----

namespace fieldcodec {
template <class F> struct Shape { static constexpr bool keyed = false, custom = false; };
template <class C, class M> struct Shape<KeyedField<C, M>> {
    static constexpr bool keyed = true, custom = false;
};
template <class C, class M> struct Shape<CustomField<C, M>> {
    static constexpr bool keyed = false, custom = true;
};
} // namespace fieldcodec

/// Reads every key of the table into `object`, in table order. Throws the decoder's errors.
template <class T, class Table> void readFields(T& object, const ObjectDecoder& decoder, const Table& table) {
    std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& f1) {
                using Shape = fieldcodec::Shape<std::decay_t<decltype(f1)>>;
                if constexpr (Shape::custom) {
                    if (f1.read)
                        f1.read(object, decoder);
                } else if constexpr (Shape::keyed)
                    fieldcodec::readMember(object.*(f1.member), decoder, f1.key, f1.read, f1.fallback);
            };
            (one(f), ...);
        },
        table);
}

/// Equality of two objects of class T by the table: every compared member, in table order.
template <class T, class Table> bool fieldsEqual(const T& a, const T& b, const Table& table) {
    return std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& f1) {
                if constexpr (fieldcodec::Shape<std::decay_t<decltype(f1)>>::keyed)
                    return fieldcodec::equalMembers(a.*(f1.member), b.*(f1.member), f1.compare);
                else
                    return fieldEqual(a.*(f1.member), b.*(f1.member));
            };
            return (one(f) && ...);
        },
        table);
}

/// Appends the keys of the table that the object writes (not "isa") to `dictionary`.
template <class T, class Table>
void appendFields(const T& object, PlistDictionary& dictionary, const Table& table) {
    std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& f1) {
                using Shape = fieldcodec::Shape<std::decay_t<decltype(f1)>>;
                if constexpr (Shape::custom) {
                    if (f1.write)
                        f1.write(object, dictionary);
                } else if constexpr (Shape::keyed) {
                    if (f1.write != Write::never)
                        fieldcodec::writeKeyed(object, object.*(f1.member), f1, dictionary);
                }
            };
            (one(f), ...);
        },
        table);
}

/// The entry of an object by its class's table: "isa" from its kind, the table's keys, and the key
/// commented with `comment`.
template <class T>
PlistEntry tableEntry(const T& object, const std::string& reference, std::optional<std::string> comment) {
    PlistDictionary dictionary;
    dictionary.reserve(1 + std::tuple_size_v<std::decay_t<decltype(fieldsOf<T>)>>);
    dictionary.appendUnchecked("isa", PlistValue(object.isaName()));
    appendFields(object, dictionary, fieldsOf<T>);
    return {CommentedString(reference, std::move(comment)), PlistValue(std::move(dictionary))};
}

namespace fieldcodec {

// ---- Writing an entry straight to text ----

/// One key of an entry written straight to text: a table field written from its member (`field`),
/// or a value made beforehand in the entry's dictionary of made values (`made`). `rank` orders the
/// keys: twice the number of the table's keys that sort before it, one more when it is one of them.
struct WrittenKey {
    std::uint16_t rank;
    std::uint16_t field;
    std::int16_t made; ///< position among the made values, or -1
};

template <class F> constexpr std::string_view keyOf(const F& f) {
    if constexpr (Shape<F>::keyed)
        return f.key;
    else
        return {};
}

/// The keys of a table's keyed fields in code-point order, and the rank of each field's key among them.
template <std::size_t N> struct KeyRanks {
    std::array<std::string_view, N> sorted{};
    std::size_t keyed = 0;
    std::array<std::uint16_t, N> rank{};

    /// The rank of any key.
    constexpr std::uint16_t of(std::string_view key) const {
        std::size_t before = 0;
        bool listed = false;
        for (std::size_t i = 0; i < keyed; ++i) {
            before += sorted[i] < key;
            listed = listed || sorted[i] == key;
        }
        return static_cast<std::uint16_t>(2 * before + (listed ? 1 : 0));
    }
};

/// The key ranks of class T's table, worked out once when compiling.
template <class T>
inline constexpr auto kKeyRanks = [] {
    constexpr std::size_t kFields = std::tuple_size_v<std::decay_t<decltype(fieldsOf<T>)>>;
    KeyRanks<kFields> r;
    std::array<std::string_view, kFields> keys{};
    std::array<bool, kFields> isKeyed{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((isKeyed[I] = Shape<std::decay_t<decltype(std::get<I>(fieldsOf<T>))>>::keyed,
          keys[I] = keyOf(std::get<I>(fieldsOf<T>))),
         ...);
    }(std::make_index_sequence<kFields>());
    for (std::size_t i = 0; i < kFields; ++i)
        if (isKeyed[i])
            r.sorted[r.keyed++] = keys[i];
    std::sort(r.sorted.begin(), r.sorted.begin() + static_cast<std::ptrdiff_t>(r.keyed));
    for (std::size_t i = 0; i < kFields; ++i)
        r.rank[i] = r.of(keys[i]);
    return r;
}();

inline void emit(EntryText& text, const std::string& value) {
    text.scalar(value);
}
inline void emit(EntryText& text, bool value) {
    text.scalar(value ? "1" : "0");
}
inline void emit(EntryText& text, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.scalar(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}
inline void emit(EntryText& text, const std::vector<std::string>& values) {
    text.beginArray();
    for (const std::string& value : values) {
        text.beginElement();
        text.scalar(value);
        text.endElement();
    }
    text.endArray();
}
template <TextValue V> void emit(EntryText& text, const V& value) {
    text.scalar(value.description());
}

/// Whether a keyed member goes straight to text: the kinds whose text needs nothing made first.
template <class M> constexpr bool kDirect = !std::is_same_v<M, plist::Dictionary>;
template <class M> constexpr bool kDirect<std::optional<M>> = kDirect<M>;

/// How a keyed member is written: 0 not at all, 1 straight from the member, 2 as a value made by
/// `writeKeyed`.
template <class C, class M>
int writing(const PBXObject& owner, const M& value, const KeyedField<C, M>& f, PlistDictionary& made) {
    if (f.write == Write::never)
        return 0;
    if constexpr (std::is_same_v<M, ReferencePtr>) {
        if (!value)
            return 0;
    } else if constexpr (std::is_same_v<M, std::vector<ReferencePtr>> ||
                         std::is_same_v<M, std::optional<std::vector<ReferencePtr>>>) {
        const std::vector<ReferencePtr>* list;
        if constexpr (IsOptional<M>::value) {
            if (!value)
                return 0;
            list = &*value;
        } else {
            list = &value;
        }
        if (f.write == Write::whenNotEmpty && list->empty())
            return 0;
    } else if constexpr (IsOptional<M>::value) {
        if (!value)
            return 0;
    } else if constexpr (std::is_same_v<M, bool>) {
        if (f.write == Write::whenNotDefault && value == (f.fallback != 0))
            return 0;
    } else if constexpr (std::is_same_v<M, std::uint64_t>) {
        if (f.write == Write::whenNotDefault && value == f.fallback)
            return 0;
    } else if constexpr (!std::is_same_v<M, std::string>) {
        if (f.write == Write::whenNotEmpty && isEmpty(value))
            return 0;
    }
    if (f.write == Write::whenResolved || !kDirect<M>) {
        const std::size_t before = made.size();
        writeKeyed(owner, value, f, made);
        return made.size() > before ? 2 : 0;
    }
    return 1;
}

/// Writes a keyed member that `writing` sent straight to text.
template <class C, class M>
void emitKeyed(EntryText& text, const PBXObject& owner, const M& value, const KeyedField<C, M>& f) {
    if constexpr (std::is_same_v<M, ReferencePtr>) {
        text.scalar(value->value(), f.comment ? f.comment(owner, *value) : std::nullopt);
    } else if constexpr (std::is_same_v<M, std::vector<ReferencePtr>> ||
                         std::is_same_v<M, std::optional<std::vector<ReferencePtr>>>) {
        const std::vector<ReferencePtr>* list;
        if constexpr (IsOptional<M>::value)
            list = &*value;
        else
            list = &value;
        text.beginArray();
        for (const ReferencePtr& reference : *list) {
            if (!reference)
                continue;
            text.beginElement();
            text.scalar(reference->value(), f.comment ? f.comment(owner, *reference) : std::nullopt);
            text.endElement();
        }
        text.endArray();
    } else if constexpr (IsOptional<M>::value) {
        if constexpr (kDirect<M>)
            emit(text, *value);
    } else if constexpr (kDirect<M>) {
        emit(text, value);
    }
}

} // namespace fieldcodec

/// Writes the entry of an object by its class's table straight to `out`: the text that
/// `appendObjectEntry` gives for `tableEntry`, without making the entry's values first. Throws
/// what the class's special rules throw; then `out` may hold part of the entry.
template <class T>
void writeTableEntry(const T& object, const std::string& reference, const std::optional<std::string>& comment,
                     bool multiline, std::string& out) {
    constexpr std::size_t kFields = std::tuple_size_v<std::decay_t<decltype(fieldsOf<T>)>>;
    // The keys in table order first: their order among equal keys is the one the text keeps.
    PlistDictionary made;
    constexpr std::size_t kCapacity = kFields + 16;
    fieldcodec::WrittenKey keys[kCapacity];
    std::size_t count = 0;
    bool overflow = false;
    auto add = [&](fieldcodec::WrittenKey key) {
        if (count == kCapacity)
            overflow = true;
        else
            keys[count++] = key;
    };
    constexpr const auto& ranks = fieldcodec::kKeyRanks<T>;
    auto plan = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        constexpr const auto& f = std::get<I>(fieldsOf<T>);
        using Shape = fieldcodec::Shape<std::decay_t<decltype(f)>>;
        if constexpr (Shape::custom) {
            // Either function of a special key may be absent; a parameter keeps the test at run time.
            auto custom = [&](const auto& field) {
                if (!field.write)
                    return;
                const std::size_t before = made.size();
                field.write(object, made);
                for (std::size_t m = before; m < made.size(); ++m)
                    add({ranks.of((made.begin() + static_cast<std::ptrdiff_t>(m))->first.string), 0,
                         static_cast<std::int16_t>(m)});
            };
            custom(f);
        } else if constexpr (Shape::keyed) {
            const std::size_t before = made.size();
            switch (fieldcodec::writing(object, object.*(f.member), f, made)) {
            case 1:
                add({ranks.rank[I], static_cast<std::uint16_t>(I), -1});
                break;
            case 2:
                add({ranks.rank[I], 0, static_cast<std::int16_t>(before)});
                break;
            default:
                break;
            }
        }
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (plan(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<kFields>());
    if (overflow) {
        // A special rule that wrote more keys than this writer keeps room for: the general way.
        appendObjectEntry(out, CommentedString(reference, comment), tableEntry(object, reference, comment).value,
                          multiline);
        return;
    }
    // A stable insertion sort by rank: a dozen keys that mostly come in order, and no buffer to
    // allocate. Equal ranks are equal keys, which keep the table's order.
    for (std::size_t k = 1; k < count; ++k) {
        const fieldcodec::WrittenKey key = keys[k];
        std::size_t at = k;
        for (; at > 0 && key.rank < keys[at - 1].rank; --at)
            keys[at] = keys[at - 1];
        keys[at] = key;
    }

    EntryText text(out);
    text.entry(reference, comment, multiline, [&] {
        text.beginDictionary();
        text.entry("isa", std::nullopt, text.multiline(), [&] { text.scalar(object.isaName()); });
        for (std::size_t k = 0; k < count; ++k) {
            const fieldcodec::WrittenKey& key = keys[k];
            if (key.made >= 0) {
                const auto& entry = *(made.begin() + key.made);
                text.entry(entry.first.string, entry.first.comment, text.multiline(),
                           [&] { text.value(entry.second); });
                continue;
            }
            text.entry(ranks.sorted[key.rank / 2], std::nullopt, text.multiline(), [&] {
                [&]<std::size_t... I>(std::index_sequence<I...>) {
                    auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
                        constexpr const auto& f = std::get<J>(fieldsOf<T>);
                        if constexpr (fieldcodec::Shape<std::decay_t<decltype(f)>>::keyed)
                            if (key.field == J)
                                fieldcodec::emitKeyed(text, object, object.*(f.member), f);
                    };
                    (one(std::integral_constant<std::size_t, I>{}), ...);
                }(std::make_index_sequence<kFields>());
            });
        }
        text.endDictionary();
    });
}

namespace fieldcodec {

/// The views of the table's text and reference members, for layers below the class.
template <class T, std::size_t... I> std::vector<FieldView> viewsOf(std::index_sequence<I...>) {
    std::vector<FieldView> views;
    auto one = [&views](auto index) {
        constexpr const auto& f = std::get<decltype(index)::value>(fieldsOf<T>);
        if constexpr (Shape<std::decay_t<decltype(f)>>::keyed) {
            using M = std::decay_t<decltype(std::declval<const T&>().*(f.member))>;
            if constexpr (std::is_same_v<M, std::string>) {
                views.push_back({f.key,
                                 [](const PBXObject& o) -> const std::string* {
                                     constexpr const auto& g = std::get<decltype(index)::value>(fieldsOf<T>);
                                     return &(static_cast<const T&>(o).*(g.member));
                                 },
                                 nullptr});
            } else if constexpr (std::is_same_v<M, ReferencePtr>) {
                views.push_back({f.key, nullptr, [](const PBXObject& o) -> const ReferencePtr* {
                                     constexpr const auto& g = std::get<decltype(index)::value>(fieldsOf<T>);
                                     return &(static_cast<const T&>(o).*(g.member));
                                 }});
            }
        }
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
    return views;
}

} // namespace fieldcodec

/// Registers concrete class T with the core: its decoder, and the equality, entry and field views
/// of its table. `KeyComment` names an object of the class where its entry is listed. Called once,
/// from the class's own source file, at start-up.
template <class T, std::optional<std::string> (*KeyComment)(const T&)> bool registerObjectClass() {
    static_assert(T::kKinds.first == T::kKinds.last || isaName(T::kKinds.first) == T::isa,
                  "only a concrete class registers, under its own kind");
    static const std::vector<FieldView> views = fieldcodec::viewsOf<T>(
        std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(fieldsOf<T>)>>>());
    ObjectClass description;
    description.decode = [](ObjectDecoder& decoder) -> ObjectPtr { return decoder.makeObject<T>(); };
    description.equal = [](const PBXObject& self, const PBXObject& other) {
        const T* o = dynCast<T>(&other);
        return o && fieldsEqual(static_cast<const T&>(self), *o, fieldsOf<T>);
    };
    description.entry = [](const PBXObject& self, const std::string& reference) {
        const T& object = static_cast<const T&>(self);
        return tableEntry(object, reference, KeyComment(object));
    };
    description.write = [](const PBXObject& self, const std::string& reference,
                           const std::optional<std::string>* keyComment, bool multiline, std::string& out) {
        const T& object = static_cast<const T&>(self);
        if (keyComment)
            writeTableEntry(object, reference, *keyComment, multiline, out);
        else
            writeTableEntry(object, reference, KeyComment(object), multiline, out);
    };
    description.fields = views;
    registerObjectClass(T::kKinds.first, description);
    return true;
}

} // namespace loomfile
