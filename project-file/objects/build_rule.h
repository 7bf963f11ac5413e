// Build rules: how a target processes files of a type or name pattern.
#pragma once

#include "project-file/core/object.h"
#include "project-file/core/plist_entry.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXBuildRule final : public PBXObject {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXBuildRule);
    static constexpr std::string_view isa = "PBXBuildRule";

    std::string compilerSpec;
    std::optional<std::string> filePatterns;
    std::string fileType;
    bool isEditable = false;
    std::optional<std::string> name;
    std::vector<std::string> outputFiles;
    std::optional<std::vector<std::string>> inputFiles;
    std::optional<std::vector<std::string>> outputFilesCompilerFlags;
    std::optional<std::string> script;
    std::optional<bool> runOncePerArchitecture;

    explicit PBXBuildRule(std::string compilerSpec = {}, std::string fileType = {}, bool isEditable = false,
                          std::optional<std::string> filePatterns = std::nullopt,
                          std::optional<std::string> name = std::nullopt,
                          std::vector<std::string> outputFiles = {},
                          std::optional<std::vector<std::string>> inputFiles = std::nullopt,
                          std::optional<std::vector<std::string>> outputFilesCompilerFlags = std::nullopt,
                          std::optional<std::string> script = std::nullopt,
                          std::optional<bool> runOncePerArchitecture = std::nullopt);
    explicit PBXBuildRule(ObjectDecoder& decoder);

    auto fields() const {
        return std::tie(compilerSpec, filePatterns, fileType, isEditable, name, outputFiles, inputFiles,
                        outputFilesCompilerFlags, script, runOncePerArchitecture);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXBuildRule, PBXObject>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
