// File references: decoding by their table, and the reference an added file gets.
#include "project-file/objects/file_reference.h"

#include "project-file/core/constants.h"
#include "project-file/core/decoding.h"

namespace loomfile {

// The parameters come in a different order from the base constructor's (name before path here; the
// base takes path, name, includeInIndex, usesTabs, indentWidth, tabWidth, wrapsLines), so they are
// reordered when forwarded. The kind passed up is the first of this class's kind range.
PBXFileReference::PBXFileReference(
    std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
    std::optional<std::uint64_t> fileEncoding_, std::optional<std::string> explicitFileType_,
    std::optional<std::string> lastKnownFileType_, std::optional<std::string> path_,
    std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
    std::optional<std::uint64_t> indentWidth_, std::optional<std::uint64_t> tabWidth_,
    std::optional<std::uint64_t> lineEnding_, std::optional<std::string> languageSpecificationIdentifier_,
    std::optional<std::string> xcLanguageSpecificationIdentifier_,
    std::optional<std::string> plistStructureDefinitionIdentifier_)
    : PBXFileElement(kKinds.first, std::move(sourceTree_), std::move(path_), std::move(name_),
                     includeInIndex_, usesTabs_, indentWidth_, tabWidth_, wrapsLines_),
      fileEncoding(fileEncoding_), explicitFileType(std::move(explicitFileType_)),
      lastKnownFileType(std::move(lastKnownFileType_)), lineEnding(lineEnding_),
      languageSpecificationIdentifier(std::move(languageSpecificationIdentifier_)),
      xcLanguageSpecificationIdentifier(std::move(xcLanguageSpecificationIdentifier_)),
      plistStructureDefinitionIdentifier(std::move(plistStructureDefinitionIdentifier_)) {}

PBXFileReference::PBXFileReference(ObjectDecoder& decoder) : PBXFileElement(kKinds.first, decoder) {
    // The base constructor reads none of the file element's own keys. This class's table starts
    // with the file element's entries, so sourceTree, name, path and the editor settings are all
    // read in this one call, together with the reference's own keys.
    readFields(*this, decoder, fieldsOf<PBXFileReference>);
}

std::shared_ptr<PBXFileReference> PBXFileReference::forFile(const files::Path& filePath,
                                                            const PBXSourceTree& sourceTree,
                                                            std::optional<std::string> path) {
    std::optional<std::string> fileType;
    // An empty extension (for "Makefile", say) skips the lookup. An extension the lookup does not
    // know is handled the same way: both file types stay empty.
    if (const std::string extension = filePath.extension(); !extension.empty()) {
        if (auto type = Xcode::filetype(extension))
            fileType = std::string(*type);
    }
    // By position: the anchor, then the name taken from the last component (for
    // "/src/app/main.swift" that is "main.swift"), then no encoding, then the looked-up type as
    // both the explicit and the last known type, then `path`. Every other setting keeps its
    // default.
    return std::make_shared<PBXFileReference>(sourceTree, filePath.lastComponent(), std::nullopt, fileType,
                                              fileType, std::move(path));
}

namespace {
// The comment written beside this object's own identifier: its name, else its path.
std::optional<std::string> keyComment(const PBXFileReference& file) {
    return file.nameOrPath();
}
// Evaluated when this file's statics are initialised, which registers the class and its key
// comment.
const bool registered = registerObjectClass<PBXFileReference, &keyComment>();
} // namespace

} // namespace loomfile
