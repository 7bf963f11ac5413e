// A keyed decoder over property-list values, with the three decoding errors and their coding path.
#pragma once

#include "platform/plist/value.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coding {

/// One step of a coding path: a dictionary key, or an array index (then `intValue` is set and
/// `stringValue` is "Index N").
struct CodingKey {
    std::string stringValue;
    std::optional<int> intValue;
    static CodingKey index(int i);
    friend bool operator==(const CodingKey&, const CodingKey&) = default;
};
using CodingPath = std::vector<CodingKey>;

/// The decoder's errors. `what()` gives "<kind> at <path>: <debugDescription>", for example
/// `keyNotFound at objects.ABC: No value associated with key "isa".`
class DecodingError : public std::exception {
public:
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted };

    static DecodingError keyNotFound(CodingPath path, std::string_view key);
    /// `expected` names a type as the messages spell it ("String", "Dictionary", "Bool", ...).
    static DecodingError typeMismatch(CodingPath path, std::string_view expected, const plist::Value& found);
    /// The same for a value known by its kind.
    static DecodingError typeMismatch(CodingPath path, std::string_view expected, plist::Value::Type found);
    /// For values of other formats: `found` names what was there ("a number", "null", ...).
    static DecodingError typeMismatch(CodingPath path, std::string_view expected, std::string_view found);
    static DecodingError dataCorrupted(CodingPath path, std::string debugDescription);

    Kind kind() const { return kind_; }
    const CodingPath& codingPath() const { return path_; }
    const std::string& debugDescription() const { return debugDescription_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    DecodingError(Kind kind, CodingPath path, std::string debugDescription);
    Kind kind_;
    CodingPath path_;
    std::string debugDescription_;
    std::string message_;
};

std::string describe(const CodingPath& path); ///< "a.b.Index 2.c"

class UnkeyedDecoder;

/// Reads the entries of one dictionary. Holds a view of the dictionary: it must outlive the decoder.
/// Scalars are strict: a string is only a string, a number only a number (an integral real reads
/// as an integer, an integer reads as a real), a boolean only a boolean.
class KeyedDecoder {
public:
    explicit KeyedDecoder(const plist::Dictionary& dictionary, CodingPath path = {});

    const plist::Dictionary& dictionary() const { return *dictionary_; }
    const CodingPath& codingPath() const { return path_; }
    bool contains(std::string_view key) const { return dictionary_->contains(key); }

    /// The raw value; throws keyNotFound.
    const plist::Value& value(std::string_view key) const;
    const plist::Value* valueIfPresent(std::string_view key) const { return dictionary_->find(key); }

    std::string decodeString(std::string_view key) const;
    std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    std::optional<bool> decodeBoolIfPresent(std::string_view key) const;
    std::int64_t decodeInt64(std::string_view key) const;
    std::optional<std::int64_t> decodeInt64IfPresent(std::string_view key) const;
    std::uint64_t decodeUInt64(std::string_view key) const;
    std::optional<std::uint64_t> decodeUInt64IfPresent(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    std::optional<double> decodeDoubleIfPresent(std::string_view key) const;
    std::vector<std::string> decodeStringArray(std::string_view key) const;
    std::optional<std::vector<std::string>> decodeStringArrayIfPresent(std::string_view key) const;

    /// Nested containers; throw keyNotFound or typeMismatch.
    KeyedDecoder nestedContainer(std::string_view key) const;
    UnkeyedDecoder nestedUnkeyedContainer(std::string_view key) const;

    /// The coding path of a key below this container.
    CodingPath pathFor(std::string_view key) const;
    [[noreturn]] void throwKeyNotFound(std::string_view key) const;
    [[noreturn]] void throwTypeMismatch(std::string_view key, std::string_view expected) const;
    [[noreturn]] void throwDataCorrupted(std::string_view key, std::string debugDescription) const;

private:
    const plist::Dictionary* dictionary_;
    CodingPath path_;
};

/// Reads the elements of one array in order.
class UnkeyedDecoder {
public:
    explicit UnkeyedDecoder(const plist::Array& array, CodingPath path = {});
    bool isAtEnd() const { return index_ >= array_->size(); }
    std::size_t count() const { return array_->size(); }
    std::size_t currentIndex() const { return index_; }
    /// The current element without advancing; throws dataCorrupted ("Unkeyed container is at end.") at the
    /// end.
    const plist::Value& peek() const;
    /// Each decode advances only when it succeeds.
    std::string decodeString();
    bool decodeBool();
    double decodeDouble();
    KeyedDecoder nestedContainer();
    UnkeyedDecoder nestedUnkeyedContainer();
    CodingPath currentPath() const;

private:
    const plist::Array* array_;
    CodingPath path_;
    std::size_t index_ = 0;
};

} // namespace coding
