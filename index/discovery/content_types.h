// The content types that discovery gives the four kinds of item it finds.
#pragma once

#include <string_view>

namespace orvanta::contentTypes {

inline constexpr std::string_view project = "com.apple.xcode.project";
inline constexpr std::string_view workspace = "com.apple.dt.document.workspace";
inline constexpr std::string_view playground = "com.apple.dt.playground";
/// A package's manifest, "Package.swift".
inline constexpr std::string_view swiftSource = "public.swift-source";

} // namespace orvanta::contentTypes
