// The store's build-phase queries: all phases by identifier, and each listed build file with its phase.
#include "project-file/core/objects.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace loomfile {

namespace {
using K = ObjectKind;

// When phases of several classes share an identifier, the class that comes first here wins.
constexpr std::array<ObjectKind, 7> kPhaseMergeOrder = {
    K::PBXCopyFilesBuildPhase,  K::PBXSourcesBuildPhase, K::PBXShellScriptBuildPhase,
    K::PBXResourcesBuildPhase,  K::PBXHeadersBuildPhase, K::PBXRezBuildPhase,
    K::PBXFrameworksBuildPhase,
};

// The order of the phase sections in a written file: by class name.
constexpr std::array<ObjectKind, 7> kPhaseSectionOrder = {
    K::PBXCopyFilesBuildPhase, K::PBXFrameworksBuildPhase, K::PBXHeadersBuildPhase,
    K::PBXResourcesBuildPhase, K::PBXRezBuildPhase,        K::PBXShellScriptBuildPhase,
    K::PBXSourcesBuildPhase,
};
} // namespace

std::vector<std::shared_ptr<PBXBuildPhase>> PBXObjects::buildPhases() const {
    std::vector<std::shared_ptr<PBXBuildPhase>> phases;
    std::unordered_set<std::string_view> identifiers;
    for (ObjectKind kind : kPhaseMergeOrder) {
        for (const ObjectPtr& object : objectsByIdentifier(kind)) {
            if (identifiers.insert(object->uuid()).second)
                phases.push_back(std::static_pointer_cast<PBXBuildPhase>(object));
        }
    }
    return phases;
}

std::map<std::string, PBXBuildPhaseFile> PBXObjects::buildPhaseFileByBuildFile() const {
    // The phases that won their identifier, visited in section order so that a build file listed by
    // several phases always pairs with the same one, whatever the dictionaries' hash order.
    auto phases = buildPhases();
    auto sectionRank = [](ObjectKind kind) {
        return std::find(kPhaseSectionOrder.begin(), kPhaseSectionOrder.end(), kind) -
               kPhaseSectionOrder.begin();
    };
    std::sort(phases.begin(), phases.end(), [&](const auto& a, const auto& b) {
        auto rankA = sectionRank(a->kind()), rankB = sectionRank(b->kind());
        return rankA != rankB ? rankA < rankB : a->uuid() < b->uuid();
    });

    std::map<std::string, PBXBuildPhaseFile> pairs;
    for (const auto& phase : phases) {
        if (!phase->fileReferences)
            continue;
        for (const ReferencePtr& reference : *phase->fileReferences) {
            PBXBuildFile* file = reference->resolvedExactly<PBXBuildFile>();
            if (!file)
                continue;
            // A build file that no shared_ptr owns cannot be handed out in a pair.
            auto owned = file->weak_from_this().lock();
            if (!owned)
                continue;
            pairs.try_emplace(reference->value(), PBXBuildPhaseFile{std::move(owned), phase});
        }
    }
    return pairs;
}

} // namespace loomfile
