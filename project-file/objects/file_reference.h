// File references: the project-file objects that stand for one file or folder on disk.
#pragma once

#include "project-file/objects/file_element.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace loomfile {

/// One file or folder on disk, with what the format records about it: encoding, line endings,
/// file types and the editor's language identifiers.
class PBXFileReference : public PBXFileElement {
public:
    LOOMFILE_KIND(PBXFileReference);

    std::optional<std::uint64_t> fileEncoding;
    std::optional<std::string> explicitFileType;
    std::optional<std::string> lastKnownFileType;
    std::optional<std::uint64_t> lineEnding;
    std::optional<std::string> languageSpecificationIdentifier;
    std::optional<std::string> xcLanguageSpecificationIdentifier;
    std::optional<std::string> plistStructureDefinitionIdentifier;

    explicit PBXFileReference(
        std::optional<PBXSourceTree> sourceTree = {}, std::optional<std::string> name = {},
        std::optional<std::uint64_t> fileEncoding = {}, std::optional<std::string> explicitFileType = {},
        std::optional<std::string> lastKnownFileType = {}, std::optional<std::string> path = {},
        std::optional<bool> includeInIndex = {}, std::optional<bool> wrapsLines = {},
        std::optional<bool> usesTabs = {}, std::optional<std::uint64_t> indentWidth = {},
        std::optional<std::uint64_t> tabWidth = {}, std::optional<std::uint64_t> lineEnding = {},
        std::optional<std::string> languageSpecificationIdentifier = {},
        std::optional<std::string> xcLanguageSpecificationIdentifier = {},
        std::optional<std::string> plistStructureDefinitionIdentifier = {});
    explicit PBXFileReference(ObjectDecoder& decoder);

    /// A new reference for the file at `filePath` as the editing operations add one: named after
    /// the file, at `path` from its anchor, with the file type its extension gives (as both the
    /// explicit and the last known type) when the extension is known.
    static std::shared_ptr<PBXFileReference>
    forFile(const files::Path& filePath, const PBXSourceTree& sourceTree, std::optional<std::string> path);
};

template <>
inline constexpr auto fieldsOf<PBXFileReference> = fieldTable(
    fieldsOf<PBXFileElement>, rule::optional("fileEncoding", &PBXFileReference::fileEncoding),
    rule::optional("explicitFileType", &PBXFileReference::explicitFileType),
    rule::optional("lastKnownFileType", &PBXFileReference::lastKnownFileType),
    rule::optional("lineEnding", &PBXFileReference::lineEnding),
    rule::optional("languageSpecificationIdentifier", &PBXFileReference::languageSpecificationIdentifier),
    rule::optional("xcLanguageSpecificationIdentifier", &PBXFileReference::xcLanguageSpecificationIdentifier),
    rule::optional("plistStructureDefinitionIdentifier",
                   &PBXFileReference::plistStructureDefinitionIdentifier));

} // namespace loomfile
