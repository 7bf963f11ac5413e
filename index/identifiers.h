// The identifiers the three executables share: the application group and the bundle identifiers.
#pragma once

#include <string_view>

namespace orvanta {

/// Names the shared container and the shared defaults suite.
inline constexpr std::string_view kApplicationGroupIdentifier = "group.com.dunmorrow.Orvanta";
inline constexpr std::string_view kOrvantaBundleIdentifier = "com.dunmorrow.Orvanta";
inline constexpr std::string_view kTraybellBundleIdentifier = "com.dunmorrow.Orvanta.Traybell";
/// Orvanta's own defaults domain (its standard one), where the granted folder's bookmark is kept;
/// Orvanta names it at start, and the indexing command reads the granted folder there.
inline constexpr std::string_view kOrvantaDefaultsDomain = "orvanta";
/// The preview's own defaults domain.
inline constexpr std::string_view kPeekwellBundleIdentifier = "com.dunmorrow.Orvanta.Peekwell";

} // namespace orvanta
