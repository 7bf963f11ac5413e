// The import of the found items: one record per item, looked up by path, in one context, with the
// records of items no longer found pruned; targets and packages kept in step within their owner.
#include "index/storage/projects_storage.h"
#include "index/storage/store_lock.h"
#include "platform/log/log.h"
#include "platform/persistence/error.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace orvanta {
namespace {

using persistence::ManagedObjectContext;
using Found = ProjectsStorage::FoundItems;
using UnopenedPaths = ProjectsStorage::UnopenedPaths;

/// Runs an import's reading of the stored records: SQLite's failure to read them (a damaged page,
/// a file that is no longer a regular file) names the store, as every failed reading of it does.
template <class Reading> auto readingTheStore(const std::string& store, Reading&& reading) {
    try {
        return reading();
    } catch (const persistence::Error& e) {
        throw StorageError::unreadable(store, e.what());
    }
}

/// The time of a write, strictly later than every time handed out before in this process, so that
/// the targets and packages of one owner sort by it in the order the import met them.
Date insertionTime() {
    static std::atomic<Date::rep> last{0};
    const Date::rep now = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now())
                              .time_since_epoch()
                              .count();
    Date::rep previous = last.load();
    Date::rep next;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return Date(Date::duration(next));
}

std::optional<Date> dateOf(const std::optional<std::chrono::system_clock::time_point>& date) {
    if (!date)
        return std::nullopt;
    return std::chrono::time_point_cast<Date::duration>(*date);
}

/// Product-type texts in the order first met, each once: a record's search term.
class SearchTerms {
public:
    void add(const std::string& term) {
        for (const std::string& known : terms_)
            if (known == term)
                return;
        terms_.push_back(term);
    }
    std::string joined() const {
        std::string text;
        for (const std::string& term : terms_)
            text += term;
        return text;
    }

private:
    std::vector<std::string> terms_;
};

/// The frame of one kind's step: every stored record of the kind, fetched once and looked up by
/// path; the records not written again are deleted at the end, except those of items that were
/// found but did not open. A failed fetch ends the run (lookups are answered from it, so going on
/// without it would insert a second record for every stored item).
template <class Entity> class KindFrame {
public:
    explicit KindFrame(ManagedObjectContext& context) : context_(context) {
        stored_ = context.fetch(Entity::fetchRequest());
        byPath_.reserve(stored_.size());
        for (Entity* record : stored_)
            if (std::optional<std::string> path = record->path())
                byPath_.try_emplace(std::move(*path), record);
    }

    /// The record of the path: the first stored one, else a new one (found again by a later item
    /// of the same path, as a look-up in the context would find it).
    Entity* record(const std::string& path) {
        auto [entry, added] = byPath_.try_emplace(path, nullptr);
        if (added)
            entry->second = context_.template insert<Entity>();
        return entry->second;
    }

    /// Deletes the stored records that are neither written nor of an unopened item, and returns the
    /// records of unopened items, which stay as they are.
    std::vector<Entity*> prune(const std::vector<Entity*>& written, const UnopenedPaths& unopened) {
        std::unordered_set<const Entity*> writtenRecords(written.begin(), written.end());
        std::vector<Entity*> kept;
        for (Entity* record : stored_) {
            if (writtenRecords.count(record) != 0)
                continue;
            const std::optional<std::string> path = record->path();
            if (path && unopened.count(*path) != 0) {
                kept.push_back(record);
                continue;
            }
            context_.deleteObject(record);
        }
        return kept;
    }

private:
    ManagedObjectContext& context_;
    std::vector<Entity*> stored_;
    std::unordered_map<std::string, Entity*> byPath_;
};

/// Children of one owner keyed by their key within it (a target's or package's `uuid`, a
/// dependency's `repositoryURL`); those not written again are deleted at the end.
template <class Child> class Children {
public:
    template <class Key>
    Children(const std::vector<Child*>& current, Key key) : remaining_(current.begin(), current.end()) {
        for (Child* child : current)
            if (std::optional<std::string> k = key(*child))
                byKey_.try_emplace(std::move(*k), child);
    }

    /// The child of the key, or a new one that `add` gives its owner.
    template <class Add> Child* record(ManagedObjectContext& context, const std::string& key, Add add) {
        auto [entry, added] = byKey_.try_emplace(key, nullptr);
        if (added) {
            entry->second = context.insert<Child>();
            add(entry->second);
        }
        remaining_.erase(entry->second);
        return entry->second;
    }

    void deleteRemaining(ManagedObjectContext& context) {
        for (Child* child : remaining_)
            context.deleteObject(child);
    }

private:
    std::unordered_map<std::string, Child*> byKey_;
    std::unordered_set<Child*> remaining_;
};

template <class Record> void setDates(Record& record, const File& file) {
    record.setLastUsedDate(dateOf(file.lastUsedDate));
    record.setModificationDate(dateOf(file.modificationDate));
    record.setCreationDate(dateOf(file.creationDate));
}

template <class Record>
void setPlatform(Record& record, const std::optional<PlatformConfiguration>& platform) {
    const PlatformConfiguration none;
    const PlatformConfiguration& settings = platform ? *platform : none;
    record.setIOSDeployment(settings.iOSDeployment);
    record.setMacOSDeployment(settings.macOSDeployment);
    record.setTvOSDeployment(settings.tvOSDeployment);
    record.setWatchOSDeployment(settings.watchOSDeployment);
    record.setProductBundleIdentifier(settings.bundleIdentifier);
}

bool supportsCatalyst(const std::optional<PlatformConfiguration>& platform) {
    return platform && platform->supportsCatalyst == "YES";
}

// Projects.

void importPackages(const std::vector<PackageSnapshot>& packages, Project& project,
                    ManagedObjectContext& context) {
    Children<Package> children(project.packages(), [](const Package& p) { return p.uuid(); });
    for (const PackageSnapshot& package : packages) {
        Package* record =
            children.record(context, package.uuid, [&](Package* added) { project.addPackagesObject(added); });
        record->setRepositoryURL(package.repositoryURL);
        record->setInsertionDate(insertionTime());
        record->setUuid(package.uuid);
        record->setName(package.name);
        project.addPackagesObject(record);
    }
    children.deleteRemaining(context);
}

void importTargets(const std::vector<TargetSnapshot>& targets, Project& project,
                   ManagedObjectContext& context) {
    Children<Target> children(project.targets(), [](const Target& t) { return t.uuid(); });
    SearchTerms productTypes;
    for (const TargetSnapshot& target : targets) {
        Target* record =
            children.record(context, target.uuid, [&](Target* added) { project.addTargetsObject(added); });
        record->setUuid(target.uuid);
        record->setInsertionDate(insertionTime());
        record->setName(target.name);
        record->setProductName(target.productName);
        record->setLanguage(target.language);
        record->setProductTypeExtension(target.productTypeExtension);
        setPlatform(*record, target.configuration);
        record->setSupportsCatalyst(supportsCatalyst(target.configuration));
        // A target without a product type (an aggregate one) keeps the type it had.
        if (target.productType) {
            productTypes.add(*target.productType);
            record->setProductType(target.productType);
        }
        project.addTargetsObject(record);
    }
    children.deleteRemaining(context);
    project.setAggregatedSearchTerm(productTypes.joined());
}

Project* importProject(const ProjectSnapshot& snapshot, const File& file, KindFrame<Project>& frame,
                       ManagedObjectContext& context) {
    Project* project = frame.record(file.path);
    // The project's workspaces are not cleared here to be linked again: every workspace of this run
    // sets its projects to exactly those it names, the stale ones are deleted and those that did not
    // open keep theirs, which leaves each project the same links, without rewriting those that stay.
    project->setPath(file.path);
    setDates(*project, file);
    project->setTitle(snapshot.title);
    setPlatform(*project, snapshot.configuration);
    project->setSupportsCatalys(supportsCatalyst(snapshot.configuration));
    project->setPrimaryIconPath(snapshot.primaryIconPath);
    importPackages(snapshot.packages, *project, context);
    importTargets(snapshot.targets, *project, context);
    return project;
}

// Workspaces.

void collectProjectReferencePaths(const std::vector<loomfile::XCWorkspaceDataElement>& members,
                                  std::vector<std::string>& paths) {
    for (const loomfile::XCWorkspaceDataElement& member : members) {
        if (const loomfile::XCWorkspaceDataGroup* group = member.group()) {
            collectProjectReferencePaths(group->children, paths);
            continue;
        }
        const std::string& path = member.location().path();
        if (files::Path(path).extension() == "xcodeproj")
            paths.push_back(path);
    }
}

/// A reference's path resolved against the workspace's folder: an absolute one stays as it is, and
/// "." and ".." are folded, so that "group:../Lib/Lib.xcodeproj" names the project at its path.
std::string resolvedReference(const files::Path& folder, const std::string& reference) {
    return (folder / reference).absolute().string();
}

/// The first project of this run at each path; for a path of a project that was found but did not
/// open, its kept record.
class ProjectsByPath {
public:
    ProjectsByPath(const std::vector<Project*>& projects, const UnopenedPaths& unopened,
                   ManagedObjectContext& context)
        : unopened_(unopened), context_(context) {
        for (Project* project : projects)
            if (std::optional<std::string> path = project->path())
                byPath_.try_emplace(std::move(*path), project);
    }
    Project* find(const std::string& path) {
        if (const auto found = byPath_.find(path); found != byPath_.end())
            return found->second;
        if (unopened_.count(path) == 0)
            return nullptr;
        auto request = Project::fetchRequest();
        request.predicate = persistence::key("path") == path;
        request.fetchLimit = 1;
        const std::vector<Project*> kept = context_.fetch(request);
        Project* project = kept.empty() ? nullptr : kept.front();
        byPath_.emplace(path, project);
        return project;
    }

private:
    std::unordered_map<std::string, Project*> byPath_;
    const UnopenedPaths& unopened_;
    ManagedObjectContext& context_;
};

Workspace* importWorkspace(const loomfile::XCWorkspace& workspace, const File& file, ProjectsByPath& projects,
                           KindFrame<Workspace>& frame) {
    Workspace* record = frame.record(file.path);
    record->setPath(file.path);
    setDates(*record, file);
    const files::Path path(file.path);
    record->setTitle(path.lastComponentWithoutExtension());

    const files::Path folder = path.parent();
    std::vector<Project*> linked;
    SearchTerms searchTerms;
    for (const std::string& reference : ProjectsStorage::projectReferencePaths(workspace.data)) {
        Project* project = projects.find(resolvedReference(folder, reference));
        if (project == nullptr || std::find(linked.begin(), linked.end(), project) != linked.end())
            continue;
        linked.push_back(project);
        if (const std::optional<std::string> term = project->aggregatedSearchTerm())
            searchTerms.add(*term);
    }
    record->setAggregatedSearchTerm(searchTerms.joined());
    record->setProjects(linked);
    return record;
}

// Swift packages.

/// A URL's scheme as written: letters, digits, "+", "-", "." after a first letter, before ":".
std::string_view schemeOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (const char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    return url.substr(0, colon);
}

std::string percentDecoded(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

/// A dependency's name: its URL's last path component (percent-decoded) without its extension.
std::string dependencyName(std::string_view url) {
    std::string_view path = url;
    if (const std::string_view scheme = schemeOf(url); !scheme.empty()) {
        path.remove_prefix(scheme.size() + 1);
        if (path.starts_with("//")) {
            path.remove_prefix(2);
            const std::size_t slash = path.find('/');
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
        }
    }
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string last = percentDecoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return last;
    return last.substr(0, dot);
}

/// Remote dependencies only: http and https URLs, and "git@" locations; a local path is left out.
bool isRemoteDependency(std::string_view url) {
    const std::string_view scheme = schemeOf(url);
    return scheme == "http" || scheme == "https" || url.starts_with("git@");
}

void importDependencies(const std::vector<std::string>& urls, SwiftPackage& package,
                        ManagedObjectContext& context) {
    Children<Package> children(package.packages(), [](const Package& p) { return p.repositoryURL(); });
    for (const std::string& url : urls) {
        if (!isRemoteDependency(url))
            continue;
        Package* record =
            children.record(context, url, [&](Package* added) { package.addPackagesObject(added); });
        record->setRepositoryURL(url);
        record->setInsertionDate(insertionTime());
        record->setName(dependencyName(url));
        package.addPackagesObject(record);
    }
    children.deleteRemaining(context);
}

bool namesTests(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("tests") != std::string::npos;
}

void importPackageTargets(const std::vector<std::string>& names, SwiftPackage& package,
                          ManagedObjectContext& context) {
    Children<Target> children(package.targets(), [](const Target& t) { return t.uuid(); });
    SearchTerms productTypes;
    for (const std::string& name : names) {
        Target* record =
            children.record(context, name, [&](Target* added) { package.addTargetsObject(added); });
        record->setUuid(name);
        record->setInsertionDate(insertionTime());
        record->setName(name);
        record->setProductName(name);
        const bool tests = namesTests(name);
        record->setProductTypeExtension(tests ? "xctest" : "dylib");
        const std::string productType =
            tests ? "com.apple.product-type.bundle.unit-test" : "com.apple.product-type.library.static";
        productTypes.add(productType);
        record->setProductType(productType);
        package.addTargetsObject(record);
    }
    children.deleteRemaining(context);
    package.setAggregatedSearchTerm(productTypes.joined());
}

Date dateOf(const struct statx_timestamp& t) {
    return Date(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

SwiftPackage* importSwiftPackage(const File& manifest,
                                 const std::optional<SwiftPackageDecoder::Package>& reading,
                                 KindFrame<SwiftPackage>& frame) {
    const files::Path folder = files::Path(manifest.path).parent();
    SwiftPackage* package = frame.record(manifest.path);

    // The package folder's own dates, each falling back to the manifest's.
    struct statx st {};
    if (::statx(AT_FDCWD, folder.string().c_str(), AT_NO_AUTOMOUNT, STATX_BTIME | STATX_ATIME | STATX_MTIME,
                &st) != 0) {
        setDates(*package, manifest);
    } else {
        package->setCreationDate((st.stx_mask & STATX_BTIME) ? std::optional(dateOf(st.stx_btime))
                                                             : dateOf(manifest.creationDate));
        package->setLastUsedDate((st.stx_mask & STATX_ATIME) ? std::optional(dateOf(st.stx_atime))
                                                             : dateOf(manifest.lastUsedDate));
        package->setModificationDate((st.stx_mask & STATX_MTIME) ? std::optional(dateOf(st.stx_mtime))
                                                                 : dateOf(manifest.modificationDate));
    }

    ManagedObjectContext& context = *package->managedObjectContext();
    if (reading) {
        package->setTitle(reading->name);
        importDependencies(reading->dependencies, *package, context);
        importPackageTargets(reading->targets, *package, context);
    } else {
        package->setTitle(folder.lastComponentWithoutExtension());
        importDependencies({}, *package, context);
        importPackageTargets({}, *package, context);
    }
    package->setPath(manifest.path);
    return package;
}

} // namespace

namespace {

/// One kind's step: the frame around one write per item, in order.
template <class Entity, class Items, class Write>
std::vector<Entity*> importKind(const Items& items, const UnopenedPaths& unopened, ManagedObjectContext& context,
                                const ProjectsStorage::ItemWritten& written, Write write) {
    KindFrame<Entity> frame(context);
    std::vector<Entity*> records;
    records.reserve(items.size());
    for (const auto& item : items) {
        records.push_back(write(item, frame));
        if (written)
            written();
    }
    frame.prune(records, unopened);
    return records;
}

} // namespace

std::vector<Project*>
ProjectsStorage::importProjects(const std::vector<std::pair<ProjectSnapshot, File>>& projects,
                                const UnopenedPaths& unopened, ManagedObjectContext& context,
                                const ItemWritten& written) {
    return importKind<Project>(projects, unopened, context, written, [&](const auto& item, auto& frame) {
        return importProject(item.first, item.second, frame, context);
    });
}

std::vector<Workspace*>
ProjectsStorage::importWorkspaces(const std::vector<std::pair<loomfile::XCWorkspace, File>>& workspaces,
                                  const std::vector<Project*>& projects, const UnopenedPaths& unopened,
                                  ManagedObjectContext& context, const ItemWritten& written) {
    ProjectsByPath candidates(projects, unopened, context);
    return importKind<Workspace>(workspaces, unopened, context, written, [&](const auto& item, auto& frame) {
        return importWorkspace(item.first, item.second, candidates, frame);
    });
}

std::vector<Playground*> ProjectsStorage::importPlaygrounds(const std::vector<File>& playgrounds,
                                                            const UnopenedPaths& kept,
                                                            ManagedObjectContext& context,
                                                            const ItemWritten& written) {
    return importKind<Playground>(playgrounds, kept, context, written, [](const File& file, auto& frame) {
        Playground* playground = frame.record(file.path);
        playground->setTitle(files::Path(file.path).lastComponentWithoutExtension());
        setDates(*playground, file);
        playground->setPath(file.path);
        return playground;
    });
}

std::vector<SwiftPackage*> ProjectsStorage::importSwiftPackages(
    const std::vector<std::pair<File, std::optional<SwiftPackageDecoder::Package>>>& packages,
    const UnopenedPaths& kept, ManagedObjectContext& context, const ItemWritten& written) {
    return importKind<SwiftPackage>(packages, kept, context, written, [](const auto& item, auto& frame) {
        return importSwiftPackage(item.first, item.second, frame);
    });
}

std::vector<std::string> ProjectsStorage::projectReferencePaths(const loomfile::XCWorkspaceData& data) {
    std::vector<std::string> paths;
    collectProjectReferencePaths(data.children, paths);
    return paths;
}

ProjectsStorage::Imported ProjectsStorage::importItems(const FoundItems& items, ManagedObjectContext& context,
                                                       const ProgressObserver& progress) {
    const std::size_t total = items.projects.size() + items.workspaces.size() + items.playgrounds.size() +
                              items.swiftPackages.size();
    std::size_t done = 0;
    const ItemWritten written = [&] {
        ++done;
        if (progress)
            progress({IndexingProgress::Step::importing, done, total});
    };
    UnopenedPaths kept;
    for (const File& file : items.unopened)
        kept.insert(file.path);
    // What lies under a folder the walk could not read is unknown, not gone: its records stay.
    // A few folders per fetch: SQLite bounds the depth of one expression.
    constexpr std::size_t foldersPerFetch = 64;
    for (std::size_t first = 0; first < items.unseenFolders.size(); first += foldersPerFetch) {
        std::vector<persistence::Predicate> folders;
        for (std::size_t i = first; i < std::min(first + foldersPerFetch, items.unseenFolders.size()); ++i)
            folders.push_back(folderPredicate(items.unseenFolders[i]));
        auto request = XcodeEntity::fetchRequest();
        request.predicate = persistence::Predicate::anyOf(std::move(folders));
        for (const XcodeEntity* record : context.fetch(request))
            if (std::optional<std::string> path = record->path())
                kept.insert(std::move(*path));
    }

    Imported imported;
    imported.projects = importProjects(items.projects, kept, context, written);
    imported.workspaces = importWorkspaces(items.workspaces, imported.projects, kept, context, written);
    imported.playgrounds = importPlaygrounds(items.playgrounds, kept, context, written);
    imported.packages = importSwiftPackages(items.swiftPackages, kept, context, written);
    for (const persistence::ManagedObject* object : context.deletedObjects())
        if (dynamic_cast<const XcodeEntity*>(object) != nullptr)
            ++imported.removed;
    return imported;
}

ProjectsStorage::Response ProjectsStorage::Imported::response() const {
    Response response;
    response.projects.reserve(projects.size());
    for (const Project* project : projects)
        response.projects.emplace_back(*project);
    response.workspaces.resize(workspaces.size());
    response.playgrounds.resize(playgrounds.size());
    response.packages.resize(packages.size());
    response.removed = removed;
    return response;
}

promise::Promise<ProjectsStorage::Response> ProjectsStorage::importItems(FoundItems items) {
    // A store that did not open fails the run with the reason it did not open, which the failed
    // fetch that would follow cannot tell.
    if (!persistentContainer_->isLoaded() && !loadFailure_.empty()) {
        const StorageError error = StorageError::unreadable(storeFile_.string(), loadReason_);
        systemlog::write(error.what());
        return promise::Promise<Response>::error(error);
    }
    // The windows' failed readings until now are superseded if this run reads and saves the store
    // whole, and none fails meanwhile.
    const std::uint64_t failedReadings = readFailures_->count;
    auto [result, resolver] = promise::Promise<Response>::pending();
    persistentContainer_->performBackgroundTask([items = std::make_shared<const FoundItems>(std::move(items)),
                                                 progress = progress_, patience = options_.writerPatience,
                                                 store = persistentContainer_->isLoaded()
                                                             ? persistentContainer_->storeDescription().path
                                                             : std::string(),
                                                 storeFile = storeFile_.string(), held = heldWriterLock_,
                                                 failures = std::weak_ptr<ReadFailures>(readFailures_),
                                                 failedReadings,
                                                 resolver = resolver](ManagedObjectContext& context) {
        try {
            // Two imports that both read the store before either saved would both insert every
            // new item: one at a time, from the fetch of the stored records to the save.
            // Without a store (it failed to open) the save fails, and no lock file is made. A lock
            // the caller holds is this run's own: a second one of this process would wait for it.
            std::optional<StoreWriterLock> lock;
            if (!held && !store.empty())
                lock.emplace(files::Path(store), patience);
            const Imported imported =
                readingTheStore(storeFile, [&] { return importItems(*items, context, progress); });
            if (progress)
                progress({IndexingProgress::Step::saving, 0, 0});
            context.save();
            Response response = imported.response();
            for (std::size_t i = 0; i < items->unopened.size(); ++i)
                response.unopened.push_back({items->unopened[i].path, i < items->unopenedReasons.size()
                                                                          ? items->unopenedReasons[i]
                                                                          : std::string()});
            // Queued before the fulfilment's continuations, so that they see the store's state.
            dispatch::Queue::main().async([failures, failedReadings] {
                if (const std::shared_ptr<ReadFailures> shared = failures.lock();
                    shared && shared->count == failedReadings && !shared->reason.empty()) {
                    shared->reason.clear();
                    shared->observers.post(readFailureKeyPath);
                }
            });
            resolver.fulfill(std::move(response));
        } catch (...) {
            // Nothing of the run is stored: the context goes with its unsaved changes.
            const std::exception_ptr error = std::current_exception();
            resolver.reject(error);
            systemlog::write(promise::describe(error));
        }
    });
    return result;
}

} // namespace orvanta
