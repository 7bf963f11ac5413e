// Orvanta's owner of the index store: its place in the group container, the move of an older
// store, the view context, the default tags, and the store's write operations.
#pragma once

#include "index/model/model.h"
#include "index/storage/response.h"
#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"
#include "platform/persistence/container.h"
#include "platform/promise/promise.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

/// A failure of the storage's own: an identifier of the wrong kind or of a record that is gone,
/// or no group container to place the store in.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static StorageError wrongKind(std::string_view found, std::string_view expected);
    static StorageError missing(std::string_view entity, long long key);
    static StorageError noGroupContainer();
};

struct ProjectsStorageOptions {
    /// How long opening the store waits for another process's lock.
    std::chrono::milliseconds busyTimeout{5000};
};

class ProjectsStorage {
public:
    using Response = ProjectsStorageResponse;

    struct TagInfo {
        std::string title;
        std::string color;
    };
    /// Work, Home, Opensource, with their colours as six bare hexadecimal digits.
    static const std::vector<TagInfo>& defaultTags();

    /// The outcome of a task: null after a successful save, else the error.
    using Completion = std::function<void(std::exception_ptr error)>;

    /// Places and opens the store (synchronously) and starts the default-tag task when the tags were
    /// never saved. Reads and writes "initialDataPrefilled" in `userDefaults`. A store that fails to
    /// open is reported in the system log; the storage then works without one (fetches and saves
    /// fail) and the file is left as it is. Throws StorageError when there is no group container.
    explicit ProjectsStorage(defaults::UserDefaults& userDefaults = defaults::UserDefaults::standard(),
                             ProjectsStorageOptions options = ProjectsStorageOptions());
    ProjectsStorage(const ProjectsStorage&) = delete;
    ProjectsStorage& operator=(const ProjectsStorage&) = delete;

    /// "Orvanta.workingQueue": where found projects and workspaces are opened.
    const std::shared_ptr<dispatch::Queue>& internalQueue() const { return internalQueue_; }
    persistence::PersistentContainer& persistentContainer() { return *persistentContainer_; }

    /// "Library/Application Support/Store" of the group container (created when missing); none
    /// when there is no group container.
    static std::optional<files::Path> storeDirectory();
    /// Moves the entries of the older store folder ("Orvanta" in the application's own support
    /// folder) into `storeDirectory`; true when it found entries to move. The store's database moves
    /// together with its "-wal" and "-shm" files, and only when `storeDirectory` holds no store yet.
    static bool migrateStore(const files::Path& storeDirectory);
    /// Inserts one tag per entry, in order, with ascending insertion dates; returns them.
    static std::vector<Tag*> insertTags(const std::vector<TagInfo>& tags,
                                        persistence::ManagedObjectContext& context);

    // Operations that start their own background task. The objects belong to the view context;
    // their identifiers are read here, on the calling (main) thread.

    /// Failed saves are dropped.
    void setFavorite(bool flag, const std::vector<XcodeEntity*>& entities);
    /// Ignoring stamps `ignoredDate` with the current time; restoring clears it. Failed saves are dropped.
    void setIgnored(bool flag, const std::vector<XcodeEntity*>& entities);
    /// A failed save goes to the system log.
    void setTag(Tag* tag, XcodeEntity* entity);
    /// A tag that is gone counts as none (the items' tag is cleared). The completion runs on the
    /// task's thread with the save's outcome; a failed save also goes to the system log.
    void setTag(Tag* tag, const std::vector<XcodeEntity*>& entities, Completion completion);
    /// Fulfilled with the new tag's identifier (permanent, usable in any context) after the save, or
    /// rejected with the save error, which also goes to the system log.
    promise::Promise<persistence::ObjectID> createTag(std::string name, std::string color);
    /// Deletes each object; a failed save goes to the system log. Nothing happens for an empty list.
    void deleteObjects(const std::vector<persistence::ManagedObject*>& objects);

    // Task bodies, run inside a background task of `persistentContainer()` with its context.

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

    defaults::UserDefaults& userDefaults_;
    std::shared_ptr<dispatch::Queue> internalQueue_;
    std::unique_ptr<persistence::PersistentContainer> persistentContainer_;
};

/// The items in a folder, by path component (for `tagFolder`).
persistence::Predicate folderPredicate(std::string folder);

} // namespace orvanta
