// The shell-script (run-script) build phase: runs a script with declared inputs and outputs.
#pragma once

#include "project-file/objects/build_phase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loomfile {

class PBXShellScriptBuildPhase final : public PBXBuildPhase {
public:
    LOOMFILE_KIND(PBXShellScriptBuildPhase);

    /// The phase's own name; `PBXBuildPhase::name()` falls back to "ShellScript" without it.
    std::optional<std::string> name;
    std::vector<std::string> inputPaths;
    std::vector<std::string> outputPaths;
    std::optional<std::string> shellPath;
    std::optional<std::string> shellScript;
    /// Read as true when the file does not say; written only when false.
    bool showEnvVarsInLog = true;
    /// Read as false when the file does not say; written only when true.
    bool alwaysOutOfDate = false;
    std::optional<std::string> dependencyFile;

    explicit PBXShellScriptBuildPhase(
        const std::vector<PBXBuildFile*>& files = {}, std::optional<std::string> name = std::nullopt,
        std::vector<std::string> inputPaths = {}, std::vector<std::string> outputPaths = {},
        std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
        std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
        std::string shellPath = "/bin/sh", std::optional<std::string> shellScript = std::nullopt,
        std::uint64_t buildActionMask = defaultBuildActionMask,
        bool runOnlyForDeploymentPostprocessing = false, bool showEnvVarsInLog = true,
        bool alwaysOutOfDate = false, std::optional<std::string> dependencyFile = std::nullopt);
    explicit PBXShellScriptBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::runScript; }
};

// Both flags are written only when they differ from what a missing key reads as.
template <>
inline constexpr auto fieldsOf<PBXShellScriptBuildPhase> =
    fieldTable(fieldsOf<PBXBuildPhase>, rule::optional("name", &PBXShellScriptBuildPhase::name),
               rule::defaulted("inputPaths", &PBXShellScriptBuildPhase::inputPaths),
               rule::defaulted("outputPaths", &PBXShellScriptBuildPhase::outputPaths),
               rule::optional("shellPath", &PBXShellScriptBuildPhase::shellPath),
               rule::optional("shellScript", &PBXShellScriptBuildPhase::shellScript),
               rule::defaulted("showEnvVarsInLog", &PBXShellScriptBuildPhase::showEnvVarsInLog, true)
                   .written(Write::whenNotDefault),
               rule::defaulted("alwaysOutOfDate", &PBXShellScriptBuildPhase::alwaysOutOfDate, false)
                   .written(Write::whenNotDefault),
               rule::optional("dependencyFile", &PBXShellScriptBuildPhase::dependencyFile));

} // namespace loomfile
