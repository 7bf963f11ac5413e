// Decoding context, untyped values and the object decoder.
#include "project-file/core/decoding.h"

#include "project-file/core/objects.h"

#include <cmath>
#include <limits>
#include <span>

namespace loomfile {

// The value reader may be empty; decodeDictionary tests it before use and then falls back to the
// decoder's own nodes.
ProjectDecodingContext::ProjectDecodingContext(std::shared_ptr<PBXObjects> objects,
                                               ValueReader pbxProjValueReader)
    : objects_(std::move(objects)), reader_(std::move(pbxProjValueReader)) {}

namespace {

// Copies the path and appends a named key without an index, so the caller's path is left as it
// was; the result only places errors.
coding::CodingPath childPath(const coding::CodingPath& path, std::string_view key) {
    coding::CodingPath out = path;
    out.push_back(coding::CodingKey{std::string(key), std::nullopt});
    return out;
}

// The index is stored as an int key, so a position in a list shows up in error paths as its
// number.
coding::CodingPath childPath(const coding::CodingPath& path, std::size_t index) {
    coding::CodingPath out = path;
    out.push_back(coding::CodingKey::index(static_cast<int>(index)));
    return out;
}

/// A real that a whole-number integer can stand for.
bool wholeNumber(double d) {
    // The bounds are -2^63 and 2^63: the lower one is inclusive because it is exactly an int64,
    // the upper one exclusive because it is not. NaN and infinities fail isfinite; 3.0 passes and
    // 3.5 does not.
    return std::isfinite(d) && d == std::floor(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
}

} // namespace

// Converts a dictionary of values into the untyped form: nested containers recurse, whole-number
// reals become integers, and Date or Data entries are dropped silently. Keys come from a
// dictionary, so they are already distinct when appended without checks.
plist::Dictionary untypedDictionary(const plist::Dictionary& dictionary, const coding::CodingPath& path) {
    plist::Dictionary out;
    out.reserve(dictionary.size());
    for (const auto& [key, value] : dictionary) {
        switch (value.type()) {
        case plist::Value::Type::Dictionary:
            out.appendUnchecked(key, untypedDictionary(*value.asDictionary(), childPath(path, key)));
            break;
        case plist::Value::Type::Array:
            out.appendUnchecked(key, untypedArray(*value.asArray(), childPath(path, key)));
            break;
        case plist::Value::Type::Real:
            // 2.0 is stored as the integer 2; 2.5 stays a real.
            if (double d = *value.asReal(); wholeNumber(d))
                out.appendUnchecked(key, plist::Value(static_cast<std::int64_t>(d)));
            else
                out.appendUnchecked(key, value);
            break;
        case plist::Value::Type::String:
        case plist::Value::Type::Integer:
        case plist::Value::Type::Boolean:
            out.appendUnchecked(key, value);
            break;
        case plist::Value::Type::Date:
        case plist::Value::Type::Data:
            // No kind of untyped value takes these: the key is left out.
            break;
        }
    }
    return out;
}

// Lists follow the opposite rule from dictionaries: an integer element becomes a real, so [1, 2.5]
// turns into [1.0, 2.5]. A Date or Data element throws instead of being dropped, with the
// element's index in the error path.
plist::Array untypedArray(const plist::Array& array, const coding::CodingPath& path) {
    plist::Array out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        const plist::Value& value = array[i];
        switch (value.type()) {
        case plist::Value::Type::String:
        case plist::Value::Type::Boolean:
        case plist::Value::Type::Real:
            out.push_back(value);
            break;
        case plist::Value::Type::Integer: {
            const auto& integer = *value.asInteger();
            // Unsigned integers go through unsignedValue, so a value above the int64 range is not
            // read as a negative number. Very large values round to the nearest double.
            const double real = integer.isUnsigned ? static_cast<double>(integer.unsignedValue())
                                                   : static_cast<double>(integer.value);
            out.emplace_back(real);
            break;
        }
        case plist::Value::Type::Dictionary:
            out.push_back(untypedDictionary(*value.asDictionary(), childPath(path, i)));
            break;
        case plist::Value::Type::Array:
            out.push_back(untypedArray(*value.asArray(), childPath(path, i)));
            break;
        case plist::Value::Type::Date:
        case plist::Value::Type::Data:
            // An element no kind takes fails the list rather than being tried again and again.
            throw coding::DecodingError::typeMismatch(childPath(path, i), "Any", value);
        }
    }
    return out;
}

// Follows the same rules as the value overload but reads from parsed nodes, copying each string's
// text out of the node.
plist::Dictionary untypedDictionary(const plist::Node& dictionary, const coding::CodingPath& path) {
    plist::Dictionary out;
    out.reserve(dictionary.size());
    for (const plist::Node::Entry& entry : dictionary.entries()) {
        const plist::Node& value = entry.value;
        // The key is copied into an owned string first. In the nested cases the child path is
        // built in its own statement, so the key is still whole when it goes into the path and is
        // moved into the dictionary only afterwards.
        std::string key(entry.key.text());
        switch (value.type()) {
        case plist::Value::Type::String:
            out.appendUnchecked(std::move(key), plist::Value(std::string(value.text())));
            break;
        case plist::Value::Type::Dictionary: {
            plist::Dictionary nested = untypedDictionary(value, childPath(path, key));
            out.appendUnchecked(std::move(key), plist::Value(std::move(nested)));
            break;
        }
        case plist::Value::Type::Array: {
            plist::Array nested = untypedArray(value, childPath(path, key));
            out.appendUnchecked(std::move(key), plist::Value(std::move(nested)));
            break;
        }
        case plist::Value::Type::Real:
            if (double d = *value.scalar()->asReal(); wholeNumber(d))
                out.appendUnchecked(std::move(key), plist::Value(static_cast<std::int64_t>(d)));
            else
                out.appendUnchecked(std::move(key), *value.scalar());
            break;
        case plist::Value::Type::Integer:
        case plist::Value::Type::Boolean:
            out.appendUnchecked(std::move(key), *value.scalar());
            break;
        case plist::Value::Type::Date:
        case plist::Value::Type::Data:
            // No kind of untyped value takes these: the key is left out.
            break;
        }
    }
    return out;
}

// Follows the same rules as the value overload of untypedArray: integers become reals and a Date
// or Data element throws.
plist::Array untypedArray(const plist::Node& array, const coding::CodingPath& path) {
    // Straight from the nodes: a copy of the whole list as values first would hold it twice, and
    // a list of short texts already takes many times its bytes once.
    plist::Array out;
    out.reserve(array.size());
    const std::span<const plist::Node> elements = array.elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const plist::Node& value = elements[i];
        switch (value.type()) {
        case plist::Value::Type::String:
            out.emplace_back(std::string(value.text()));
            break;
        case plist::Value::Type::Boolean:
        case plist::Value::Type::Real:
            out.push_back(*value.scalar());
            break;
        case plist::Value::Type::Integer: {
            const auto& integer = *value.scalar()->asInteger();
            const double real = integer.isUnsigned ? static_cast<double>(integer.unsignedValue())
                                                   : static_cast<double>(integer.value);
            out.emplace_back(real);
            break;
        }
        case plist::Value::Type::Dictionary:
            out.emplace_back(untypedDictionary(value, childPath(path, i)));
            break;
        case plist::Value::Type::Array:
            out.emplace_back(untypedArray(value, childPath(path, i)));
            break;
        case plist::Value::Type::Date:
        case plist::Value::Type::Data:
            // The node is turned into a value only here, so that the error can carry the offending
            // element.
            throw coding::DecodingError::typeMismatch(childPath(path, i), "Any", value.toValue());
        }
    }
    return out;
}

// In this form the coding path is derived from the identifier as "objects" followed by it, not
// taken from a stored prefix.
ObjectDecoder::ObjectDecoder(const plist::Node& dictionary, std::string_view identifier,
                             ProjectDecodingContext& context, ReferencePtr ownReference)
    : dictionary_(&dictionary), context_(&context), ownReference_(std::move(ownReference)),
      identifier_(identifier) {}

// The identifier is left empty, so its data pointer is null and codingPath returns this prefix.
// The nodes belong to the caller.
ObjectDecoder::ObjectDecoder(const plist::Node& dictionary, coding::CodingPath path,
                             ProjectDecodingContext& context, ReferencePtr ownReference)
    : dictionary_(&dictionary), context_(&context), ownReference_(std::move(ownReference)),
      prefix_(std::move(path)) {}

// Builds a node tree over the given values inside a document this decoder owns. owned_ is a shared
// pointer so that nested and element decoders can keep the document alive after this decoder is
// gone.
ObjectDecoder::ObjectDecoder(const plist::Dictionary& dictionary, coding::CodingPath path,
                             ProjectDecodingContext& context, ReferencePtr ownReference)
    : context_(&context), ownReference_(std::move(ownReference)), prefix_(std::move(path)),
      owned_(std::make_shared<plist::Document>()) {
    // Nodes that view the caller's values, which outlive the decoder.
    const std::size_t count = dictionary.size();
    // An empty dictionary allocates nothing: the node gets a null entry pointer with a count of
    // zero.
    auto* entries = count ? owned_->allocate<plist::Node::Entry>(count) : nullptr;
    std::size_t i = 0;
    for (const auto& [key, child] : dictionary)
        entries[i++] = plist::Node::Entry{plist::Node::string(key), plist::nodeOf(child, *owned_)};
    // The root node is allocated in the same document, so dictionary_ stays valid exactly as long
    // as owned_ does.
    auto* node = owned_->allocate<plist::Node>(1);
    *node = plist::Node::dictionary(entries, count);
    dictionary_ = node;
}

// A decoder built from an identifier reports ["objects", identifier]. Every other decoder reports
// the prefix it was given.
coding::CodingPath ObjectDecoder::codingPath() const {
    if (identifier_.data() == nullptr)
        return prefix_;
    coding::CodingPath path;
    path.reserve(2);
    path.push_back(coding::CodingKey{"objects", std::nullopt});
    path.push_back(coding::CodingKey{std::string(identifier_), std::nullopt});
    return path;
}

coding::CodingPath ObjectDecoder::pathFor(std::string_view key) const {
    return childPath(codingPath(), key);
}

// This helper always throws. value() depends on that, since nothing is returned after the call.
void ObjectDecoder::throwKeyNotFound(std::string_view key) const {
    throw coding::DecodingError::keyNotFound(codingPath(), key);
}

// When the key is absent, a missing key is reported instead of a type mismatch. The mismatch error
// names the node's type, not its value.
void ObjectDecoder::throwTypeMismatch(std::string_view key, std::string_view expected) const {
    const plist::Node* v = dictionary_->find(key);
    if (!v)
        throwKeyNotFound(key);
    throw coding::DecodingError::typeMismatch(pathFor(key), expected, v->type());
}

void ObjectDecoder::throwDataCorrupted(std::string_view key, std::string debugDescription) const {
    throw coding::DecodingError::dataCorrupted(pathFor(key), std::move(debugDescription));
}

// Returns the node for the key or throws keyNotFound with this decoder's coding path.
const plist::Node& ObjectDecoder::value(std::string_view key) const {
    if (const plist::Node* v = dictionary_->find(key))
        return *v;
    throwKeyNotFound(key);
}

std::string ObjectDecoder::decodeString(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isString())
        throwTypeMismatch(key, "String");
    return std::string(v.text());
}

// An absent key gives nullopt, but a present key of the wrong type throws. An empty string counts
// as present.
std::optional<std::string> ObjectDecoder::decodeStringIfPresent(std::string_view key) const {
    const plist::Node* v = dictionary_->find(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        throwTypeMismatch(key, "String");
    return std::string(v->text());
}

// Every element must be a string. The first one that is not throws with its index appended to the
// key's path, for example …/files/2.
std::vector<std::string> ObjectDecoder::decodeStringArray(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isArray())
        throwTypeMismatch(key, "Array<Any>");
    std::vector<std::string> out;
    out.reserve(v.size());
    const auto elements = v.elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].isString())
            throw coding::DecodingError::typeMismatch(childPath(pathFor(key), i), "String", elements[i].type());
        out.emplace_back(elements[i].text());
    }
    return out;
}

// Only the key's presence is tested here; the type checks are left to decodeStringArray.
std::optional<std::vector<std::string>> ObjectDecoder::decodeStringArrayIfPresent(std::string_view key) const {
    if (!contains(key))
        return std::nullopt;
    return decodeStringArray(key);
}

// Each identifier is turned into a reference through the context's repository, together with the
// context's object table.
ReferencePtr ObjectDecoder::referenceFor(std::string_view identifier) const {
    return context_->objectReferenceRepository().getOrCreate(identifier, context_->objects());
}

ReferencePtr ObjectDecoder::decodeReference(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isString())
        throwTypeMismatch(key, "String");
    return referenceFor(v.text());
}

ReferencePtr ObjectDecoder::decodeReferenceIfPresent(std::string_view key) const {
    const plist::Node* v = valueIfPresent(key);
    if (!v)
        return nullptr;
    if (!v->isString())
        throwTypeMismatch(key, "String");
    return referenceFor(v->text());
}

// All elements must be identifier strings. A non-string element fails the whole list with its
// index in the error path.
std::vector<ReferencePtr> ObjectDecoder::decodeReferences(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isArray())
        throwTypeMismatch(key, "Array<String>");
    std::vector<ReferencePtr> out;
    const auto elements = v.elements();
    out.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].isString())
            throw coding::DecodingError::typeMismatch(childPath(pathFor(key), i), "String", elements[i].type());
        out.push_back(referenceFor(elements[i].text()));
    }
    return out;
}

std::optional<std::vector<ReferencePtr>>
ObjectDecoder::decodeReferencesIfPresent(std::string_view key) const {
    if (!contains(key))
        return std::nullopt;
    return decodeReferences(key);
}

// A string is read as unsigned decimal with an optional leading '+'. Empty text, "+", "-1", any
// non-digit or an overflow gives nullopt rather than an error. In the overflow test, with result
// 1844674407370955161, the digit 5 still fits and yields the maximum, while 6 exceeds (max - 6) /
// 10 = 1844674407370955160 and gives nullopt.
std::optional<std::uint64_t> ObjectDecoder::decodeIntIfPresent(std::string_view key) const {
    const plist::Node* v = valueIfPresent(key);
    if (!v)
        return std::nullopt;
    if (v->isString()) {
        std::string_view digits = v->text();
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        if (digits.empty())
            return std::nullopt;
        std::uint64_t result = 0;
        constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            unsigned digit = static_cast<unsigned>(c - '0');
            if (result > (max - digit) / 10)
                return std::nullopt;
            result = result * 10 + digit;
        }
        return result;
    }
    // A boolean gives 1 or 0, and an integer is taken if it is unsigned or not negative. A
    // negative integer is not a real, so it falls through to the mismatch error.
    if (const plist::Value* scalar = v->scalar()) {
        if (const bool* flag = scalar->asBoolean())
            return *flag ? 1 : 0;
        if (const plist::Integer* integer = scalar->asInteger()) {
            if (integer->isUnsigned)
                return integer->unsignedValue();
            if (integer->value >= 0)
                return static_cast<std::uint64_t>(integer->value);
        }
        // The upper bound is 2^64 as a double and is exclusive, so the cast to uint64 stays in
        // range. Fractional or negative reals throw.
        if (const double* real = scalar->asReal();
            real && *real >= 0 && *real < 1.8446744073709552e19 && *real == std::floor(*real))
            return static_cast<std::uint64_t>(*real);
    }
    throwTypeMismatch(key, "UInt64");
}

// Only 0 and 1 are accepted; 2 throws dataCorrupted. A string such as "YES" or "true" is not
// digits, so it gives nullopt as though the key were absent.
std::optional<bool> ObjectDecoder::decodeFlagIfPresent(std::string_view key) const {
    auto number = decodeIntIfPresent(key);
    if (!number)
        return std::nullopt;
    if (*number > 1)
        throwDataCorrupted(key, "Expected to decode Bool but found a number that is not 0 or 1");
    return *number == 1;
}

// When the context has a reader that returns a dictionary for this key, the raw value is returned
// without the untyped conversion. If the reader gives nothing or a non-dictionary, the decoder's
// own entry is converted instead.
plist::Dictionary ObjectDecoder::decodeDictionary(std::string_view key) const {
    if (const auto& reader = context_->pbxProjValueReader()) {
        // The raw top-level value, as it was read: no conversion of its values.
        if (const plist::Node* raw = reader(key); raw && raw->isDictionary())
            return std::move(*raw->toValue().asDictionary());
    }
    const plist::Node& v = value(key);
    if (!v.isDictionary())
        throwTypeMismatch(key, "Dictionary<String, Any>");
    return untypedDictionary(v, pathFor(key));
}

std::optional<plist::Dictionary> ObjectDecoder::decodeDictionaryIfPresent(std::string_view key) const {
    if (!contains(key))
        return std::nullopt;
    return decodeDictionary(key);
}

// Nested decoders are built without an own reference and share owned_, so nodes made by the values
// constructor outlive this decoder.
ObjectDecoder ObjectDecoder::nestedDecoder(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isDictionary())
        throwTypeMismatch(key, "Dictionary<String, Any>");
    ObjectDecoder nested(v, pathFor(key), *context_);
    nested.owned_ = owned_;
    return nested;
}

// Paired with elementDecoder: callers take the count first, and that also checks that the key
// holds a list.
std::size_t ObjectDecoder::arrayCount(std::string_view key) const {
    const plist::Node& v = value(key);
    if (!v.isArray())
        throwTypeMismatch(key, "Array<Any>");
    return v.size();
}

// The index is not checked here. Callers must keep it below arrayCount(key), which also checks
// that the key holds a list. An element that is not a dictionary throws with its index in the
// path.
ObjectDecoder ObjectDecoder::elementDecoder(std::string_view key, std::size_t index) const {
    const plist::Node& element = value(key).elements()[index];
    coding::CodingPath path = childPath(pathFor(key), index);
    if (!element.isDictionary())
        throw coding::DecodingError::typeMismatch(std::move(path), "Dictionary<String, Any>", element.type());
    ObjectDecoder nested(element, std::move(path), *context_);
    nested.owned_ = owned_;
    return nested;
}

} // namespace loomfile
