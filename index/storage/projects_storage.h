// Orvanta's owner of the index store: its place in the group container, the move of an older
// store, the view context, the default tags, and the store's write operations.
#pragma once

#include "index/discovery/metadata_query.h"
#include "index/manifest/swift_package_decoder.h"
#include "index/model/model.h"
#include "index/reading/project_snapshot.h"
#include "index/storage/response.h"
#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"
#include "platform/notifications/center.h"
#include "platform/persistence/container.h"
#include "platform/promise/promise.h"
#include "project-file/bundle/workspace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvanta {

struct OpeningCache;
class StoreWriterLock;
/// How many items the cache's last run took from it instead of reading them.
std::size_t reusedOpenings(const OpeningCache& cache);

/// A failure of the storage's own: an identifier of the wrong kind or of a record that is gone,
/// or no group container to place the store in.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& message) : std::runtime_error(message), reason_(message) {}
    StorageError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason)) {}
    /// What is wrong, without naming the store where the message does ("it is read-only: …"), for
    /// a sentence that names the store itself (`unreadable`); the message where it has no such part.
    const std::string& reason() const { return reason_; }

    static StorageError wrongKind(std::string_view found, std::string_view expected);
    static StorageError missing(std::string_view entity, long long key);
    static StorageError noGroupContainer();
    /// The store file, or its folder, cannot be written (by this user, or on a read-only mount).
    static StorageError readOnlyFile(std::string_view path);
    static StorageError readOnlyFolder(std::string_view path);
    /// Another import held the store's writer lock for longer than this one would wait.
    static StorageError busy(std::string_view path, std::chrono::milliseconds waited);
    static StorageError lockFile(std::string_view path, int error);
    /// A folder on the way to the store file is no folder, cannot be made or cannot be entered.
    static StorageError unreachable(std::string_view store, std::string_view folder, std::string_view reason);
    /// The store file is a link to a file in a folder that does not exist.
    static StorageError linkIntoNothing(std::string_view store, std::string_view target);
    /// The store's path names a folder (it ends in "/", "." or ".."), not a file.
    static StorageError folderName(std::string_view store);
    /// The store file `store` cannot be read, for `reason`: it could not be opened, a reading of it
    /// failed (ProjectsStorage::readFailure), or SQLite failed to read it in an import. One sentence
    /// for all, which names the store (escaped as the log escapes) and the reason: the companions'
    /// (`unreadableStoreSentence`).
    static StorageError unreadable(std::string_view store, std::string_view reason);

private:
    std::string reason_;
};

struct ProjectsStorageOptions {
    /// How long opening the store waits for another process's lock.
    std::chrono::milliseconds busyTimeout{5000};
    /// How long an import waits for another import of the same store (in this process or another)
    /// to end before it fails: one import writes a store at a time.
    std::chrono::milliseconds writerPatience{std::chrono::minutes(2)};
    /// A store file to open in place of the group container's "Orvanta.sqlite" (its folder is
    /// created). No older store is moved to it, and no default tags are put in it, so the
    /// application's "initialDataPrefilled" is neither read nor written. Either store is opened by
    /// its real path (`realStoreFile`), so that every spelling of it shares one writer's lock.
    std::optional<files::Path> storeFile;
    /// The store's writer lock when the caller holds it already (a headless run takes it before
    /// it walks the folder): the storage's writes then take no other. A lock of another store
    /// file is not used.
    std::shared_ptr<const StoreWriterLock> writerLock;
    /// Threads that open the found projects and workspaces: 0 for every core, 1 for the storage's
    /// work queue alone.
    std::size_t openingThreads = 0;
};

/// How far an indexing run has come, handed to a progress observer from the thread that did the
/// work (any thread: an observer must be safe to call from several at once).
struct IndexingProgress {
    enum class Step {
        found,     ///< `done` items passed the root-folder filter (`total` equals it)
        opening,   ///< `done` of `total` found items are classified and opened (or failed to)
        importing, ///< `done` of `total` items have their records written
        saving,    ///< the one save of the import has begun
    };
    Step step;
    std::size_t done = 0;
    std::size_t total = 0;
};
using ProgressObserver = std::function<void(const IndexingProgress&)>;

/// A change the user asked of the store, as the sentence that says it could not be saved names it.
struct UserChange {
    enum class Kind {
        favorite,   ///< items added to the favorites
        unfavorite, ///< items taken from the favorites
        ignore,     ///< items added to the ignore list
        restore,    ///< items taken from the ignore list
        tag,        ///< items given a tag, or none
        tagFolder,  ///< the items in `folder` given a tag (the name)
        untagAll,   ///< a tag taken from every item that has it
        newTag,     ///< a tag created
        deleteTag,  ///< tags deleted
        comment,    ///< an item's note
    };
    Kind kind;
    /// What it is about, by the names the windows show: an item's title ("Unnamed" without one), a
    /// tag's name.
    std::vector<std::string> names;
    /// The stored records it is about (none for a new tag).
    std::vector<persistence::ObjectID> records;
    std::string folder;

    static UserChange ofItems(Kind kind, const std::vector<XcodeEntity*>& items);
    static UserChange ofItem(Kind kind, const XcodeEntity& item);
    static UserChange ofTags(Kind kind, const std::vector<const Tag*>& tags);
};

/// The sentence that says a change could not be saved, in the family of "Could not open ITEM:
/// REASON": "Could not save the tag of “App”: database disk image is malformed". Several names read
/// "“A” and “B”", or "“A” and 2 more".
std::string couldNotSave(const UserChange& change, std::string_view reason);

class ProjectsStorage {
public:
    using Response = ProjectsStorageResponse;
    using PlatformConfiguration = orvanta::PlatformConfiguration;

    /// What opening found, by kind, each list in the order of the found items. A project is kept as
    /// what the import reads of its bundle, taken while the bundle was open (the bundle itself is
    /// not kept); a manifest comes with its reading (none when it could not be read).
    struct FoundItems {
        std::vector<std::pair<loomfile::XCWorkspace, File>> workspaces;
        std::vector<std::pair<ProjectSnapshot, File>> projects;
        std::vector<File> playgrounds;
        std::vector<std::pair<File, std::optional<SwiftPackageDecoder::Package>>> swiftPackages;
        /// Projects and workspaces that were found but did not open: their stored records are kept
        /// as they are, and only items no longer found are pruned.
        std::vector<File> unopened;
        /// Why each of `unopened` did not open, in the same order.
        std::vector<std::string> unopenedReasons;
        /// Folders (or items) that discovery could not read: what the store holds at or under
        /// them is kept as it is, since this run could not see whether it is gone.
        std::vector<std::string> unseenFolders;
    };

    struct TagInfo {
        std::string title;
        std::string color;
    };
    /// Work, Home, Opensource, with their colours as six bare hexadecimal digits.
    static const std::vector<TagInfo>& defaultTags();

    /// The outcome of a task: null after a successful save, else the error.
    using Completion = std::function<void(std::exception_ptr error)>;

    /// Places and opens the store (synchronously), then in the background puts the default tags
    /// into a store that never had them. The store itself keeps the mark that it had them, set in
    /// the same save, so that no program fills it twice and a default tag the user deleted stays
    /// deleted. A store file or folder that cannot be reached or written is not opened (the system
    /// log names which), and nothing is made beside it. Reads and writes "initialDataPrefilled" in
    /// `userDefaults`: a program whose preferences hold it takes a store without the mark as filled
    /// by an earlier version. A store that fails to open is reported in the system log; the storage
    /// then works without one (fetches and saves fail) and the file is left as it is. Throws
    /// StorageError when there is no group container.
    explicit ProjectsStorage(defaults::UserDefaults& userDefaults = defaults::UserDefaults::standard(),
                             ProjectsStorageOptions options = ProjectsStorageOptions());
    ProjectsStorage(const ProjectsStorage&) = delete;
    ProjectsStorage& operator=(const ProjectsStorage&) = delete;

    /// "Orvanta.workingQueue": where found projects and workspaces are opened.
    const std::shared_ptr<dispatch::Queue>& internalQueue() const { return internalQueue_; }
    persistence::PersistentContainer& persistentContainer() { return *persistentContainer_; }
    /// Why the store could not be opened, in the words the system log got (each message, joined
    /// by ": "); empty when it is open. An import on a store that is not open fails with
    /// StorageError::unreadable of the store and why.
    const std::string& loadFailure() const { return loadFailure_; }
    /// The store file, by its real path once it could be settled.
    const files::Path& storeFile() const { return storeFile_; }

    /// Why the view context last failed to read the open store (a damaged page, say): the
    /// reading's error; empty until one failed. It is kept until the store reads whole again: an
    /// import that reads and saves it, while no reading of the view context fails from the
    /// import's start to its end, clears it, and a later failed reading sets it again. For the
    /// windows a failed reading is no data (a fetch finds nothing, a link leads nowhere) and never
    /// an exception. Each new reason goes to the system log once, and `readFailureKeyPath` is
    /// posted on `keyPathObservers()` from the main queue, at most once per turn of it, after
    /// readings failed, and when it is cleared. Main thread only.
    const std::string& readFailure() const { return readFailures_->reason; }
    static constexpr const char* readFailureKeyPath = "readFailure";
    notifications::Center& keyPathObservers() { return readFailures_->observers; }

    /// "Library/Application Support/Store" of the group container (created when missing); none
    /// when there is no group container.
    static std::optional<files::Path> storeDirectory();
    /// The application's store file, "Orvanta.sqlite" in `storeDirectory()`, by its real path
    /// (`settleStoreFile`). Throws StorageError when there is no group container, or its folder
    /// cannot be reached.
    static files::Path applicationStoreFile();
    /// Where the application's store file is placed, as `applicationStoreFile` names it before its
    /// links are resolved, without making any folder; none when there is no group container.
    static std::optional<files::Path> applicationStoreLocation();
    /// Whether the store file is an application's own store: the storage marks the store it opens
    /// as the application's (not a `storeFile` of its options) in the save that puts the default
    /// tags in, and no other store. Reads the file for reading only, as the companions do; a store
    /// that is not there or cannot be read is none.
    static bool isApplicationStore(const files::Path& storeFile);
    /// Moves the entries of the older store folder ("Orvanta" in the application's own support
    /// folder) into `storeDirectory`; true when it found entries to move. The store's database moves
    /// together with its "-wal" and "-shm" files, and only when `storeDirectory` holds no store yet.
    static bool migrateStore(const files::Path& storeDirectory);
    /// Inserts one tag per entry, in order, with ascending insertion dates; returns them.
    static std::vector<Tag*> insertTags(const std::vector<TagInfo>& tags,
                                        persistence::ManagedObjectContext& context);

    // Indexing: opening the found items, then importing them in one background task.

    /// Classifies the found items by content type and opens projects and workspaces, in parallel on
    /// `openingThreads` threads, with the results in the order of `files`: the import sees exactly
    /// what opening them one after another would give. A project bundle or manifest whose files are
    /// all as the storage's previous run read them is not read again: that run's result serves.
    /// Runs on `internalQueue`; always fulfilled.
    promise::Promise<FoundItems> openItems(std::vector<File> files);
    /// The work of `openItems` on the calling thread and the pool, with the results of an earlier
    /// run in `cache` (updated here) when one is given.
    static FoundItems openItems(const std::vector<File>& files, std::size_t threads,
                                const ProgressObserver& progress = {}, OpeningCache* cache = nullptr);
    static std::shared_ptr<OpeningCache> makeOpeningCache();

    /// Writes the found items into the store in one background task and saves once: fulfilled with
    /// the response after the save, rejected with the first error (a failed fetch, as
    /// StorageError::unreadable, or save); a failed run leaves the store as it was. One import at a
    /// time writes a store: the task holds the store's writer lock (`StoreWriterLock`, unless the
    /// storage was given it) from the fetch of the stored records to the save, and waits up to
    /// `writerPatience` for another import (of any process) to let go of it, else fails with
    /// StorageError::busy. The failure also goes to the system log.
    promise::Promise<Response> importItems(FoundItems items);
    /// The records an import wrote, each list in the order of its items.
    struct Imported {
        std::vector<Project*> projects;
        std::vector<Workspace*> workspaces;
        std::vector<Playground*> playgrounds;
        std::vector<SwiftPackage*> packages;
        /// How many stored items the import deleted as no longer found.
        std::size_t removed = 0;
        /// Read once the records are saved.
        Response response() const;
    };
    /// The work of `importItems` in the given context, up to (not including) the save. Throws a
    /// failed fetch's error. Holds no writer's lock: a caller that saves the context takes it.
    static Imported importItems(const FoundItems& items, persistence::ManagedObjectContext& context,
                                const ProgressObserver& progress = {});

    // The steps of an import, in the task's context. Each writes one record per item (looked up
    // by path), in order, and deletes the stored records of its kind that this run did not find;
    // the records at `kept` paths (items that did not open, items under folders that could not be
    // read) stay. They return the records written, in input order. `written` is called after each
    // item.
    using UnopenedPaths = std::unordered_set<std::string>;
    using ItemWritten = std::function<void()>;
    static std::vector<Project*> importProjects(const std::vector<std::pair<ProjectSnapshot, File>>& projects,
                                                const UnopenedPaths& unopened,
                                                persistence::ManagedObjectContext& context,
                                                const ItemWritten& written = {});
    /// Links each workspace, in the order of its project references, to this run's projects (and
    /// to the kept records of projects that did not open) that they name. A reference's path is
    /// resolved against the workspace's folder.
    static std::vector<Workspace*>
    importWorkspaces(const std::vector<std::pair<loomfile::XCWorkspace, File>>& workspaces,
                     const std::vector<Project*>& projects, const UnopenedPaths& unopened,
                     persistence::ManagedObjectContext& context, const ItemWritten& written = {});
    static std::vector<Playground*> importPlaygrounds(const std::vector<File>& playgrounds,
                                                      const UnopenedPaths& kept,
                                                      persistence::ManagedObjectContext& context,
                                                      const ItemWritten& written = {});
    /// The package's title, dependencies and targets come from its manifest's reading; without one
    /// the title is the folder's name and every dependency and target goes.
    static std::vector<SwiftPackage*> importSwiftPackages(
        const std::vector<std::pair<File, std::optional<SwiftPackageDecoder::Package>>>& packages,
        const UnopenedPaths& kept, persistence::ManagedObjectContext& context,
        const ItemWritten& written = {});

    /// The paths of the project references in a workspace's members, at any depth, in document
    /// order: file references whose path's extension is exactly "xcodeproj".
    static std::vector<std::string> projectReferencePaths(const loomfile::XCWorkspaceData& data);
    /// What the index reads of a manifest: its reading, or none when the file was read whole but
    /// holds no package's manifest. A file that cannot be read whole as a regular file (gone since
    /// it was found, a FIFO or a device, past its bound, no permission, no descriptor left) throws
    /// std::system_error, and one the parser cannot take whole SwiftPackageDecoder::Error (tooLarge or
    /// tooComplex): the item fails and its record stays as it was.
    static std::optional<SwiftPackageDecoder::Package> readManifest(const files::Path& path);

    /// Where progress of `openItems` and `importItems` is reported; set before a run starts.
    void setProgressObserver(ProgressObserver observer) { progress_ = std::move(observer); }

    /// Told, from any thread, the error of a change of the user's that the store did not save.
    using SaveFailure = std::function<void(const std::exception_ptr& error)>;
    /// How a change of the user's that the store did not save is said: on the main queue the view
    /// context reads the change's records again and tells its observers, so that every control
    /// that follows it shows what the store holds (only saved changes ever reach it), and then
    /// `couldNotSave` with the error's description goes to the log, standard error and the window
    /// that shows failures (`workspace::reportFailedRequest`). Null errors are no failure. A copy
    /// called after the storage is gone does nothing.
    SaveFailure saveFailureReporter(UserChange change);

    // Operations that start their own background task. The objects belong to the view context;
    // their identifiers and names are read here, on the calling (main) thread. Every failed save is
    // said as `saveFailureReporter` says it.

    void setFavorite(bool flag, const std::vector<XcodeEntity*>& entities);
    /// Ignoring stamps `ignoredDate` with the current time; restoring clears it.
    void setIgnored(bool flag, const std::vector<XcodeEntity*>& entities);
    /// A failed save also goes to the system log.
    void setTag(Tag* tag, XcodeEntity* entity);
    /// A tag that is gone counts as none (the items' tag is cleared). The completion runs on the
    /// task's thread with the save's outcome; a failed save also goes to the system log.
    void setTag(Tag* tag, const std::vector<XcodeEntity*>& entities, Completion completion);
    /// Fulfilled with the new tag's identifier (permanent, usable in any context) after the save, or
    /// rejected with the save error, which also goes to the system log.
    promise::Promise<persistence::ObjectID> createTag(std::string name, std::string color);
    /// Deletes each object (tags); a failed save also goes to the system log. Nothing happens for
    /// an empty list.
    void deleteObjects(const std::vector<persistence::ManagedObject*>& objects);

    // Task bodies, run inside a background task of `persistentContainer()` with its context. Their
    // callers hand a failure to a `saveFailureReporter`.

    /// Throws the save error, or StorageError when the identifier names no item.
    static void setFavorite(bool flag, persistence::ObjectID objectID,
                            persistence::ManagedObjectContext& context);
    /// Every item of the tag loses it; the tag stays.
    static void removeAllEntities(persistence::ObjectID tagID, persistence::ManagedObjectContext& context,
                                  const Completion& completion);
    /// Tags every item in the folder: its path is the folder's, or lies under it by path component
    /// ("/a/App" does not take in "/a/App2"), ignored items included.
    static void tagFolder(const std::string& path, persistence::ObjectID tagID,
                          persistence::ManagedObjectContext& context, const Completion& completion);
    /// A failed save goes to the system log before the completion hears of it.
    static void saveComment(std::optional<std::string> comment, persistence::ObjectID objectID,
                            persistence::ManagedObjectContext& context, const Completion& completion);

    /// Every completion above is called exactly once, also when an identifier names a record of
    /// another kind or one that is gone (with a StorageError).

private:
    void prefillInitialDataIfNeeded();
    /// Writes the message to the system log and keeps it as (part of) `loadFailure_`, and `reason`
    /// (the message without the store's path) for the error of an import.
    void loadFailed(std::string_view message, std::string_view reason);
    /// Takes a failed reading of the view context (see `readFailure()`).
    void readFailed(const persistence::Error& error);

    defaults::UserDefaults& userDefaults_;
    ProjectsStorageOptions options_;
    ProgressObserver progress_;
    std::shared_ptr<OpeningCache> openingCache_ = makeOpeningCache();
    std::shared_ptr<dispatch::Queue> internalQueue_;
    std::unique_ptr<persistence::PersistentContainer> persistentContainer_;
    std::string loadFailure_;
    std::string loadReason_;
    // Shared with the posts queued on the main queue, which may run after the storage is gone.
    struct ReadFailures {
        std::string reason;
        /// Failed readings so far: an import compares it at its end with its start.
        std::atomic<std::uint64_t> count{0};
        bool posting = false;
        notifications::Center observers;
    };
    std::shared_ptr<ReadFailures> readFailures_ = std::make_shared<ReadFailures>();
    // What the reports of failed saves reach on the main queue, while the storage lives.
    struct SaveFailures {
        persistence::ManagedObjectContext* view = nullptr;
    };
    std::shared_ptr<SaveFailures> saveFailures_ = std::make_shared<SaveFailures>();
    files::Path storeFile_;
    /// The caller's lock of this store, if it gave one.
    std::shared_ptr<const StoreWriterLock> heldWriterLock_;
};

/// The items in a folder, by path component (for `tagFolder`).
persistence::Predicate folderPredicate(std::string folder);

} // namespace orvanta
