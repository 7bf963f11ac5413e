// Opening the found items: classified by content type, projects, workspaces and manifests read in
// parallel within a budget of bytes in flight, the results joined in the order of the found items.
#include "index/storage/projects_storage.h"
#include "index/discovery/content_types.h"
#include "platform/concurrency/thread_pool.h"
#include "project-file/bundle/loomfile.h"
#include "project-file/core/constants.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace orvanta {
namespace {

enum class Kind { project, workspace, playground, swiftPackage, other };

Kind kindOf(const File& file) {
    if (!file.contentType)
        return Kind::other;
    const std::string& type = *file.contentType;
    if (type == contentTypes::project)
        return Kind::project;
    if (type == contentTypes::workspace)
        return Kind::workspace;
    if (type == contentTypes::playground)
        return Kind::playground;
    if (type == contentTypes::swiftSource)
        return Kind::swiftPackage;
    return Kind::other;
}

// What opening one item gave; `opened` is false for a project or workspace that did not open, and
// `error` then says why.
struct Opened {
    bool opened = false;
    std::string error;
    std::optional<ProjectSnapshot> project;
    std::optional<loomfile::XCWorkspace> workspace;
    std::optional<SwiftPackageDecoder::Package> manifest;
};

/// What a file's metadata says of its content: equal stamps, equal content. The change time moves
/// with every write, rename or change of mode and cannot be set back, so a file rewritten with its
/// old size and modification time still shows.
struct Stamp {
    int error = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp stampOf(const std::string& path) {
    struct statx st {};
    Stamp stamp;
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME,
                &st) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    stamp.inode = st.stx_ino;
    stamp.size = st.stx_size;
    stamp.modified = st.stx_mtime.tv_sec * 1000000000LL + st.stx_mtime.tv_nsec;
    stamp.changed = st.stx_ctime.tv_sec * 1000000000LL + st.stx_ctime.tv_nsec;
    return stamp;
}

/// The files an opening read (or looked for), stamped before it read them.
using Stamps = std::vector<std::pair<std::string, Stamp>>;

void stamp(Stamps& stamps, const std::string& path) {
    stamps.emplace_back(path, stampOf(path));
}

bool unchanged(const Stamps& stamps) {
    for (const auto& [path, before] : stamps)
        if (stampOf(path) != before)
            return false;
    return true;
}

/// A folder item that lists its names but may not be entered is as unreadable as one that cannot
/// be listed, as the walk takes it: it throws that reason, naming the item, where reading would
/// name some file inside it or take it for a folder without one. A plain file passes.
void requireEntering(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0)
        throw std::system_error(errno, std::generic_category(), folder);
}

/// What decides a bundle's opening besides its icon sets: the bundle folder (its listing), and each
/// project file and workspace in it with the workspace's data file. More than the opening reads,
/// never less. A bundle that cannot be listed or entered throws the reason: the package would only
/// say that it holds no project file, or name one it cannot read.
Stamps bundleStamps(const std::string& bundle) {
    Stamps stamps;
    stamp(stamps, bundle);
    // Listed as the opening lists it: without moving the bundle's last-access time, which the
    // index keeps as the item's last use.
    const std::vector<std::string> names = files::entryNames(files::Path(bundle));
    requireEntering(bundle);
    for (const std::string& name : names) {
        const std::string path = bundle + "/" + name;
        if (name.ends_with(".pbxproj")) {
            stamp(stamps, path);
        } else if (name.ends_with(".xcworkspace")) {
            stamp(stamps, path);
            stamp(stamps, path + "/contents.xcworkspacedata");
        }
    }
    return stamps;
}

/// The most bytes of files that the openings running at once may hold. Reading a file takes its
/// size in memory and parsing it five to ten times that, so the items spread over the cores could
/// otherwise hold as many of the largest files as there are threads. Real files are far smaller
/// (project files reach tens of MiB), so they open side by side as before; a file near its kind's
/// bound opens alone.
constexpr std::size_t kBytesInFlight = std::size_t{128} << 20;

/// The bytes of files being read, shared by the threads of one opening run. A claim waits until
/// its bytes fit beside those already claimed; one larger than the whole budget waits until
/// nothing else is claimed and then takes all of it.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t capacity) : capacity_(capacity) {}

    /// Holds `bytes` (at most the whole budget) from the claim's making to its end.
    class Claim {
    public:
        Claim(ByteBudget& budget, std::size_t bytes) : budget_(budget), bytes_(std::min(bytes, budget.capacity_)) {
            std::unique_lock lock(budget_.mutex_);
            budget_.freed_.wait(lock, [this] { return budget_.held_ + bytes_ <= budget_.capacity_; });
            budget_.held_ += bytes_;
        }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim() {
            {
                std::lock_guard lock(budget_.mutex_);
                budget_.held_ -= bytes_;
            }
            budget_.freed_.notify_all();
        }

    private:
        ByteBudget& budget_;
        std::size_t bytes_;
    };

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    const std::size_t capacity_;
    std::size_t held_ = 0;
};

/// The bytes an opening will read from the stamped files: a file past its kind's bound is refused
/// unread and counts for nothing.
std::size_t bytesToRead(const Stamps& stamps) {
    std::size_t bytes = 0;
    for (const auto& [path, stamp] : stamps) {
        std::size_t bound = 0;
        if (path.ends_with(".pbxproj"))
            bound = loomfile::ReadLimit::pbxproj;
        else if (path.ends_with("/contents.xcworkspacedata"))
            bound = loomfile::ReadLimit::workspaceData;
        else if (path.ends_with(".swift"))
            bound = SwiftPackageDecoder::kManifestReadLimit;
        if (stamp.error == 0 && stamp.size <= bound)
            bytes += static_cast<std::size_t>(stamp.size);
    }
    return bytes;
}

// Only the project file and the workspace decide whether a bundle opens, and only the project file
// is read by the import, so the shared and per-user data are left unread. Each item is read on one
// thread: the items themselves are spread over the cores.
std::optional<ProjectSnapshot> openProject(const std::string& path, Stamps& stamps) {
    const loomfile::Loomfile bundle = loomfile::Loomfile::projectAndWorkspace(path, loomfile::ReadOptions{1});
    return snapshot(*bundle.pbxproj, path, [&stamps](const std::string& file) { stamp(stamps, file); });
}

/// Why an item did not open, without the item's own path where the error begins with it (as an
/// error of the file system does): the caller names the item.
std::string reasonFor(const std::string& path, const std::exception_ptr& error) {
    std::string reason = promise::describe(error);
    if (reason.size() > path.size() + 2 && reason.starts_with(path) &&
        reason.compare(path.size(), 2, ": ") == 0)
        reason.erase(0, path.size() + 2);
    return reason;
}

Opened open(Kind kind, const File& file, Stamps& stamps, ByteBudget& budget) {
    Opened result;
    try {
        switch (kind) {
        case Kind::project: {
            // A bundle that cannot be listed keeps its own stamp: once it can, it is read again.
            stamp(stamps, file.path);
            stamps = bundleStamps(file.path);
            const ByteBudget::Claim claim(budget, bytesToRead(stamps));
            result.project = openProject(file.path, stamps);
            result.opened = result.project.has_value();
            if (!result.opened)
                result.error = "the project file has no root project";
            break;
        }
        case Kind::workspace: {
            requireEntering(file.path);
            Stamps data;
            stamp(data, file.path + "/contents.xcworkspacedata");
            const ByteBudget::Claim claim(budget, bytesToRead(data));
            result.workspace.emplace(files::Path(file.path));
            result.opened = true;
            break;
        }
        case Kind::swiftPackage: {
            stamp(stamps, file.path);
            const ByteBudget::Claim claim(budget, bytesToRead(stamps));
            result.manifest = ProjectsStorage::readManifest(file.path);
            result.opened = true;
            break;
        }
        case Kind::playground:
        case Kind::other:
            result.opened = true;
            break;
        }
    } catch (...) {
        // Whatever the reason (a newer format, a file being written, gone by now), the item is left
        // out of this run and its stored record, if any, stays.
        result = Opened();
        result.error = reasonFor(file.path, std::current_exception());
    }
    return result;
}

struct CachedOpening {
    Kind kind;
    Stamps stamps;
    Opened result;
};

} // namespace

/// What the last run gave for each project bundle and manifest it opened, with the stamps of the
/// files it read: an item whose files are all unchanged is not read again. Workspaces are small and
/// always read.
struct OpeningCache {
    std::unordered_map<std::string, std::shared_ptr<const CachedOpening>> entries;
    std::size_t reused = 0;
};

std::size_t reusedOpenings(const OpeningCache& cache) {
    return cache.reused;
}

std::shared_ptr<OpeningCache> ProjectsStorage::makeOpeningCache() {
    return std::make_shared<OpeningCache>();
}

std::optional<SwiftPackageDecoder::Package> ProjectsStorage::readManifest(const files::Path& path) {
    try {
        return SwiftPackageDecoder::decode(path);
    } catch (const std::system_error&) {
        // A manifest that cannot be read whole as a regular file says nothing of the package: gone
        // since it was found (its folder renamed meanwhile), a FIFO or a device in its place, past
        // its bound, no permission, no descriptor left, an I/O error. The item fails this run, as a
        // project would, and its stored title, dependencies and targets stay.
        throw;
    } catch (const SwiftPackageDecoder::Error& error) {
        // Nor does one the parser cannot take whole (too large, or its parse never ended): read,
        // but never looked at.
        if (error.value() != SwiftPackageDecoder::Error::noPackage)
            throw;
        return std::nullopt;
    } catch (...) {
        return std::nullopt; // read, but no package's manifest: recorded without one
    }
}

ProjectsStorage::FoundItems ProjectsStorage::openItems(const std::vector<File>& files, std::size_t threads,
                                                       const ProgressObserver& progress,
                                                       OpeningCache* cache) {
    std::vector<Kind> kinds;
    kinds.reserve(files.size());
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < files.size(); ++i) {
        kinds.push_back(kindOf(files[i]));
        if (kinds.back() == Kind::project || kinds.back() == Kind::workspace ||
            kinds.back() == Kind::swiftPackage)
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
    std::vector<std::shared_ptr<const CachedOpening>> opened(work.size());
    if (cache != nullptr)
        for (std::size_t i = 0; i < work.size(); ++i)
            if (const auto entry = cache->entries.find(files[work[i]].path); entry != cache->entries.end())
                opened[i] = entry->second;
    std::atomic<std::size_t> reused = 0;
    ByteBudget budget(kBytesInFlight);
    concurrency::concurrentWalk(
        work.size(),
        [&](std::size_t i) {
            const Kind kind = kinds[work[i]];
            if (!opened[i] || opened[i]->kind != kind || opened[i]->stamps.empty() ||
                !unchanged(opened[i]->stamps)) {
                auto fresh = std::make_shared<CachedOpening>();
                fresh->kind = kind;
                fresh->result = open(kind, files[work[i]], fresh->stamps, budget);
                opened[i] = std::move(fresh);
            } else {
                ++reused;
            }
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
        const Opened& result = opened[next++]->result;
        if (!result.opened) {
            found.unopened.push_back(file);
            found.unopenedReasons.push_back(result.error);
        } else if (result.project)
            found.projects.emplace_back(*result.project, file);
        else if (result.workspace)
            found.workspaces.emplace_back(*result.workspace, file);
        else
            found.swiftPackages.emplace_back(file, result.manifest);
    }
    if (cache != nullptr) {
        // The items of this run only: what is no longer found is forgotten.
        cache->entries.clear();
        cache->reused = reused;
        for (std::size_t i = 0; i < work.size(); ++i)
            if (!opened[i]->stamps.empty())
                cache->entries.emplace(files[work[i]].path, std::move(opened[i]));
    }
    return found;
}

promise::Promise<ProjectsStorage::FoundItems> ProjectsStorage::openItems(std::vector<File> files) {
    auto [found, resolver] = promise::Promise<FoundItems>::pending();
    internalQueue_->async([files = std::move(files), threads = options_.openingThreads, progress = progress_,
                           cache = openingCache_, resolver = resolver] {
        try {
            resolver.fulfill(openItems(files, threads, progress, cache.get()));
        } catch (...) {
            // Only running out of memory gets here: items that fail to open are left out above.
            resolver.reject(std::current_exception());
        }
    });
    return found;
}

} // namespace orvanta
