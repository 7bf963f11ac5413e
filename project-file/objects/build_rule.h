// Build rules: how a target processes files of a type or name pattern.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/object.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {

// A build rule is a plain object with no references to other objects, so it needs no resolving.
// Only `filePatterns`, `name`, `inputFiles`, `outputFilesCompilerFlags`, `script` and
// `runOncePerArchitecture` can be absent.
class PBXBuildRule final : public PBXObject {
public:
    LOOMFILE_KIND(PBXBuildRule);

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

    // With no arguments, this makes a rule with empty compiler spec, file type and outputs, not
    // editable, and every optional field absent.
    explicit PBXBuildRule(std::string compilerSpec = {}, std::string fileType = {}, bool isEditable = false,
                          std::optional<std::string> filePatterns = std::nullopt,
                          std::optional<std::string> name = std::nullopt,
                          std::vector<std::string> outputFiles = {},
                          std::optional<std::vector<std::string>> inputFiles = std::nullopt,
                          std::optional<std::vector<std::string>> outputFilesCompilerFlags = std::nullopt,
                          std::optional<std::string> script = std::nullopt,
                          std::optional<bool> runOncePerArchitecture = std::nullopt);
    explicit PBXBuildRule(ObjectDecoder& decoder);
};

// `compilerSpec`, `fileType` and `outputFiles` are defaulted rules given no default value, and
// `isEditable` defaults to false. The other fields are optional, so a missing key stays apart from
// an empty value.
template <>
inline constexpr auto fieldsOf<PBXBuildRule> = fieldTable(
    fieldsOf<PBXObject>, rule::defaulted("compilerSpec", &PBXBuildRule::compilerSpec),
    rule::optional("filePatterns", &PBXBuildRule::filePatterns),
    rule::defaulted("fileType", &PBXBuildRule::fileType),
    rule::defaulted("isEditable", &PBXBuildRule::isEditable, false),
    rule::optional("name", &PBXBuildRule::name), rule::defaulted("outputFiles", &PBXBuildRule::outputFiles),
    rule::optional("inputFiles", &PBXBuildRule::inputFiles),
    rule::optional("outputFilesCompilerFlags", &PBXBuildRule::outputFilesCompilerFlags),
    rule::optional("script", &PBXBuildRule::script),
    rule::optional("runOncePerArchitecture", &PBXBuildRule::runOncePerArchitecture));

} // namespace loomfile
