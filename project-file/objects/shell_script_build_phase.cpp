// The shell-script build phase: decoding with its own flag defaults, and entry.
#include "project-file/objects/shell_script_build_phase.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/build_configuration.h"

#include <utility>

namespace loomfile {

PBXShellScriptBuildPhase::PBXShellScriptBuildPhase(
    const std::vector<PBXBuildFile*>& files, std::optional<std::string> phaseName,
    std::vector<std::string> inputs, std::vector<std::string> outputs,
    std::optional<std::vector<std::string>> inputLists, std::optional<std::vector<std::string>> outputLists,
    std::string shell, std::optional<std::string> script, std::uint64_t mask, bool deploymentOnly,
    bool showEnvironment, bool alwaysRun, std::optional<std::string> dependencies)
    : PBXBuildPhase(ObjectKind::PBXShellScriptBuildPhase, files, std::move(inputLists),
                    std::move(outputLists), mask, deploymentOnly),
      name(std::move(phaseName)), inputPaths(std::move(inputs)), outputPaths(std::move(outputs)),
      shellPath(std::move(shell)), shellScript(std::move(script)), showEnvVarsInLog(showEnvironment),
      alwaysOutOfDate(alwaysRun), dependencyFile(std::move(dependencies)) {}

PBXShellScriptBuildPhase::PBXShellScriptBuildPhase(ObjectDecoder& decoder)
    : PBXBuildPhase(ObjectKind::PBXShellScriptBuildPhase, decoder),
      name(decoder.decodeStringIfPresent("name")),
      inputPaths(decoder.decodeStringArrayIfPresent("inputPaths").value_or(std::vector<std::string>())),
      outputPaths(decoder.decodeStringArrayIfPresent("outputPaths").value_or(std::vector<std::string>())),
      shellPath(decoder.decodeStringIfPresent("shellPath")),
      shellScript(decoder.decodeStringIfPresent("shellScript")),
      showEnvVarsInLog(decoder.decodeFlagIfPresent("showEnvVarsInLog").value_or(true)),
      alwaysOutOfDate(decoder.decodeFlagIfPresent("alwaysOutOfDate").value_or(false)),
      dependencyFile(decoder.decodeStringIfPresent("dependencyFile")) {}

PlistEntry PBXShellScriptBuildPhase::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary = plistDictionary();
    dictionary.reserve(dictionary.size() + 9);
    if (shellPath)
        dictionary.appendUnchecked("shellPath", PlistValue(*shellPath));
    dictionary.appendUnchecked("inputPaths", plistValue(inputPaths));
    if (name)
        dictionary.appendUnchecked("name", PlistValue(*name));
    dictionary.appendUnchecked("outputPaths", plistValue(outputPaths));
    if (shellScript)
        dictionary.appendUnchecked("shellScript", PlistValue(*shellScript));
    if (dependencyFile)
        dictionary.appendUnchecked("dependencyFile", PlistValue(*dependencyFile));
    // Both flags are written only when they differ from what a missing key reads as.
    if (!showEnvVarsInLog)
        dictionary.appendUnchecked("showEnvVarsInLog", PlistValue("0"));
    if (alwaysOutOfDate)
        dictionary.appendUnchecked("alwaysOutOfDate", PlistValue("1"));
    return entry(reference, std::move(dictionary));
}

} // namespace loomfile
