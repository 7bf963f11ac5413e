// File references: the project-file objects that stand for one file or folder on disk.
#pragma once

#include "project-file/objects/file_element.h"

#include <cstdint>
#include <optional>
#include <string>

namespace loomfile {

/// One file or folder on disk, with what the format records about it: encoding, line endings,
/// file types and the editor's language identifiers.
class PBXFileReference : public PBXFileElement {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXFileReference);
    static constexpr std::string_view isa = "PBXFileReference";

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

    auto fields() const {
        return std::tie(fileEncoding, explicitFileType, lastKnownFileType, lineEnding,
                        languageSpecificationIdentifier, xcLanguageSpecificationIdentifier,
                        plistStructureDefinitionIdentifier);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXFileReference, PBXFileElement>(*this, other);
    }

    /// Key commented with the name, else the path.
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
