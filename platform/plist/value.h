// Property-list values: string, integer, real, boolean, date, data, array and dictionary, kept apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plist {

class Value;

/// Seconds since 2001-01-01 00:00:00 UTC, the reference date of property lists.
struct Date {
    double secondsSinceReferenceDate = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;

/// An integer as property lists hold it: signed 64-bit, or an unsigned value above INT64_MAX
/// (binary lists can carry those).
struct Integer {
    std::int64_t value = 0;
    bool isUnsigned = false; ///< true only when the value is above INT64_MAX; read it as uint64_t then
    std::uint64_t unsignedValue() const { return static_cast<std::uint64_t>(value); }
    friend bool operator==(const Integer&, const Integer&) = default;
};

/// A dictionary with text keys that keeps the order in which keys were first met.
/// Keys are unique: setting an existing key replaces its value in place.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    // Defined below Value: the entries' type is complete only there.
    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();

    /// The value under a key, or null.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    /// Sets a key; an existing key keeps its place and takes the new value.
    void set(std::string key, Value value);
    /// Removes a key; false when it was absent.
    bool erase(std::string_view key);
    void reserve(std::size_t n);

    /// Appends without looking for an existing key; a reader calls `removeDuplicateKeys()` after a
    /// series of these, so that a later duplicate wins.
    void appendUnchecked(std::string key, Value value);
    /// Takes a list of entries as it is, without looking for repeated keys (as `appendUnchecked`).
    static Dictionary fromEntriesUnchecked(std::vector<Entry> entries);
    /// Folds repeated keys into the first place each key had, keeping the last value given for it.
    void removeDuplicateKeys();
    /// True when some key appears twice (only after `appendUnchecked`).
    bool hasDuplicateKeys() const;

    /// Equal when both hold the same keys with equal values, whatever the order.
    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    std::vector<Entry> entries_;
};

class Value {
public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the kinds are named as the types they stand for
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
#pragma GCC diagnostic pop

    Value() : storage_(std::string()) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(plist::Integer i) : storage_(i) {}
    Value(std::int64_t i) : storage_(plist::Integer{i, false}) {}
    Value(int i) : storage_(plist::Integer{i, false}) {}
    Value(double d) : storage_(d) {}
    Value(bool b) : storage_(b) {}
    Value(plist::Date d) : storage_(d) {}
    Value(plist::Data d) : storage_(std::move(d)) {}
    Value(plist::Array a) : storage_(std::move(a)) {}
    Value(plist::Dictionary d) : storage_(std::move(d)) {}

    Type type() const {
        return static_cast<Type>(storage_.index());
    }
    bool isString() const {
        return type() == Type::String;
    }
    bool isInteger() const {
        return type() == Type::Integer;
    }
    bool isReal() const {
        return type() == Type::Real;
    }
    bool isBoolean() const {
        return type() == Type::Boolean;
    }
    bool isDate() const {
        return type() == Type::Date;
    }
    bool isData() const {
        return type() == Type::Data;
    }
    bool isArray() const {
        return type() == Type::Array;
    }
    bool isDictionary() const {
        return type() == Type::Dictionary;
    }

    /// Typed access; null when the value is of another type.
    const std::string* asString() const {
        return std::get_if<std::string>(&storage_);
    }
    const plist::Integer* asInteger() const {
        return std::get_if<plist::Integer>(&storage_);
    }
    const double* asReal() const {
        return std::get_if<double>(&storage_);
    }
    const bool* asBoolean() const {
        return std::get_if<bool>(&storage_);
    }
    const plist::Date* asDate() const {
        return std::get_if<plist::Date>(&storage_);
    }
    const plist::Data* asData() const {
        return std::get_if<plist::Data>(&storage_);
    }
    const plist::Array* asArray() const {
        return std::get_if<plist::Array>(&storage_);
    }
    const plist::Dictionary* asDictionary() const {
        return std::get_if<plist::Dictionary>(&storage_);
    }
    std::string* asString() {
        return std::get_if<std::string>(&storage_);
    }
    plist::Array* asArray() {
        return std::get_if<plist::Array>(&storage_);
    }
    plist::Dictionary* asDictionary() {
        return std::get_if<plist::Dictionary>(&storage_);
    }

    friend bool operator==(const Value& a, const Value& b) {
        return a.storage_ == b.storage_;
    }

private:
    // The order of the alternatives follows Type.
    std::variant<std::string, plist::Integer, double, bool, plist::Date, plist::Data, plist::Array,
                 plist::Dictionary>
        storage_;
};

inline std::size_t Dictionary::size() const {
    return entries_.size();
}
inline bool Dictionary::empty() const {
    return entries_.empty();
}
inline Dictionary::const_iterator Dictionary::begin() const {
    return entries_.begin();
}
inline Dictionary::const_iterator Dictionary::end() const {
    return entries_.end();
}
inline Dictionary::iterator Dictionary::begin() {
    return entries_.begin();
}
inline Dictionary::iterator Dictionary::end() {
    return entries_.end();
}
inline void Dictionary::reserve(std::size_t n) {
    entries_.reserve(n);
}
inline Dictionary Dictionary::fromEntriesUnchecked(std::vector<Entry> entries) {
    Dictionary d;
    d.entries_ = std::move(entries);
    return d;
}
inline void Dictionary::appendUnchecked(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

/// A short name of a type for messages ("string", "dictionary", ...).
std::string_view typeName(Value::Type type);

} // namespace plist
