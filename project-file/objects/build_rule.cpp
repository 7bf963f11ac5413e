// Build rules: construction, and decoding and entry by their table.
#include "project-file/objects/build_rule.h"

#include "project-file/core/decoding.h"

#include <utility>

namespace loomfile {

// The arguments come in a different order from the fields (the type before the patterns, the
// editable flag third), and each is moved into the field of the same meaning; the kind is
// `kKinds.first`.
PBXBuildRule::PBXBuildRule(std::string compiler, std::string type, bool editable,
                           std::optional<std::string> patterns, std::optional<std::string> ruleName,
                           std::vector<std::string> outputs, std::optional<std::vector<std::string>> inputs,
                           std::optional<std::vector<std::string>> outputFlags,
                           std::optional<std::string> ruleScript, std::optional<bool> oncePerArchitecture)
    : PBXObject(kKinds.first), compilerSpec(std::move(compiler)), filePatterns(std::move(patterns)),
      fileType(std::move(type)), isEditable(editable), name(std::move(ruleName)),
      outputFiles(std::move(outputs)), inputFiles(std::move(inputs)),
      outputFilesCompilerFlags(std::move(outputFlags)), script(std::move(ruleScript)),
      runOncePerArchitecture(oncePerArchitecture) {}

// The base constructor decodes what every object has; `readFields` then fills this rule's own
// fields from the decoder by the table in build_rule.h.
PBXBuildRule::PBXBuildRule(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXBuildRule>);
}

namespace {
// Every build rule gets the same key comment, the class's `isa` text, whatever its fields hold.
std::optional<std::string> keyComment(const PBXBuildRule&) {
    return std::string(PBXBuildRule::isa);
}
// The bool exists only so that the registration runs when this file's statics are initialised.
const bool registered = registerObjectClass<PBXBuildRule, &keyComment>();
} // namespace

} // namespace loomfile
