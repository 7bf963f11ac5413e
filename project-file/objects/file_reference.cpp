// Decoding and entry of file references.
#include "project-file/objects/file_reference.h"

#include "project-file/core/decoding.h"

namespace loomfile {

PBXFileReference::PBXFileReference(
    std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
    std::optional<std::uint64_t> fileEncoding_, std::optional<std::string> explicitFileType_,
    std::optional<std::string> lastKnownFileType_, std::optional<std::string> path_,
    std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
    std::optional<std::uint64_t> indentWidth_, std::optional<std::uint64_t> tabWidth_,
    std::optional<std::uint64_t> lineEnding_, std::optional<std::string> languageSpecificationIdentifier_,
    std::optional<std::string> xcLanguageSpecificationIdentifier_,
    std::optional<std::string> plistStructureDefinitionIdentifier_)
    : PBXFileElement(ObjectKind::PBXFileReference, std::move(sourceTree_), std::move(path_), std::move(name_),
                     includeInIndex_, usesTabs_, indentWidth_, tabWidth_, wrapsLines_),
      fileEncoding(fileEncoding_), explicitFileType(std::move(explicitFileType_)),
      lastKnownFileType(std::move(lastKnownFileType_)), lineEnding(lineEnding_),
      languageSpecificationIdentifier(std::move(languageSpecificationIdentifier_)),
      xcLanguageSpecificationIdentifier(std::move(xcLanguageSpecificationIdentifier_)),
      plistStructureDefinitionIdentifier(std::move(plistStructureDefinitionIdentifier_)) {}

PBXFileReference::PBXFileReference(ObjectDecoder& decoder)
    : PBXFileElement(ObjectKind::PBXFileReference, decoder),
      fileEncoding(decoder.decodeIntIfPresent("fileEncoding")),
      explicitFileType(decoder.decodeStringIfPresent("explicitFileType")),
      lastKnownFileType(decoder.decodeStringIfPresent("lastKnownFileType")),
      lineEnding(decoder.decodeIntIfPresent("lineEnding")),
      languageSpecificationIdentifier(decoder.decodeStringIfPresent("languageSpecificationIdentifier")),
      xcLanguageSpecificationIdentifier(decoder.decodeStringIfPresent("xcLanguageSpecificationIdentifier")),
      plistStructureDefinitionIdentifier(
          decoder.decodeStringIfPresent("plistStructureDefinitionIdentifier")) {}

PlistEntry PBXFileReference::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary = fileElementDictionary(isa, 7);
    if (lastKnownFileType)
        dictionary.appendUnchecked("lastKnownFileType", PlistValue(*lastKnownFileType));
    if (fileEncoding)
        dictionary.appendUnchecked("fileEncoding", PlistValue(std::to_string(*fileEncoding)));
    if (explicitFileType)
        dictionary.appendUnchecked("explicitFileType", PlistValue(*explicitFileType));
    if (lineEnding)
        dictionary.appendUnchecked("lineEnding", PlistValue(std::to_string(*lineEnding)));
    if (languageSpecificationIdentifier)
        dictionary.appendUnchecked("languageSpecificationIdentifier",
                                   PlistValue(*languageSpecificationIdentifier));
    if (xcLanguageSpecificationIdentifier)
        dictionary.appendUnchecked("xcLanguageSpecificationIdentifier",
                                   PlistValue(*xcLanguageSpecificationIdentifier));
    if (plistStructureDefinitionIdentifier)
        dictionary.appendUnchecked("plistStructureDefinitionIdentifier",
                                   PlistValue(*plistStructureDefinitionIdentifier));
    return {CommentedString(reference, name ? name : path), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
