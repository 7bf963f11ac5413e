// The App Store lookup client: one form POST per lookup, the JSON answer decoded into applications.
#pragma once

#include "other-apps/lookup_result.h"
#include "platform/coding/decoder.h"
#include "platform/net/url_session.h"

#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kithbay {

/// Looks applications up by bundle identifier. Keeps no cache and no state between calls, so
/// several lookups may run at once.
class StoreApplicationsLoader {
public:
    enum class LoaderError {
        emptyData ///< The answer arrived without a body.
    };

    /// Why a lookup failed: the transfer's own error, an answer without a body, or an answer that
    /// does not decode.
    using Error = std::variant<net::URLError, LoaderError, coding::DecodingError>;
    /// The found applications, or why there are none.
    using Result = std::variant<std::vector<LookupResult::StoreApplication>, Error>;
    using Completion = std::function<void(Result)>;

    /// The lookup service of the App Store.
    static constexpr const char* defaultServiceAddress = "https://itunes.apple.com/lookup";

    struct Configuration {
        std::string serviceAddress = defaultServiceAddress;
        std::chrono::milliseconds timeout{60000};
        /// The session the lookups run on; none means the process's shared session.
        net::URLSession* session = nullptr;
    };

    StoreApplicationsLoader();
    explicit StoreApplicationsLoader(Configuration configuration);

    /// Sends one request for all the identifiers (an empty list included) and returns at once. The
    /// completion is called exactly once, on the session's background thread. The HTTP status is
    /// not looked at: an error status whose body decodes is a success.
    void loadApplications(const std::vector<std::string>& bundleIdentifiers, Completion completion) const;

    const Configuration& configuration() const { return configuration_; }

    /// One line for a log: what went wrong.
    static std::string describe(const Error& error);

private:
    net::URLRequest makeRequest(const std::vector<std::string>& bundleIdentifier) const;

    Configuration configuration_;
    net::URLSession* session_;
};

} // namespace kithbay
