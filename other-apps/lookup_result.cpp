// Decoding and encoding of the lookup's answer with nlohmann-json, with the coding errors' paths.
#include "other-apps/lookup_result.h"

#include "platform/coding/decoder.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kithbay {

namespace {

using coding::CodingKey;
using coding::CodingPath;
using coding::DecodingError;
using nlohmann::json;

// These type names appear as the expected type in typeMismatch errors.
constexpr std::string_view kStringType = "String";
constexpr std::string_view kIntType = "Int";
constexpr std::string_view kArrayType = "Array<Any>";
constexpr std::string_view kDictionaryType = "Dictionary<String, Any>";

// This gives the found-value wording for errors. Signed, unsigned and float numbers all read as "a
// number", and binary or discarded values fall through to "a value".
std::string_view foundName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "a dictionary";
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return "a value";
}

// The function returns a copy with the key appended, so the caller's path stays unchanged for
// sibling keys.
CodingPath below(const CodingPath& path, CodingKey key) {
    CodingPath out = path;
    out.push_back(std::move(key));
    return out;
}

CodingPath below(const CodingPath& path, std::string_view key) {
    return below(path, CodingKey{std::string(key), std::nullopt});
}

json parse(std::string_view text) {
    // Parsing without exceptions gives a discarded value for bad text, empty text included. That
    // value becomes dataCorrupted at the empty root path.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        throw DecodingError::dataCorrupted({}, "The given data was not valid JSON.");
    return value;
}

void requireObject(const json& value, const CodingPath& path) {
    if (!value.is_object())
        throw DecodingError::typeMismatch(path, kDictionaryType, foundName(value));
}

// Only the key's presence is checked here. A present null is returned and then fails in the
// converter as a typeMismatch. The keyNotFound path is the object's path, not the key's.
const json& required(const json& object, std::string_view key, const CodingPath& path) {
    const auto it = object.find(std::string(key));
    if (it == object.end())
        throw DecodingError::keyNotFound(path, key);
    return *it;
}

std::string toString(const json& value, const CodingPath& path) {
    if (!value.is_string())
        throw DecodingError::typeMismatch(path, kStringType, foundName(value));
    return value.get<std::string>();
}

std::vector<std::string> toStrings(const json& value, const CodingPath& path) {
    if (!value.is_array())
        throw DecodingError::typeMismatch(path, kArrayType, foundName(value));
    std::vector<std::string> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& element = value[i];
        if (!element.is_string())
            throw DecodingError::typeMismatch(below(path, CodingKey::index(static_cast<int>(i))), kStringType,
                                              foundName(element));
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::int64_t toInt(const json& value, const CodingPath& path) {
    // nlohmann's is_number_integer is also true for unsigned values, which is why unsigned is
    // excluded here. Negative and signed values return directly.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        // An unsigned value such as 9223372036854775808 exceeds INT64_MAX and is reported as
        // dataCorrupted.
        if (n <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(n);
        throw DecodingError::dataCorrupted(path,
                                           "Parsed JSON number <" + value.dump() + "> does not fit in Int.");
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A float is accepted only when it is whole and lies in [-2^63, 2^63). For example, 3.0
        // gives 3, while 3.5 and 1e19 fail. The upper bound is exclusive because 2^63 does not fit
        // in int64.
        if (std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return static_cast<std::int64_t>(d);
        throw DecodingError::dataCorrupted(path,
                                           "Parsed JSON number <" + value.dump() + "> does not fit in Int.");
    }
    // Strings, booleans, null, arrays and objects end here as a type mismatch against "Int".
    throw DecodingError::typeMismatch(path, kIntType, foundName(value));
}

std::string requiredString(const json& object, std::string_view key, const CodingPath& path) {
    // A missing key is reported at the object's path. A value of the wrong type is reported at the
    // path with the key appended.
    return toString(required(object, key, path), below(path, key));
}

LookupResult::StoreApplication decodeApplication(const json& value, const CodingPath& path) {
    // Fields are read in declaration order, so the first missing or mistyped field in that order
    // is the one reported.
    requireObject(value, path);
    LookupResult::StoreApplication app;
    app.title = requiredString(value, "trackName", path);
    app.imageURL = requiredString(value, "artworkUrl512", path);
    app.primaryGenreName = requiredString(value, "primaryGenreName", path);
    app.screenshotUrls = toStrings(required(value, "screenshotUrls", path), below(path, "screenshotUrls"));
    const auto ipad = value.find("ipadScreenshotUrls");
    // An absent or null key leaves the field empty (nullopt). An empty array gives an empty
    // vector, which coverScreenshot then passes over.
    if (ipad != value.end() && !ipad->is_null())
        app.ipadScreenshotUrls = toStrings(*ipad, below(path, "ipadScreenshotUrls"));
    app.storeURL = requiredString(value, "trackViewUrl", path);
    app.bundleId = requiredString(value, "bundleId", path);
    return app;
}

json encodeApplication(const LookupResult::StoreApplication& app) {
    json out = json::object();
    out["trackName"] = app.title;
    out["artworkUrl512"] = app.imageURL;
    out["primaryGenreName"] = app.primaryGenreName;
    out["screenshotUrls"] = app.screenshotUrls;
    // The key is written only when the optional holds a value. An empty vector is still written as
    // an empty array, so decoding the output gives an equal value.
    if (app.ipadScreenshotUrls)
        out["ipadScreenshotUrls"] = *app.ipadScreenshotUrls;
    out["trackViewUrl"] = app.storeURL;
    out["bundleId"] = app.bundleId;
    return out;
}

} // namespace

std::optional<std::string> LookupResult::StoreApplication::coverScreenshot() const {
    // An empty iPad list falls through to the phone screenshots, in the same way as no iPad list
    // at all.
    if (ipadScreenshotUrls && !ipadScreenshotUrls->empty())
        return ipadScreenshotUrls->front();
    if (!screenshotUrls.empty())
        return screenshotUrls.front();
    return std::nullopt;
}

LookupResult::StoreApplication LookupResult::StoreApplication::decode(std::string_view text) {
    return decodeApplication(parse(text), {});
}

std::string LookupResult::StoreApplication::encode() const {
    return encodeApplication(*this).dump();
}

LookupResult LookupResult::decode(std::string_view text) {
    const json root = parse(text);
    const CodingPath path;
    requireObject(root, path);
    LookupResult result;
    const json& results = required(root, "results", path);
    const CodingPath resultsPath = below(path, "results");
    // "results" is checked and decoded before "resultCount". A body with faults in both reports
    // the one in "results".
    if (!results.is_array())
        throw DecodingError::typeMismatch(resultsPath, kArrayType, foundName(results));
    result.applications.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        result.applications.push_back(
            decodeApplication(results[i], below(resultsPath, CodingKey::index(static_cast<int>(i)))));
    // The count is stored as given and may differ from the number of decoded applications.
    result.applicationsCount = toInt(required(root, "resultCount", path), below(path, "resultCount"));
    return result;
}

std::string LookupResult::encode() const {
    json out = json::object();
    // The default nlohmann object keeps its keys sorted, so the order of assignment here does not
    // affect the output.
    out["resultCount"] = applicationsCount;
    json list = json::array();
    for (const StoreApplication& app : applications)
        list.push_back(encodeApplication(app));
    out["results"] = std::move(list);
    return out.dump();
}

} // namespace kithbay
