// Build phases: resolving and adding build files, names, the five phases without fields of their
// own, and the pairing of build files with their phases.
#include "project-file/objects/build_phase.h"

#include "project-file/core/decoding.h"
#include "project-file/core/identifier_key.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/shell_script_build_phase.h"

#include <algorithm>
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

std::optional<std::string> PBXBuildPhase::fileComment(const PBXObject& phase,
                                                      const PBXObjectReference& reference) {
    const PBXBuildFile* file = reference.resolvedExactly<PBXBuildFile>();
    std::string comment = file ? file->label().value_or("(null)") : std::string("(null)");
    comment += " in ";
    comment += static_cast<const PBXBuildPhase&>(phase).name().value_or(std::string());
    return comment;
}

std::vector<PBXBuildPhaseFile> buildPhaseFilesByIdentifier(const PBXObjects& objects) {
    // The phases that won their identifier, visited in section order so that a build file listed by
    // several phases always pairs with the same one, whatever the dictionaries' hash order.
    auto phases = objects.buildPhases<PBXBuildPhase>();
    auto sectionRank = [](ObjectKind kind) {
        return std::find(kSectionOrder.begin(), kSectionOrder.end(), kind) - kSectionOrder.begin();
    };
    std::sort(phases.begin(), phases.end(), [&](const auto& a, const auto& b) {
        auto rankA = sectionRank(a->kind()), rankB = sectionRank(b->kind());
        return rankA != rankB ? rankA < rankB : a->uuid() < b->uuid();
    });

    // Every listing in that order; then by identifier, the first listing of each build file.
    struct Listing {
        IdentifierKey key;
        std::string_view identifier;
        std::size_t order;
        PBXBuildFile* file;
        const std::shared_ptr<PBXBuildPhase>* phase;
    };
    std::vector<Listing> listings;
    for (const auto& phase : phases) {
        if (!phase->fileReferences)
            continue;
        for (const ReferencePtr& reference : *phase->fileReferences)
            if (PBXBuildFile* file = reference->resolvedExactly<PBXBuildFile>())
                listings.push_back(
                    {IdentifierKey(reference->value()), reference->value(), listings.size(), file, &phase});
    }
    std::sort(listings.begin(), listings.end(), [](const Listing& a, const Listing& b) {
        const int order = IdentifierKey::compare(a.key, a.identifier, b.key, b.identifier);
        return order != 0 ? order < 0 : a.order < b.order;
    });
    std::vector<PBXBuildPhaseFile> pairs;
    pairs.reserve(listings.size());
    for (std::size_t i = 0; i < listings.size(); ++i) {
        if (i > 0 && listings[i].identifier == listings[i - 1].identifier)
            continue;
        // A build file that no shared_ptr owns cannot be handed out in a pair.
        auto owned = listings[i].file->weak_from_this().lock();
        if (owned)
            pairs.push_back(PBXBuildPhaseFile{std::move(owned), *listings[i].phase});
    }
    return pairs;
}

std::map<std::string, PBXBuildPhaseFile> buildPhaseFileByBuildFile(const PBXObjects& objects) {
    std::map<std::string, PBXBuildPhaseFile> pairs;
    for (PBXBuildPhaseFile& pair : buildPhaseFilesByIdentifier(objects)) {
        std::string identifier = pair.buildFile->uuid();
        pairs.emplace_hint(pairs.end(), std::move(identifier), std::move(pair));
    }
    return pairs;
}

// ---- Registration ----

namespace {

template <class Phase> std::optional<std::string> phaseComment(const Phase& phase) {
    return static_cast<const PBXBuildPhase&>(phase).name();
}

const bool registered =
    registerObjectClass<PBXSourcesBuildPhase, &phaseComment<PBXSourcesBuildPhase>>() &&
    registerObjectClass<PBXFrameworksBuildPhase, &phaseComment<PBXFrameworksBuildPhase>>() &&
    registerObjectClass<PBXResourcesBuildPhase, &phaseComment<PBXResourcesBuildPhase>>() &&
    registerObjectClass<PBXHeadersBuildPhase, &phaseComment<PBXHeadersBuildPhase>>() &&
    registerObjectClass<PBXRezBuildPhase, &phaseComment<PBXRezBuildPhase>>();

} // namespace

} // namespace loomfile
