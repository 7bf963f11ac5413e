// Collects, orders and lays out the objects of each section; the layout runs on several threads.
#include "project-file/writer/sections.h"

#include "platform/concurrency/thread_pool.h"
#include "project-file/core/object_kind.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/project_text.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/writer/sorting.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace loomfile {

namespace {

/// One object in output order.
struct Item {
    const PBXObject* object = nullptr;       ///< every source but build files
    const PBXBuildPhaseFile* pair = nullptr; ///< build files
    std::uint8_t section = 0;
    bool opensSection = false;
    bool closesSection = false;
};


void markSection(std::vector<Item>& items, std::size_t begin) {
    if (items.size() == begin)
        return;
    items[begin].opensSection = true;
    items.back().closesSection = true;
}

/// Every section's objects in output order, each section's first and last marked. The snapshots
/// and pairs keep the objects alive while they are laid out.
struct Collected {
    std::vector<std::vector<ObjectPtr>> snapshots;
    std::vector<PBXBuildPhaseFile> pairs;
    std::vector<Item> items;
};

/// The build files that phases list, in their section's order.
void collectBuildFiles(Collected& collected, const PBXObjects& objects, PBXFileOrder fileListOrder,
                       std::uint8_t section) {
    collected.pairs = buildPhaseFilesByIdentifier(objects);
    std::vector<const PBXBuildPhaseFile*> ordered;
    ordered.reserve(collected.pairs.size());
    for (const PBXBuildPhaseFile& pair : collected.pairs)
        ordered.push_back(&pair);
    if (fileListOrder == PBXFileOrder::byFilename) {
        const BuildFileSectionOrder order{fileListOrder};
        mergeSort(ordered,
                  [&order](const PBXBuildPhaseFile* a, const PBXBuildPhaseFile* b) { return order(*a, *b); });
    }
    for (const PBXBuildPhaseFile* pair : ordered)
        collected.items.push_back({pair->buildFile.get(), pair, section});
}

/// The objects of one other class, by identifier (file references by file name when asked).
void collectObjects(Collected& collected, const PBXObjects& objects, ObjectKind kind,
                    PBXFileOrder fileListOrder, std::uint8_t section) {
    const bool byFilename = kind == ObjectKind::PBXFileReference && fileListOrder == PBXFileOrder::byFilename;
    std::vector<ObjectPtr>& snapshot = collected.snapshots.emplace_back(
        byFilename ? objects.objects(kind) : objects.objectsByIdentifier(kind));
    if (byFilename) {
        const FileReferenceSectionOrder order{fileListOrder};
        mergeSort(snapshot, [&order](const ObjectPtr& a, const ObjectPtr& b) {
            return order(static_cast<const PBXFileElement&>(*a), static_cast<const PBXFileElement&>(*b));
        });
    }
    for (const ObjectPtr& object : snapshot)
        collected.items.push_back({object.get(), nullptr, section});
}

Collected collect(const PBXObjects& objects, PBXFileOrder fileListOrder) {
    Collected collected;
    collected.snapshots.reserve(kSectionOrder.size());
    collected.items.reserve(objects.size());
    for (std::size_t s = 0; s < kSectionOrder.size(); ++s) {
        const std::size_t begin = collected.items.size();
        const auto section = static_cast<std::uint8_t>(s);
        // Build files are written from the pairing of build files with the phases that list them.
        if (kSectionOrder[s] == ObjectKind::PBXBuildFile)
            collectBuildFiles(collected, objects, fileListOrder, section);
        else
            collectObjects(collected, objects, kSectionOrder[s], fileListOrder, section);
        markSection(collected.items, begin);
    }
    return collected;
}

/// A little more than an entry of a real project file takes on average, so that the text of a
/// whole file is laid out in one reserved buffer.
constexpr std::size_t kBytesPerEntry = 288;
/// Below this many entries, threads cost more than they save.
constexpr std::size_t kOneThreadItems = 256;
/// The automatic choice stays on one thread further: measured here, laying out the generated
/// 100,000 objects on all cores was no faster than on one (the entries' allocations contend, and
/// the chunks are copied once more).
constexpr std::size_t kAutomaticOneThreadItems = 500000;

/// One entry's text, with its section's opening and closing lines where it stands first or last.
void render(std::string& text, const Item& item) {
    const std::string_view name = isaName(kSectionOrder[item.section]);
    if (item.opensSection)
        appendSectionBegin(text, name);
    if (item.pair)
        item.pair->writeEntry(text, item.pair->buildFile->uuid());
    else
        item.object->writeEntry(text, item.object->uuid(), !item.object->writtenOnOneLine());
    if (item.closesSection)
        appendSectionEnd(text, name);
}

} // namespace

void appendObjectSections(std::string& out, const PBXObjects& objects, PBXFileOrder fileListOrder,
                          std::size_t threads) {
    const Collected collected = collect(objects, fileListOrder);
    const std::vector<Item>& items = collected.items;

    // On one thread the entries go straight into the text; an entry that fails leaves the text as
    // it was.
    const std::size_t workers = threads == 0 ? concurrency::hardwareThreads() : threads;
    const std::size_t oneThreadItems = threads == 0 ? kAutomaticOneThreadItems : kOneThreadItems;
    if (workers == 1 || items.size() <= oneThreadItems) {
        const std::size_t size = out.size();
        out.reserve(size + items.size() * kBytesPerEntry);
        try {
            for (const Item& item : items)
                render(out, item);
        } catch (...) {
            out.resize(size);
            throw;
        }
        return;
    }

    // Chunks of entries are laid out in parallel and joined in order; the first failing entry in
    // output order fails the whole, and then nothing is appended.
    constexpr std::size_t kChunk = 64;
    const std::vector<std::string> texts = concurrency::chunkResults<std::string>(
        items.size(), kChunk,
        [&items](std::size_t begin, std::size_t end, std::string& text) {
            text.reserve((end - begin) * 256);
            for (std::size_t i = begin; i < end; ++i)
                render(text, items[i]);
        },
        threads);

    std::size_t total = 0;
    for (const std::string& text : texts)
        total += text.size();
    out.reserve(out.size() + total + 128);
    for (const std::string& text : texts)
        out.append(text);
}

} // namespace loomfile
