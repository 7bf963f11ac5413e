// Collects, orders and lays out the objects of each section; the layout runs on several threads.
#include "project-file/writer/sections.h"

#include "platform/concurrency/thread_pool.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/project_text.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/writer/sorting.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <string_view>
#include <vector>

namespace loomfile {

namespace {

using K = ObjectKind;

/// Where a section's entries come from: the objects' own entries, or (for build files) the
/// pairing of build files with the phases that list them.
enum class Source : std::uint8_t { object, buildPhaseFile };

struct Section {
    ObjectKind kind;
    Source source;
};

// The fixed order of the sections in a file.
constexpr std::array<Section, kObjectKindCount> kSections = {{
    {K::PBXAggregateTarget, Source::object},
    {K::PBXBuildFile, Source::buildPhaseFile},
    {K::PBXBuildRule, Source::object},
    {K::PBXContainerItemProxy, Source::object},
    {K::PBXCopyFilesBuildPhase, Source::object},
    {K::PBXFileReference, Source::object},
    {K::PBXFrameworksBuildPhase, Source::object},
    {K::PBXGroup, Source::object},
    {K::PBXHeadersBuildPhase, Source::object},
    {K::PBXLegacyTarget, Source::object},
    {K::PBXNativeTarget, Source::object},
    {K::PBXProject, Source::object},
    {K::PBXReferenceProxy, Source::object},
    {K::PBXResourcesBuildPhase, Source::object},
    {K::PBXRezBuildPhase, Source::object},
    {K::PBXShellScriptBuildPhase, Source::object},
    {K::PBXSourcesBuildPhase, Source::object},
    {K::PBXTargetDependency, Source::object},
    {K::PBXVariantGroup, Source::object},
    {K::XCBuildConfiguration, Source::object},
    {K::XCConfigurationList, Source::object},
    {K::XCRemoteSwiftPackageReference, Source::object},
    {K::XCSwiftPackageProductDependency, Source::object},
    {K::XCVersionGroup, Source::object},
}};

/// One object in output order.
struct Item {
    const PBXObject* object = nullptr;       ///< every source but build files
    const PBXBuildPhaseFile* pair = nullptr; ///< build files
    std::uint8_t section = 0;
    bool opensSection = false;
    bool closesSection = false;
};

PlistEntry entryOf(const Item& item) {
    return item.pair ? item.pair->plistKeyAndValue(item.pair->buildFile->uuid())
                     : item.object->plistKeyAndValue(item.object->uuid());
}

void markSection(std::vector<Item>& items, std::size_t begin) {
    if (items.size() == begin)
        return;
    items[begin].opensSection = true;
    items.back().closesSection = true;
}

} // namespace

void appendObjectSections(std::string& out, const PBXObjects& objects, PBXFileOrder fileListOrder,
                          std::size_t threads) {
    // Collect every section's objects in output order on this thread; the snapshots keep them alive.
    std::vector<std::vector<ObjectPtr>> snapshots;
    snapshots.reserve(kSections.size());
    std::map<std::string, PBXBuildPhaseFile> pairs;
    std::vector<Item> items;
    items.reserve(objects.size());

    for (std::size_t s = 0; s < kSections.size(); ++s) {
        const Section& section = kSections[s];
        const std::size_t begin = items.size();
        const auto sectionIndex = static_cast<std::uint8_t>(s);
        if (section.source == Source::buildPhaseFile) {
            pairs = objects.buildPhaseFileByBuildFile();
            std::vector<const PBXBuildPhaseFile*> ordered;
            ordered.reserve(pairs.size());
            // The map is ordered by identifier already.
            for (const auto& [identifier, pair] : pairs)
                ordered.push_back(&pair);
            if (fileListOrder == PBXFileOrder::byFilename) {
                const BuildFileSectionOrder order{fileListOrder};
                mergeSort(ordered, [&order](const PBXBuildPhaseFile* a, const PBXBuildPhaseFile* b) {
                    return order(*a, *b);
                });
            }
            for (const PBXBuildPhaseFile* pair : ordered)
                items.push_back({pair->buildFile.get(), pair, sectionIndex});
        } else {
            const bool byFilename =
                section.kind == K::PBXFileReference && fileListOrder == PBXFileOrder::byFilename;
            std::vector<ObjectPtr>& snapshot = snapshots.emplace_back(
                byFilename ? objects.objects(section.kind) : objects.objectsByIdentifier(section.kind));
            if (byFilename) {
                const FileReferenceSectionOrder order{fileListOrder};
                mergeSort(snapshot, [&order](const ObjectPtr& a, const ObjectPtr& b) {
                    return order(static_cast<const PBXFileElement&>(*a),
                                 static_cast<const PBXFileElement&>(*b));
                });
            }
            for (const ObjectPtr& object : snapshot)
                items.push_back({object.get(), nullptr, sectionIndex});
        }
        markSection(items, begin);
    }

    // One entry's text; false after storing the entry's error.
    auto render = [&items](std::string& text, std::size_t i, std::exception_ptr& error) {
        const Item& item = items[i];
        const ObjectKind kind = kSections[item.section].kind;
        const std::string_view name = isaName(kind);
        if (item.opensSection)
            appendSectionBegin(text, name);
        try {
            const PlistEntry entry = entryOf(item);
            appendObjectEntry(text, entry.key, entry.value, !item.object->writtenOnOneLine());
        } catch (...) {
            error = std::current_exception();
            return false;
        }
        if (item.closesSection)
            appendSectionEnd(text, name);
        return true;
    };

    if (threads == 1 || concurrency::hardwareThreads() == 1) {
        // One thread: straight into the output, which is left as it was on an error.
        const std::size_t start = out.size();
        std::exception_ptr error;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!render(out, i, error)) {
                out.resize(start);
                std::rethrow_exception(error);
            }
        }
        return;
    }

    // Lay out chunks of entries in parallel; each chunk renders into its own text and stops at its
    // first failing entry, so the first failing chunk holds the first failure in output order.
    constexpr std::size_t kChunk = 64;
    const std::size_t chunks = (items.size() + kChunk - 1) / kChunk;
    std::vector<std::string> texts(chunks);
    std::vector<std::exception_ptr> errors(chunks);
    concurrency::concurrentChunks(
        items.size(), kChunk,
        [&](std::size_t chunk, std::size_t begin, std::size_t end) {
            std::string& text = texts[chunk];
            text.reserve((end - begin) * 256);
            for (std::size_t i = begin; i < end; ++i)
                if (!render(text, i, errors[chunk]))
                    return;
        },
        threads);

    std::size_t total = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        if (errors[c])
            std::rethrow_exception(errors[c]);
        total += texts[c].size();
    }
    out.reserve(out.size() + total + 128);
    for (const std::string& text : texts)
        out.append(text);
}

} // namespace loomfile
