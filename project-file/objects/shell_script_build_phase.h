// The shell-script (run-script) build phase: runs a script with declared inputs and outputs.
#pragma once

#include "project-file/objects/build_phase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXShellScriptBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXShellScriptBuildPhase);
    static constexpr std::string_view isa = "PBXShellScriptBuildPhase";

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
    auto fields() const {
        return std::tie(name, inputPaths, outputPaths, shellPath, shellScript, showEnvVarsInLog,
                        alwaysOutOfDate, dependencyFile);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXShellScriptBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
