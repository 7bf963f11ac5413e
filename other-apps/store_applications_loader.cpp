// Building the lookup's form request and turning its answer into the completion's result.
#include "other-apps/store_applications_loader.h"

#include <array>
#include <utility>

namespace kithbay {

namespace {

// The characters a URL query allows, less those that delimit form pairs or query parts:
// letters, digits and "-._~/?" travel as they are.
constexpr std::array<bool, 256> makeQueryValueAllowed() {
    // Value-initialised, so every byte starts as not allowed and only the loops below open it up.
    std::array<bool, 256> allowed{};
    for (int c = 'a'; c <= 'z'; ++c)
        allowed[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        allowed[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        allowed[c] = true;
    // The cast keeps the index within 0 to 255 whatever the signedness of `char`.
    for (const char c : std::string_view("-._~/?"))
        allowed[static_cast<unsigned char>(c)] = true;
    return allowed;
}
// Computed at compile time, so encoding does no setup work per call.
constexpr std::array<bool, 256> urlQueryValueAllowed = makeQueryValueAllowed();

// Copies allowed bytes and turns every other byte into "%" plus two uppercase hex digits, e.g. ','
// (0x2C) becomes "%2C" and a space "%20". Multi-byte UTF-8 characters are escaped byte by byte,
// and '&' and '=' are always escaped, so they cannot break the form pairs.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Only a lower bound: every escaped byte adds two more characters, and the string grows past
    // this as needed.
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (urlQueryValueAllowed[byte]) {
            out += ch;
        } else {
            out += '%';
            // High nibble first, then low: 0x2C gives '2' then 'C'.
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

// The form body of the pairs, in the order given.
std::string percentEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        // The separator goes only between pairs, so there is no leading or trailing '&', and no
        // pairs give an empty body.
        if (!body.empty())
            body += '&';
        body += percentEncoded(key);
        body += '=';
        body += percentEncoded(value);
    }
    return body;
}

// Joins with the separator between items only: {"a", "b"} with ',' gives "a,b", and an empty list
// gives "".
std::string joined(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

StoreApplicationsLoader::StoreApplicationsLoader() : StoreApplicationsLoader(Configuration{}) {}

// `configuration_` is declared before `session_`, so it is already moved in when `session_` reads
// its `session` field.
StoreApplicationsLoader::StoreApplicationsLoader(Configuration configuration)
    : configuration_(std::move(configuration)),
      session_(configuration_.session ? configuration_.session : &net::URLSession::shared()) {}

// For {"com.example.app0", "com.example.app1"} the body is
// "entity=macSoftware&bundleId=com.example.app0%2Ccom.example.app1"; an empty list still sends
// "bundleId=".
net::URLRequest StoreApplicationsLoader::makeRequest(const std::vector<std::string>& bundleIdentifier) const {
    net::URLRequest request;
    request.url = configuration_.serviceAddress;
    request.httpMethod = "POST";
    request.timeoutInterval = configuration_.timeout;
    request.httpBody =
        percentEncoded({{"entity", "macSoftware"}, {"bundleId", joined(bundleIdentifier, ',')}});
    return request;
}

void StoreApplicationsLoader::loadApplications(const std::vector<std::string>& bundleIdentifiers,
                                               Completion completion) const {
    // The completion is moved into the callback, and each path below ends in exactly one call to
    // it.
    session_->dataTask(makeRequest(bundleIdentifiers),
                       [completion = std::move(completion)](std::optional<std::string> data,
                                                            std::optional<net::HTTPURLResponse>,
                                                            std::optional<net::URLError> error) {
                           // A transfer error wins over any body that came with it.
                           if (error)
                               return completion(Error(std::move(*error)));
                           if (!data)
                               return completion(Error(LoaderError::emptyData));
                           Result result;
                           try {
                               // Only the `applications` of the decoded answer are kept, so
                               // `resultCount` plays no part in the result.
                               result = std::move(LookupResult::decode(*data).applications);
                           } catch (const coding::DecodingError& decodingError) {
                               // Only decoding errors become a failed result here.
                               result = Error(decodingError);
                           }
                           completion(std::move(result));
                       });
}

// Visits whichever alternative the error holds; each of the three kinds has its own text, and the
// empty-data case has a fixed sentence.
std::string StoreApplicationsLoader::describe(const Error& error) {
    struct Describe {
        std::string operator()(const net::URLError& e) const { return e.description; }
        std::string operator()(LoaderError) const { return "emptyData: the answer arrived without a body."; }
        std::string operator()(const coding::DecodingError& e) const { return e.what(); }
    };
    return std::visit(Describe{}, error);
}

} // namespace kithbay
