// Opening the found items: classified by content type, projects, workspaces and manifests read in
// parallel, the results joined in the order of the found items.
#include "index/storage/projects_storage.h"

#include "platform/concurrency/thread_pool.h"
#include "project-file/bundle/loomfile.h"

#include <atomic>

namespace orvanta {
namespace {

enum class Kind { project, workspace, playground, swiftPackage, other };

Kind kindOf(const File& file) {
    if (!file.contentType)
        return Kind::other;
    const std::string& type = *file.contentType;
    if (type == "com.apple.xcode.project")
        return Kind::project;
    if (type == "com.apple.dt.document.workspace")
        return Kind::workspace;
    if (type == "com.apple.dt.playground")
        return Kind::playground;
    if (type == "public.swift-source")
        return Kind::swiftPackage;
    return Kind::other;
}

// What opening one item gave; `opened` is false for a project or workspace that did not open.
struct Opened {
    bool opened = false;
    std::optional<ProjectSnapshot> project;
    std::optional<loomfile::XCWorkspace> workspace;
    std::optional<SwiftPackageDecoder::Package> manifest;
};

// Only the project file and the workspace decide whether a bundle opens, and only the project file
// is read by the import, so the shared and per-user data are left unread. Each item is read on one
// thread: the items themselves are spread over the cores.
std::optional<ProjectSnapshot> openProject(const std::string& path) {
    const loomfile::Loomfile bundle = loomfile::Loomfile::projectAndWorkspace(path, loomfile::ReadOptions{1});
    return snapshot(*bundle.pbxproj, path);
}

Opened open(Kind kind, const File& file) {
    Opened result;
    try {
        switch (kind) {
        case Kind::project:
            result.project = openProject(file.path);
            result.opened = result.project.has_value();
            break;
        case Kind::workspace:
            result.workspace.emplace(files::Path(file.path));
            result.opened = true;
            break;
        case Kind::swiftPackage:
            result.manifest = ProjectsStorage::readManifest(file.path);
            result.opened = true;
            break;
        case Kind::playground:
        case Kind::other:
            result.opened = true;
            break;
        }
    } catch (...) {
        // Whatever the reason (a newer format, a file being written, gone by now), the item is left
        // out of this run and its stored record, if any, stays.
        result = Opened();
    }
    return result;
}

} // namespace

std::optional<SwiftPackageDecoder::Package> ProjectsStorage::readManifest(const files::Path& path) {
    try {
        return SwiftPackageDecoder::decode(path);
    } catch (...) {
        return std::nullopt;
    }
}

ProjectsStorage::FoundItems ProjectsStorage::openItems(const std::vector<File>& files, std::size_t threads,
                                                       const ProgressObserver& progress) {
    std::vector<Kind> kinds;
    kinds.reserve(files.size());
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < files.size(); ++i) {
        kinds.push_back(kindOf(files[i]));
        if (kinds.back() == Kind::project || kinds.back() == Kind::workspace || kinds.back() == Kind::swiftPackage)
            work.push_back(i);
    }

    std::atomic<std::size_t> done = files.size() - work.size();
    const auto report = [&](std::size_t count) {
        if (progress)
            progress({IndexingProgress::Step::opening, count, files.size()});
    };
    report(done);
    // Each item has its own slot, so the join below sees the results in the order of the items,
    // whichever thread finished first.
    std::vector<Opened> opened(work.size());
    concurrency::concurrentWalk(
        work.size(),
        [&](std::size_t i) {
            opened[i] = open(kinds[work[i]], files[work[i]]);
            report(++done);
        },
        threads);

    FoundItems found;
    std::size_t next = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        switch (kinds[i]) {
        case Kind::playground:
            found.playgrounds.push_back(file);
            continue;
        case Kind::other:
            continue;
        default:
            break;
        }
        Opened& result = opened[next++];
        if (!result.opened)
            found.unopened.push_back(file);
        else if (result.project)
            found.projects.emplace_back(std::move(*result.project), file);
        else if (result.workspace)
            found.workspaces.emplace_back(std::move(*result.workspace), file);
        else
            found.swiftPackages.emplace_back(file, std::move(result.manifest));
    }
    return found;
}

promise::Promise<ProjectsStorage::FoundItems> ProjectsStorage::openItems(std::vector<File> files) {
    auto [found, resolver] = promise::Promise<FoundItems>::pending();
    internalQueue_->async(
        [files = std::move(files), threads = options_.openingThreads, progress = progress_, resolver = resolver] {
            try {
                resolver.fulfill(openItems(files, threads, progress));
            } catch (...) {
                // Only running out of memory gets here: items that fail to open are left out above.
                resolver.reject(std::current_exception());
            }
        });
    return found;
}

} // namespace orvanta
