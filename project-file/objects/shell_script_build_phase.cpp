// The shell-script build phase: construction, and decoding and entry by its table.
#include "project-file/objects/shell_script_build_phase.h"

#include "project-file/core/decoding.h"

#include <utility>

namespace loomfile {

// The first entry of kKinds becomes the base's kind; the base keeps the files, file-list paths,
// mask and deployment flag, and the rest fill this class's fields.
PBXShellScriptBuildPhase::PBXShellScriptBuildPhase(
    const std::vector<PBXBuildFile*>& files, std::optional<std::string> phaseName,
    std::vector<std::string> inputs, std::vector<std::string> outputs,
    std::optional<std::vector<std::string>> inputLists, std::optional<std::vector<std::string>> outputLists,
    std::string shell, std::optional<std::string> script, std::uint64_t mask, bool deploymentOnly,
    bool showEnvironment, bool alwaysRun, std::optional<std::string> dependencies)
    : PBXBuildPhase(kKinds.first, files, std::move(inputLists), std::move(outputLists), mask, deploymentOnly),
      name(std::move(phaseName)), inputPaths(std::move(inputs)), outputPaths(std::move(outputs)),
      shellPath(std::move(shell)), shellScript(std::move(script)), showEnvVarsInLog(showEnvironment),
      alwaysOutOfDate(alwaysRun), dependencyFile(std::move(dependencies)) {}

PBXShellScriptBuildPhase::PBXShellScriptBuildPhase(ObjectDecoder& decoder)
    : PBXBuildPhase(kKinds.first, decoder) {
    // The base constructor reads its own keys first, then the table fills this class's fields,
    // with missing flags taking their table defaults.
    readFields(*this, decoder, fieldsOf<PBXShellScriptBuildPhase>);
}

namespace {
std::optional<std::string> keyComment(const PBXShellScriptBuildPhase& phase) {
    // The cast reaches the base's name(), which the `name` field hides, so an unnamed phase still
    // gets the base's fallback as its key comment.
    return static_cast<const PBXBuildPhase&>(phase).name();
}
// Registration happens during static initialisation of this file; the flag itself is never read.
const bool registered = registerObjectClass<PBXShellScriptBuildPhase, &keyComment>();
} // namespace

} // namespace loomfile
