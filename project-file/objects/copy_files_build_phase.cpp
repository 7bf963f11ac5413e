// The copy-files build phase: destination codes, and decoding and entry by its table.
#include "project-file/objects/copy_files_build_phase.h"

#include "project-file/core/decoding.h"

#include <utility>

namespace loomfile {

// Accepts exactly the codes the enumeration defines; for example 16 gives productsDirectory, while
// 2 or 8 give none.
std::optional<PBXCopyFilesBuildPhase::SubFolder>
PBXCopyFilesBuildPhase::subFolderFromRawValue(std::uint64_t raw) {
    switch (raw) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        // Safe to cast here because each listed case equals an enumerator's value.
        return static_cast<SubFolder>(raw);
    default:
        return std::nullopt;
    }
}

// The mask, files and deployment flag go to the base; the destination and name stay on this class.
PBXCopyFilesBuildPhase::PBXCopyFilesBuildPhase(std::optional<std::string> path,
                                               std::optional<SubFolder> subfolder,
                                               std::optional<std::string> phaseName, std::uint64_t mask,
                                               const std::vector<PBXBuildFile*>& files, bool deploymentOnly)
    : PBXBuildPhase(kKinds.first, files, std::nullopt, std::nullopt, mask, deploymentOnly),
      dstPath(std::move(path)), dstSubfolderSpec(subfolder), name(std::move(phaseName)) {}

PBXCopyFilesBuildPhase::PBXCopyFilesBuildPhase(ObjectDecoder& decoder)
    : PBXBuildPhase(kKinds.first, decoder) {
    // The base constructor has read the shared phase keys; this table adds dstPath, name and the
    // custom destination reader.
    readFields(*this, decoder, fieldsOf<PBXCopyFilesBuildPhase>);
}

void PBXCopyFilesBuildPhase::readSubfolder(PBXCopyFilesBuildPhase& phase, const ObjectDecoder& decoder) {
    // A number that is no destination code leaves the destination absent rather than failing.
    if (auto code = decoder.decodeIntIfPresent("dstSubfolderSpec"))
        phase.dstSubfolderSpec = subFolderFromRawValue(*code);
}

// Writes the code in decimal, so frameworks becomes "10"; an absent destination writes no key.
void PBXCopyFilesBuildPhase::writeSubfolder(const PBXCopyFilesBuildPhase& phase,
                                            PlistDictionary& dictionary) {
    if (phase.dstSubfolderSpec)
        dictionary.appendUnchecked("dstSubfolderSpec",
                                   PlistValue(std::to_string(rawValue(*phase.dstSubfolderSpec))));
}

namespace {
std::optional<std::string> keyComment(const PBXCopyFilesBuildPhase& phase) {
    // The cast is needed because the field `name` hides the base's name() method. Through the base
    // the key comment gets its fallback when no name is set.
    return static_cast<const PBXBuildPhase&>(phase).name();
}
// Registers the class with its key comment during static initialisation; the flag only forces that
// call.
const bool registered = registerObjectClass<PBXCopyFilesBuildPhase, &keyComment>();
} // namespace

} // namespace loomfile
