// Values of managed-object attributes and predicate constants, and object identifiers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace persistence {

class EntityDescription;

/// A point in time as the store keeps it: nanoseconds since the Unix epoch, kept exactly.
using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

/// The identity of one record, valid in every context of one container. A record inserted and not
/// yet saved has a temporary identifier (a negative key) that becomes permanent at its save.
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(const EntityDescription* entity, std::int64_t key) : entity_(entity), key_(key) {}

    /// The record's own entity (a sub-entity where the record is one).
    const EntityDescription* entity() const { return entity_; }
    std::int64_t key() const { return key_; }
    bool isTemporary() const { return key_ < 0; }
    explicit operator bool() const { return entity_ != nullptr; }

    /// Equal when both name the same record: the same key in the same hierarchy of entities.
    friend bool operator==(const ObjectID& a, const ObjectID& b);
    std::size_t hash() const;

private:
    const EntityDescription* entity_ = nullptr;
    std::int64_t key_ = 0;
};

/// An attribute value or predicate constant: none, a flag, an integer, a real, a text, a date, a
/// record's identifier, or a list (what a to-many key path or a computed list gives).
struct Value {
    using List = std::vector<Value>;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, ObjectID, List> data;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : data(v) {}
    Value(int v) : data(std::int64_t{v}) {}
    Value(std::int64_t v) : data(v) {}
    Value(double v) : data(v) {}
    Value(std::string v) : data(std::move(v)) {}
    Value(std::string_view v) : data(std::string(v)) {}
    Value(const char* v) : data(std::string(v)) {}
    Value(Date v) : data(v) {}
    Value(ObjectID v) : data(v) {}
    Value(List v) : data(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    bool isList() const { return std::holds_alternative<List>(data); }
    bool isNumber() const { return data.index() >= 1 && data.index() <= 3; }
    const std::string* text() const { return std::get_if<std::string>(&data); }
    const Date* date() const { return std::get_if<Date>(&data); }
    const ObjectID* objectID() const { return std::get_if<ObjectID>(&data); }
    const List* list() const { return std::get_if<List>(&data); }
    /// A flag, integer or real as a double (0 for anything else).
    double number() const;

    /// Exact equality: same kind and value, except that flags, integers and reals compare as numbers.
    friend bool operator==(const Value& a, const Value& b);
    /// Hash consistent with ==.
    std::size_t hash() const;
};

/// Orders two values for sorting: none first, then numbers, texts (by bytes), dates and identifiers,
/// each among themselves. Returns <0, 0 or >0.
int compareForSort(const Value& a, const Value& b);

} // namespace persistence
