// Versions of the IDE's formats, values for new content, keyword lists and file types by extension.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace loomfile::Xcode {

namespace LastKnown {
inline constexpr std::uint64_t archiveVersion = 1;
inline constexpr std::uint64_t objectVersion = 55;
namespace SDK {
inline constexpr std::string_view ios = "14.0";
inline constexpr std::string_view macos = "10.15";
inline constexpr std::string_view tvos = "14.0";
inline constexpr std::string_view watchos = "7.0";
} // namespace SDK
inline constexpr std::string_view swiftVersion = "5.4.2";
inline constexpr std::string_view upgradeCheck = "1240";
inline constexpr std::string_view swiftUpgradeCheck = "1240";
} // namespace LastKnown

namespace Default {
inline constexpr std::uint64_t objectVersion = 46;
inline constexpr std::string_view compatibilityVersion = "Xcode 13.0";
inline constexpr std::string_view developmentRegion = "en";
} // namespace Default

namespace Supported {
inline constexpr std::string_view xcschemeFormatVersion = "1.3";
} // namespace Supported

/// The keys of each element of a project's "projectReferences" list.
namespace ProjectReference {
inline constexpr std::string_view projectReferenceKey = "ProjectRef";
inline constexpr std::string_view productGroupKey = "ProductGroup";
} // namespace ProjectReference

inline constexpr std::array<std::string_view, 2> inheritedKeywords = {"${inherited}", "$(inherited)"};

inline constexpr std::array<std::string_view, 9> headersExtensions = {".h",   ".hh",  ".hpp", ".ipp", ".tpp",
                                                                      ".hxx", ".def", ".inl", ".inc"};

/// The IDE's file-type identifier for a file-name extension given without its dot ("swift" gives
/// "sourcecode.swift"); absent for an unknown extension. Case matters: "C" and "c" differ. The
/// view refers to static storage.
std::optional<std::string_view> filetype(std::string_view extension);

} // namespace loomfile::Xcode

namespace loomfile {

/// The most each kind of file is read to. A file past its bound is refused before it is read, with
/// an error that names the bound, so no file can make a reading take more memory than its kind
/// ever needs. Each bound leaves wide room over the largest real files of its kind: project files
/// reach tens of MiB in the largest real projects (a few MiB in our corpus); workspace data,
/// schemes, the scheme list, breakpoint lists, workspace settings and configuration files are
/// kilobytes (the corpus's largest is a 26 KiB scheme).
namespace ReadLimit {
inline constexpr std::size_t pbxproj = std::size_t{256} << 20;
inline constexpr std::size_t workspaceData = std::size_t{4} << 20;
inline constexpr std::size_t scheme = std::size_t{4} << 20;
inline constexpr std::size_t schemeManagement = std::size_t{4} << 20;
inline constexpr std::size_t breakpointList = std::size_t{4} << 20;
inline constexpr std::size_t workspaceSettings = std::size_t{4} << 20;
inline constexpr std::size_t xcconfig = std::size_t{4} << 20;
/// Other property lists of a bundle (an Info.plist and the like).
inline constexpr std::size_t propertyList = std::size_t{4} << 20;
} // namespace ReadLimit

} // namespace loomfile
