// The App Store lookup's answer: the count and the applications, as the store describes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kithbay {

struct LookupResult {
    /// One application of the answer. Every field but the iPad screenshots is required.
    struct StoreApplication {
        std::string title;                                          ///< "trackName"
        std::string imageURL;                                       ///< "artworkUrl512"
        std::string primaryGenreName;                               ///< "primaryGenreName"
        std::vector<std::string> screenshotUrls;                    ///< "screenshotUrls"
        std::optional<std::vector<std::string>> ipadScreenshotUrls; ///< "ipadScreenshotUrls"
        std::string storeURL;                                       ///< "trackViewUrl"
        std::string bundleId;                                       ///< "bundleId"

        /// The first iPad screenshot when there is one, else the first phone screenshot, else none.
        std::optional<std::string> coverScreenshot() const;

        /// Throws coding::DecodingError.
        static StoreApplication decode(std::string_view json);
        /// Leaves "ipadScreenshotUrls" out when there are none.
        std::string encode() const;

        friend bool operator==(const StoreApplication&, const StoreApplication&) = default;
    };

    std::int64_t applicationsCount = 0;         ///< "resultCount", not compared with the list
    std::vector<StoreApplication> applications; ///< "results"

    /// Reads "results" first, then "resultCount"; keys not named here are ignored. Throws
    /// coding::DecodingError: dataCorrupted for a body that is no JSON (an empty one included),
    /// keyNotFound and typeMismatch with the coding path of the offending value.
    static LookupResult decode(std::string_view json);
    std::string encode() const;

    friend bool operator==(const LookupResult&, const LookupResult&) = default;
};

} // namespace kithbay
