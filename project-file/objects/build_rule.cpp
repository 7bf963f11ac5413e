// Build rules: decoding with their defaults, and entry.
#include "project-file/objects/build_rule.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/build_configuration.h"

#include <utility>

namespace loomfile {

PBXBuildRule::PBXBuildRule(std::string compiler, std::string type, bool editable,
                           std::optional<std::string> patterns, std::optional<std::string> ruleName,
                           std::vector<std::string> outputs, std::optional<std::vector<std::string>> inputs,
                           std::optional<std::vector<std::string>> outputFlags,
                           std::optional<std::string> ruleScript, std::optional<bool> oncePerArchitecture)
    : PBXObject(ObjectKind::PBXBuildRule), compilerSpec(std::move(compiler)),
      filePatterns(std::move(patterns)), fileType(std::move(type)), isEditable(editable),
      name(std::move(ruleName)), outputFiles(std::move(outputs)), inputFiles(std::move(inputs)),
      outputFilesCompilerFlags(std::move(outputFlags)), script(std::move(ruleScript)),
      runOncePerArchitecture(oncePerArchitecture) {}

PBXBuildRule::PBXBuildRule(ObjectDecoder& decoder)
    : PBXObject(ObjectKind::PBXBuildRule, decoder),
      compilerSpec(decoder.decodeStringIfPresent("compilerSpec").value_or(std::string())),
      filePatterns(decoder.decodeStringIfPresent("filePatterns")),
      fileType(decoder.decodeStringIfPresent("fileType").value_or(std::string())),
      isEditable(decoder.decodeFlagIfPresent("isEditable").value_or(false)),
      name(decoder.decodeStringIfPresent("name")),
      outputFiles(decoder.decodeStringArrayIfPresent("outputFiles").value_or(std::vector<std::string>())),
      inputFiles(decoder.decodeStringArrayIfPresent("inputFiles")),
      outputFilesCompilerFlags(decoder.decodeStringArrayIfPresent("outputFilesCompilerFlags")),
      script(decoder.decodeStringIfPresent("script")),
      runOncePerArchitecture(decoder.decodeFlagIfPresent("runOncePerArchitecture")) {}

PlistEntry PBXBuildRule::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary;
    dictionary.reserve(11);
    dictionary.appendUnchecked("isa", PlistValue(isa));
    dictionary.appendUnchecked("compilerSpec", PlistValue(compilerSpec));
    if (filePatterns)
        dictionary.appendUnchecked("filePatterns", PlistValue(*filePatterns));
    dictionary.appendUnchecked("fileType", PlistValue(fileType));
    dictionary.appendUnchecked("isEditable", PlistValue(isEditable ? "1" : "0"));
    if (name)
        dictionary.appendUnchecked("name", PlistValue(*name));
    dictionary.appendUnchecked("outputFiles", plistValue(outputFiles));
    if (inputFiles)
        dictionary.appendUnchecked("inputFiles", plistValue(*inputFiles));
    if (outputFilesCompilerFlags)
        dictionary.appendUnchecked("outputFilesCompilerFlags", plistValue(*outputFilesCompilerFlags));
    if (script)
        dictionary.appendUnchecked("script", PlistValue(*script));
    if (runOncePerArchitecture)
        dictionary.appendUnchecked("runOncePerArchitecture", PlistValue(*runOncePerArchitecture ? "1" : "0"));
    return {CommentedString(reference, std::string(isa)), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
