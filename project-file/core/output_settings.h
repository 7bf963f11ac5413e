// How a project file is laid out when written: section orders, sorting and identifier form.
#pragma once

#include <cstdint>

namespace loomfile {

enum class PBXFileOrder : std::uint8_t { byUUID, byFilename };
enum class PBXNavigatorFileOrder : std::uint8_t { unsorted, byFilename, byFilenameGroupsFirst };
enum class PBXBuildPhaseFileOrder : std::uint8_t { unsorted, byFilename };
enum class PBXReferenceFormat : std::uint8_t { withPrefixAndSuffix, xcode };

/// The defaults sort nothing, order every section by identifier and make 24-character identifiers.
struct PBXOutputSettings {
    PBXFileOrder projFileListOrder = PBXFileOrder::byUUID;
    PBXNavigatorFileOrder projNavigatorFileOrder = PBXNavigatorFileOrder::unsorted;
    PBXBuildPhaseFileOrder projBuildPhaseFileOrder = PBXBuildPhaseFileOrder::unsorted;
    PBXReferenceFormat projReferenceFormat = PBXReferenceFormat::xcode;
};

} // namespace loomfile
