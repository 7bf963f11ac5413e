// Decoding context, untyped values and the object decoder.
#include "project-file/core/decoding.h"

#include "project-file/core/objects.h"

#include <cmath>
#include <limits>

namespace loomfile {

ProjectDecodingContext::ProjectDecodingContext(std::shared_ptr<PBXObjects> objects,
                                               ValueReader pbxProjValueReader)
    : objects_(std::move(objects)), reader_(std::move(pbxProjValueReader)) {}

namespace {

coding::CodingPath childPath(const coding::CodingPath& path, std::string_view key) {
    coding::CodingPath out = path;
    out.push_back(coding::CodingKey{std::string(key), std::nullopt});
    return out;
}

coding::CodingPath childPath(const coding::CodingPath& path, std::size_t index) {
    coding::CodingPath out = path;
    out.push_back(coding::CodingKey::index(static_cast<int>(index)));
    return out;
}

/// A real that a whole-number integer can stand for.
bool wholeNumber(double d) {
    return std::isfinite(d) && d == std::floor(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
}

} // namespace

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

ObjectDecoder::ObjectDecoder(const plist::Dictionary& dictionary, coding::CodingPath path,
                             ProjectDecodingContext& context, ReferencePtr ownReference)
    : KeyedDecoder(dictionary, std::move(path)), context_(&context), ownReference_(std::move(ownReference)) {}

ReferencePtr ObjectDecoder::referenceFor(std::string_view identifier) const {
    return context_->objectReferenceRepository().getOrCreate(identifier, context_->objects());
}

ReferencePtr ObjectDecoder::decodeReference(std::string_view key) const {
    const plist::Value& v = value(key);
    const std::string* text = v.asString();
    if (!text)
        throwTypeMismatch(key, "String");
    return referenceFor(*text);
}

ReferencePtr ObjectDecoder::decodeReferenceIfPresent(std::string_view key) const {
    const plist::Value* v = valueIfPresent(key);
    if (!v)
        return nullptr;
    const std::string* text = v->asString();
    if (!text)
        throwTypeMismatch(key, "String");
    return referenceFor(*text);
}

std::vector<ReferencePtr> ObjectDecoder::decodeReferences(std::string_view key) const {
    const plist::Value& v = value(key);
    const plist::Array* array = v.asArray();
    if (!array)
        throwTypeMismatch(key, "Array<String>");
    std::vector<ReferencePtr> out;
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string* text = (*array)[i].asString();
        if (!text)
            throw coding::DecodingError::typeMismatch(childPath(pathFor(key), i), "String", (*array)[i]);
        out.push_back(referenceFor(*text));
    }
    return out;
}

std::optional<std::vector<ReferencePtr>>
ObjectDecoder::decodeReferencesIfPresent(std::string_view key) const {
    if (!contains(key))
        return std::nullopt;
    return decodeReferences(key);
}

std::optional<std::uint64_t> ObjectDecoder::decodeIntIfPresent(std::string_view key) const {
    const plist::Value* v = valueIfPresent(key);
    if (!v)
        return std::nullopt;
    if (const std::string* text = v->asString()) {
        std::string_view digits = *text;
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
    if (const bool* flag = v->asBoolean())
        return *flag ? 1 : 0;
    if (const plist::Integer* integer = v->asInteger()) {
        if (integer->isUnsigned)
            return integer->unsignedValue();
        if (integer->value >= 0)
            return static_cast<std::uint64_t>(integer->value);
    }
    if (const double* real = v->asReal();
        real && *real >= 0 && *real < 1.8446744073709552e19 && *real == std::floor(*real))
        return static_cast<std::uint64_t>(*real);
    throwTypeMismatch(key, "UInt64");
}

std::optional<bool> ObjectDecoder::decodeFlagIfPresent(std::string_view key) const {
    auto number = decodeIntIfPresent(key);
    if (!number)
        return std::nullopt;
    if (*number > 1)
        throwDataCorrupted(key, "Expected to decode Bool but found a number that is not 0 or 1");
    return *number == 1;
}

plist::Dictionary ObjectDecoder::decodeDictionary(std::string_view key) const {
    if (const auto& reader = context_->pbxProjValueReader()) {
        if (const plist::Value* raw = reader(key); raw && raw->isDictionary())
            return *raw->asDictionary();
    }
    const plist::Value& v = value(key);
    const plist::Dictionary* dictionary = v.asDictionary();
    if (!dictionary)
        throwTypeMismatch(key, "Dictionary<String, Any>");
    return untypedDictionary(*dictionary, pathFor(key));
}

std::optional<plist::Dictionary> ObjectDecoder::decodeDictionaryIfPresent(std::string_view key) const {
    if (!contains(key))
        return std::nullopt;
    return decodeDictionary(key);
}

} // namespace loomfile
