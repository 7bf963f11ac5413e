// The App Store information of one bundle identifier, and read access to the cache of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

/// One application found in the App Store.
struct AppStoreInfo {
    std::string bundleIdentifier; ///< as the store spells it
    std::string url;              ///< the application's store page (always https)
    std::string title;            ///< the application's name

    friend bool operator==(const AppStoreInfo&, const AppStoreInfo&) = default;
};

/// Read access to the App Store cache; used on the main thread.
class AppStoreInfoProvider {
public:
    virtual ~AppStoreInfoProvider() = default;
    /// The entry of the identifier, looked up in lower case; none when there is none.
    virtual std::optional<AppStoreInfo> appStoreInfo(std::string_view bundleIdentifier) const = 0;
};

/// Hands the process's App Store cache to any adopter; an adopter may override it (tests do).
class AppStoreInfoInjectable {
public:
    virtual ~AppStoreInfoInjectable() = default;
    /// `ProjectsStoreInfo::shared()`.
    virtual const AppStoreInfoProvider& appStoreInfoProvider() const;
};

} // namespace orvanta
