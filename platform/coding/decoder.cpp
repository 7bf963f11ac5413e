// The keyed and unkeyed decoders over property-list values and their three errors.
#include "platform/coding/decoder.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace coding {

namespace {

// Gives the word that opens every what() message, for example "keyNotFound" in "keyNotFound at
// nested: ...". The trailing return covers a Kind value outside the three listed cases, where the
// switch would otherwise fall off the end.
std::string_view kindName(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
        return "keyNotFound";
    case DecodingError::Kind::typeMismatch:
        return "typeMismatch";
    case DecodingError::Kind::dataCorrupted:
        return "dataCorrupted";
    }
    return "decodingError";
}

// How the messages name the kind of value that was found.
std::string_view foundName(plist::Value::Type type) {
    // Integer and Real both map to "a number", so messages do not say which numeric form the list
    // held. For example, decodeString on the integer 42 reports "found a number".
    switch (type) {
    case plist::Value::Type::String:
        return "a string";
    case plist::Value::Type::Integer:
    case plist::Value::Type::Real:
        return "a number";
    case plist::Value::Type::Boolean:
        return "a boolean";
    case plist::Value::Type::Date:
        return "a date";
    case plist::Value::Type::Data:
        return "data";
    case plist::Value::Type::Array:
        return "an array";
    case plist::Value::Type::Dictionary:
        return "a dictionary";
    }
    return "a value";
}

// These are the `expected` spellings in both message forms: "Expected to decode Int64 but found a
// string instead." and "Parsed number <-3> does not fit in UInt64."
constexpr std::string_view kStringType = "String";
constexpr std::string_view kBoolType = "Bool";
constexpr std::string_view kInt64Type = "Int64";
constexpr std::string_view kUInt64Type = "UInt64";
constexpr std::string_view kDoubleType = "Double";
constexpr std::string_view kArrayType = "Array<Any>";
constexpr std::string_view kDictionaryType = "Dictionary<String, Any>";

// Assumes v is an Integer or a Real, because the real branch dereferences asReal() unchecked. Its
// only caller is doesNotFit, which runs after a numeric match. Unsigned integers print through
// unsignedValue(), so the test's Integer{-1, true} prints as 18446744073709551615. Reals use
// %.17g, which keeps enough digits to tell doubles apart and prints 0.5 as "0.5".
std::string numberText(const plist::Value& v) {
    if (const plist::Integer* i = v.asInteger())
        return i->isUnsigned ? std::to_string(i->unsignedValue()) : std::to_string(i->value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", *v.asReal());
    return buffer;
}

// The value did hold a number, just one outside the target range or not integral. So this is
// reported as dataCorrupted rather than typeMismatch.
DecodingError doesNotFit(const CodingPath& path, const plist::Value& v, std::string_view type) {
    return DecodingError::dataCorrupted(path, "Parsed number <" + numberText(v) + "> does not fit in " +
                                                  std::string(type) + ".");
}

// The readers shared by both containers. `path` makes the value's own coding path; it is called
// only to report an error, so that a read that succeeds builds no path.
template <typename MakePath> std::string toString(const plist::Value& v, MakePath&& path) {
    if (const std::string* s = v.asString())
        return *s;
    throw DecodingError::typeMismatch(path(), kStringType, v);
}

template <typename MakePath> bool toBool(const plist::Value& v, MakePath&& path) {
    if (const bool* b = v.asBoolean())
        return *b;
    throw DecodingError::typeMismatch(path(), kBoolType, v);
}

// An Integer flagged isUnsigned is rejected whatever its magnitude. The sample's "big" therefore
// fails with "Parsed number <18446744073709551615> does not fit in Int64."
template <typename MakePath> std::int64_t toInt64(const plist::Value& v, MakePath&& path) {
    if (const plist::Integer* i = v.asInteger()) {
        if (i->isUnsigned)
            throw doesNotFit(path(), v, kInt64Type);
        return i->value;
    }
    if (const double* d = v.asReal()) {
        // 2^63 itself is out of range; -2^63 is in it.
        if (std::trunc(*d) != *d || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0)
            throw doesNotFit(path(), v, kInt64Type);
        // The cast is exact here because the checks above leave only integral values in [-2^63,
        // 2^63). NaN fails the trunc comparison, and infinities fail the bounds, so neither
        // reaches the cast.
        return static_cast<std::int64_t>(*d);
    }
    throw DecodingError::typeMismatch(path(), kInt64Type, v);
}

template <typename MakePath> std::uint64_t toUInt64(const plist::Value& v, MakePath&& path) {
    if (const plist::Integer* i = v.asInteger()) {
        // Only a signed negative is refused. Signed non-negative and unsigned integers both come
        // out through unsignedValue(); for example "neg" (-3) throws and "i" (42) returns 42.
        if (!i->isUnsigned && i->value < 0)
            throw doesNotFit(path(), v, kUInt64Type);
        return i->unsignedValue();
    }
    if (const double* d = v.asReal()) {
        // 2^64 is excluded, so the largest accepted real is the double just below it, which still
        // fits. -0.0 passes both tests and returns 0, and NaN fails the trunc comparison.
        if (std::trunc(*d) != *d || *d < 0 || *d >= 18446744073709551616.0)
            throw doesNotFit(path(), v, kUInt64Type);
        return static_cast<std::uint64_t>(*d);
    }
    throw DecodingError::typeMismatch(path(), kUInt64Type, v);
}

// Reals are tried first and returned unchanged. Integers are converted, which rounds magnitudes
// above 2^53 to the nearest representable double; for example, 42 reads as 42.0.
template <typename MakePath> double toDouble(const plist::Value& v, MakePath&& path) {
    if (const double* d = v.asReal())
        return *d;
    if (const plist::Integer* i = v.asInteger())
        return i->isUnsigned ? static_cast<double>(i->unsignedValue()) : static_cast<double>(i->value);
    throw DecodingError::typeMismatch(path(), kDoubleType, v);
}

// The returned reference points into v, so it stays valid only as long as the plist value does.
template <typename MakePath> const plist::Dictionary& toDictionary(const plist::Value& v, MakePath&& path) {
    if (const plist::Dictionary* d = v.asDictionary())
        return *d;
    throw DecodingError::typeMismatch(path(), kDictionaryType, v);
}

template <typename MakePath> const plist::Array& toArray(const plist::Value& v, MakePath&& path) {
    if (const plist::Array* a = v.asArray())
        return *a;
    throw DecodingError::typeMismatch(path(), kArrayType, v);
}

} // namespace

// Builds the array step, for example index(3) gives {"Index 3", 3}. describe joins these stepwise,
// so element errors read "mixed.Index 1".
CodingKey CodingKey::index(int i) {
    return CodingKey{"Index " + std::to_string(i), i};
}

// An empty path prints "<root>". Otherwise each key's stringValue is joined with '.', giving forms
// such as "nested.children.Index 0".
std::string describe(const CodingPath& path) {
    if (path.empty())
        return "<root>";
    std::string out;
    for (const CodingKey& key : path) {
        if (!out.empty())
            out += '.';
        out += key.stringValue;
    }
    return out;
}

DecodingError::DecodingError(Kind kind, CodingPath path, std::string debugDescription)
    : kind_(kind), path_(std::move(path)), debugDescription_(std::move(debugDescription)) {
    // The full text is built once here, so the noexcept what() only returns c_str() and never
    // allocates. Format: "<kind> at <path>: <debugDescription>".
    message_ = std::string(kindName(kind_)) + " at " + describe(path_) + ": " + debugDescription_;
}

// Callers pass the container's own path; the missing key appears only in the message. That gives
// "keyNotFound at nested: No value associated with key \"name\"." rather than a path ending in
// "name".
DecodingError DecodingError::keyNotFound(CodingPath path, std::string_view key) {
    return DecodingError(Kind::keyNotFound, std::move(path),
                         "No value associated with key \"" + std::string(key) + "\".");
}

DecodingError DecodingError::typeMismatch(CodingPath path, std::string_view expected,
                                          const plist::Value& found) {
    // The found value is named by its type through foundName, so a date reads "a date" and a Data
    // value reads "data".
    return typeMismatch(std::move(path), expected, foundName(found.type()));
}

DecodingError DecodingError::typeMismatch(CodingPath path, std::string_view expected,
                                          plist::Value::Type found) {
    return typeMismatch(std::move(path), expected, foundName(found));
}

// The other two overloads end here. Only the found phrase differs between them, and the sentence
// shape stays fixed.
DecodingError DecodingError::typeMismatch(CodingPath path, std::string_view expected,
                                          std::string_view found) {
    return DecodingError(Kind::typeMismatch, std::move(path),
                         "Expected to decode " + std::string(expected) + " but found " + std::string(found) +
                             " instead.");
}

DecodingError DecodingError::dataCorrupted(CodingPath path, std::string debugDescription) {
    return DecodingError(Kind::dataCorrupted, std::move(path), std::move(debugDescription));
}

// ---- KeyedDecoder

KeyedDecoder::KeyedDecoder(const plist::Dictionary& dictionary, CodingPath path)
    : dictionary_(&dictionary), path_(std::move(path)) {}

// Builds a new path on each call: a copy of the container's path with the key appended, with
// intValue left empty. reserve makes the copy and the append one allocation.
CodingPath KeyedDecoder::pathFor(std::string_view key) const {
    CodingPath p;
    p.reserve(path_.size() + 1);
    p.insert(p.end(), path_.begin(), path_.end());
    p.push_back(CodingKey{std::string(key), std::nullopt});
    return p;
}

// Like keyNotFound elsewhere, this reports the container path, not pathFor(key).
void KeyedDecoder::throwKeyNotFound(std::string_view key) const {
    throw DecodingError::keyNotFound(path_, key);
}

void KeyedDecoder::throwTypeMismatch(std::string_view key, std::string_view expected) const {
    // A key that is absent is reported as keyNotFound rather than as a mismatch. Only a present
    // value gets the key-qualified mismatch path.
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        throwKeyNotFound(key);
    throw DecodingError::typeMismatch(pathFor(key), expected, *v);
}

void KeyedDecoder::throwDataCorrupted(std::string_view key, std::string debugDescription) const {
    throw DecodingError::dataCorrupted(pathFor(key), std::move(debugDescription));
}

// Falling off the end after throwKeyNotFound is fine, because it is [[noreturn]] and never
// returns.
const plist::Value& KeyedDecoder::value(std::string_view key) const {
    if (const plist::Value* v = dictionary_->find(key))
        return *v;
    throwKeyNotFound(key);
}

std::string KeyedDecoder::decodeString(std::string_view key) const {
    return toString(value(key), [&] { return pathFor(key); });
}

std::optional<std::string> KeyedDecoder::decodeStringIfPresent(std::string_view key) const {
    // Only an absent key yields nullopt. A present value of the wrong kind still throws, as in
    // decodeBoolIfPresent("s") giving typeMismatch at s.
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    return toString(*v, [&] { return pathFor(key); });
}

bool KeyedDecoder::decodeBool(std::string_view key) const {
    return toBool(value(key), [&] { return pathFor(key); });
}

std::optional<bool> KeyedDecoder::decodeBoolIfPresent(std::string_view key) const {
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    return toBool(*v, [&] { return pathFor(key); });
}

std::int64_t KeyedDecoder::decodeInt64(std::string_view key) const {
    return toInt64(value(key), [&] { return pathFor(key); });
}

std::optional<std::int64_t> KeyedDecoder::decodeInt64IfPresent(std::string_view key) const {
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    return toInt64(*v, [&] { return pathFor(key); });
}

std::uint64_t KeyedDecoder::decodeUInt64(std::string_view key) const {
    return toUInt64(value(key), [&] { return pathFor(key); });
}

std::optional<std::uint64_t> KeyedDecoder::decodeUInt64IfPresent(std::string_view key) const {
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    return toUInt64(*v, [&] { return pathFor(key); });
}

double KeyedDecoder::decodeDouble(std::string_view key) const {
    return toDouble(value(key), [&] { return pathFor(key); });
}

std::optional<double> KeyedDecoder::decodeDoubleIfPresent(std::string_view key) const {
    const plist::Value* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    return toDouble(*v, [&] { return pathFor(key); });
}

// Every element must be a string, and the first one that is not aborts the whole read. In "mixed"
// = {"a", 7}, element 1 throws typeMismatch at "mixed.Index 1".
std::vector<std::string> KeyedDecoder::decodeStringArray(std::string_view key) const {
    const plist::Array& array = toArray(value(key), [&] { return pathFor(key); });
    std::vector<std::string> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        // The element path, key plus Index i, is built inside the lambda, so a string that decodes
        // builds no path.
        out.push_back(toString(array[i], [&] {
            CodingPath path = pathFor(key);
            path.push_back(CodingKey::index(static_cast<int>(i)));
            return path;
        }));
    }
    return out;
}

std::optional<std::vector<std::string>> KeyedDecoder::decodeStringArrayIfPresent(std::string_view key) const {
    // Checks presence, then decodeStringArray looks the key up again. A present non-array value
    // still throws typeMismatch rather than returning nullopt.
    if (!dictionary_->contains(key))
        return std::nullopt;
    return decodeStringArray(key);
}

// The error path and the nested decoder's path are both pathFor(key). The nested decoder keeps a
// pointer into this dictionary's value, so it must not outlive it.
KeyedDecoder KeyedDecoder::nestedContainer(std::string_view key) const {
    const plist::Dictionary& d = toDictionary(value(key), [&] { return pathFor(key); });
    return KeyedDecoder(d, pathFor(key));
}

UnkeyedDecoder KeyedDecoder::nestedUnkeyedContainer(std::string_view key) const {
    const plist::Array& a = toArray(value(key), [&] { return pathFor(key); });
    return UnkeyedDecoder(a, pathFor(key));
}

// ---- UnkeyedDecoder

UnkeyedDecoder::UnkeyedDecoder(const plist::Array& array, CodingPath path)
    : array_(&array), path_(std::move(path)) {}

// Names the element at index_, the next one to read. At the end it names one past the last; a
// 2-element array reports "Index 2".
CodingPath UnkeyedDecoder::currentPath() const {
    CodingPath p = path_;
    p.push_back(CodingKey::index(static_cast<int>(index_)));
    return p;
}

const plist::Value& UnkeyedDecoder::peek() const {
    // Checks the end before indexing, so reading past the end throws dataCorrupted instead of
    // reading out of bounds.
    if (isAtEnd())
        throw DecodingError::dataCorrupted(currentPath(), "Unkeyed container is at end.");
    return (*array_)[index_];
}

// index_ advances only after toString returns. A mismatch therefore leaves the position unchanged,
// and the same element can be retried as another type.
std::string UnkeyedDecoder::decodeString() {
    std::string s = toString(peek(), [&] { return currentPath(); });
    ++index_;
    return s;
}

bool UnkeyedDecoder::decodeBool() {
    const bool b = toBool(peek(), [&] { return currentPath(); });
    ++index_;
    return b;
}

double UnkeyedDecoder::decodeDouble() {
    const double d = toDouble(peek(), [&] { return currentPath(); });
    ++index_;
    return d;
}

KeyedDecoder UnkeyedDecoder::nestedContainer() {
    // The nested path is taken before ++index_ so that it names the element being opened.
    // Incrementing first would make the child's errors point at the next index.
    const plist::Dictionary& d = toDictionary(peek(), [&] { return currentPath(); });
    KeyedDecoder nested(d, currentPath());
    ++index_;
    return nested;
}

UnkeyedDecoder UnkeyedDecoder::nestedUnkeyedContainer() {
    const plist::Array& a = toArray(peek(), [&] { return currentPath(); });
    UnkeyedDecoder nested(a, currentPath());
    ++index_;
    return nested;
}

} // namespace coding
