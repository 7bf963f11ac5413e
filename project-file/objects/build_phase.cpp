// Build phases: decoding, resolving and adding build files, names and the shared entry part.
#include "project-file/objects/build_phase.h"

#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/shell_script_build_phase.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace loomfile {

PBXBuildPhase::PBXBuildPhase(ObjectKind kind, const std::vector<PBXBuildFile*>& files,
                             std::optional<std::vector<std::string>> inputLists,
                             std::optional<std::vector<std::string>> outputLists, std::uint64_t mask,
                             bool deploymentOnly)
    : PBXContainerItem(kind), buildActionMask(mask), fileReferences(detail::referencesOf(files)),
      inputFileListPaths(std::move(inputLists)), outputFileListPaths(std::move(outputLists)),
      runOnlyForDeploymentPostprocessing(deploymentOnly) {
    for (PBXBuildFile* file : files)
        if (file)
            file->buildPhase = link();
}

PBXBuildPhase::PBXBuildPhase(ObjectKind kind, ObjectDecoder& decoder)
    : PBXContainerItem(kind, decoder),
      buildActionMask(decoder.decodeIntIfPresent("buildActionMask").value_or(defaultBuildActionMask)),
      fileReferences(decoder.decodeReferencesIfPresent("files")),
      inputFileListPaths(decoder.decodeStringArrayIfPresent("inputFileListPaths")),
      outputFileListPaths(decoder.decodeStringArrayIfPresent("outputFileListPaths")),
      runOnlyForDeploymentPostprocessing(
          decoder.decodeFlagIfPresent("runOnlyForDeploymentPostprocessing").value_or(false)) {}

std::weak_ptr<PBXBuildPhase> PBXBuildPhase::link() {
    if (auto owned = weak_from_this(); !owned.expired())
        return owned;
    if (!lifeToken_)
        lifeToken_ = std::make_shared<char>();
    return std::shared_ptr<PBXBuildPhase>(lifeToken_, this);
}

std::optional<std::vector<PBXBuildFile*>> PBXBuildPhase::files() const {
    if (!fileReferences)
        return std::nullopt;
    return detail::resolveAllExactly<PBXBuildFile>(*fileReferences);
}

void PBXBuildPhase::setFiles(const std::optional<std::vector<PBXBuildFile*>>& files) {
    if (!files) {
        fileReferences.reset();
        return;
    }
    auto self = link();
    for (PBXBuildFile* file : *files)
        if (file)
            file->buildPhase = self;
    fileReferences = detail::referencesOf(*files);
}

BuildPhase PBXBuildPhase::buildPhase() const {
    // Every concrete phase overrides this; only code that made the base class itself gets here.
    std::fputs("This property must be overriden\n", stderr);
    std::abort();
}

std::optional<std::string> PBXBuildPhase::name() const {
    switch (kind()) {
    case ObjectKind::PBXSourcesBuildPhase:
        return "Sources";
    case ObjectKind::PBXFrameworksBuildPhase:
        return "Frameworks";
    case ObjectKind::PBXResourcesBuildPhase:
        return "Resources";
    case ObjectKind::PBXHeadersBuildPhase:
        return "Headers";
    case ObjectKind::PBXRezBuildPhase:
        return "Rez";
    case ObjectKind::PBXCopyFilesBuildPhase:
        return static_cast<const PBXCopyFilesBuildPhase&>(*this).name.value_or("CopyFiles");
    case ObjectKind::PBXShellScriptBuildPhase:
        return static_cast<const PBXShellScriptBuildPhase&>(*this).name.value_or("ShellScript");
    default:
        // No other class is a build phase.
        return std::nullopt;
    }
}

PBXBuildFile& PBXBuildPhase::add(const PBXFileElement& element) {
    auto current = files();
    if (current) {
        for (PBXBuildFile* file : *current)
            if (file->fileReference && *file->fileReference == *element.reference())
                return *file;
    }
    auto store = detail::requireStore(*this);
    auto file = std::make_shared<PBXBuildFile>(&element);
    store->add(file);
    // A phase without a file list gets one: the new build file must be listed somewhere, or the
    // writer (which writes only listed build files) would silently drop it.
    if (!current)
        current.emplace();
    current->push_back(file.get());
    setFiles(current);
    return *file;
}

PlistDictionary PBXBuildPhase::plistDictionary() const {
    PlistDictionary dictionary = PBXContainerItem::plistDictionary();
    dictionary.reserve(dictionary.size() + 6);
    dictionary.appendUnchecked("buildActionMask", PlistValue(std::to_string(buildActionMask)));
    if (fileReferences) {
        const std::string suffix = " in " + name().value_or(std::string());
        PlistValue::Array files;
        files.reserve(fileReferences->size());
        for (const ReferencePtr& reference : *fileReferences) {
            const PBXBuildFile* file = reference->resolvedExactly<PBXBuildFile>();
            std::string comment = file ? file->label().value_or("(null)") : std::string("(null)");
            comment += suffix;
            files.emplace_back(CommentedString(reference->value(), std::move(comment)));
        }
        dictionary.appendUnchecked("files", PlistValue(std::move(files)));
    }
    if (inputFileListPaths)
        dictionary.appendUnchecked("inputFileListPaths", plistValue(*inputFileListPaths));
    if (outputFileListPaths)
        dictionary.appendUnchecked("outputFileListPaths", plistValue(*outputFileListPaths));
    dictionary.appendUnchecked("runOnlyForDeploymentPostprocessing",
                               PlistValue(runOnlyForDeploymentPostprocessing ? "1" : "0"));
    return dictionary;
}

PlistEntry PBXBuildPhase::entry(const std::string& reference, PlistDictionary dictionary) const {
    dictionary.appendUnchecked("isa", PlistValue(isaName()));
    return {CommentedString(reference, name()), PlistValue(std::move(dictionary))};
}

// ---- The five phases without fields of their own ----

#define LOOMFILE_SIMPLE_BUILD_PHASE(Class)                                                                   \
    Class::Class(                                                                                            \
        const std::vector<PBXBuildFile*>& files, std::optional<std::vector<std::string>> inputLists,         \
        std::optional<std::vector<std::string>> outputLists, std::uint64_t mask, bool deploymentOnly)        \
        : PBXBuildPhase(ObjectKind::Class, files, std::move(inputLists), std::move(outputLists), mask,       \
                        deploymentOnly) {}                                                                   \
    Class::Class(ObjectDecoder& decoder) : PBXBuildPhase(ObjectKind::Class, decoder) {}                      \
    PlistEntry Class::plistKeyAndValue(const std::string& reference) const {                                 \
        return entry(reference, plistDictionary());                                                          \
    }

LOOMFILE_SIMPLE_BUILD_PHASE(PBXSourcesBuildPhase)
LOOMFILE_SIMPLE_BUILD_PHASE(PBXFrameworksBuildPhase)
LOOMFILE_SIMPLE_BUILD_PHASE(PBXResourcesBuildPhase)
LOOMFILE_SIMPLE_BUILD_PHASE(PBXHeadersBuildPhase)
LOOMFILE_SIMPLE_BUILD_PHASE(PBXRezBuildPhase)

#undef LOOMFILE_SIMPLE_BUILD_PHASE

} // namespace loomfile
