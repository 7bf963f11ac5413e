// The companions' reader of the index store: it opens the store Orvanta writes, for reading only,
// and fetches what the status menu and the preview show.
#pragma once

#include "index/model/model.h"
#include "index/model/unreadable_store.h"
#include "platform/fs/path.h"
#include "platform/persistence/container.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::storeclient {

/// Orvanta alone writes the store; this client never creates, migrates or changes it. A store that
/// is missing, empty, of another model or unreadable leaves the client without one: every fetch
/// then gives nothing. A failed fetch gives nothing too, and so does a record's link that cannot be
/// read (a page of the store damaged); no error reaches the caller. Why a store that is there could
/// not be read, on opening, in a fetch or in a link, goes to the system log and standard error
/// (once for each reason) and stays at hand for what the program shows (`failure()`); a store that
/// is not there yet (Orvanta has not made it) is no failure.
///
/// Records come from the client's reading context, and live until the next `beginReading()` (or
/// the client's end). Use the client on one thread.
class ProjectsStorage {
public:
    /// The group container's "Orvanta.sqlite".
    ProjectsStorage();
    /// The store in that file; none: there is no store to read.
    explicit ProjectsStorage(std::optional<files::Path> storeFile);
    ProjectsStorage(const ProjectsStorage&) = delete;
    ProjectsStorage& operator=(const ProjectsStorage&) = delete;
    ~ProjectsStorage();

    /// "Library/Application Support/Store/Orvanta.sqlite" in the application group's container. Nothing
    /// is created; none when the group identifier names no folder.
    static std::optional<files::Path> storeURL();

    /// Whether a store was opened.
    bool isLoaded() const;

    /// Why the store cannot be read: `message` is the whole sentence the log got, with the store's
    /// path; `reason` what follows the path; `store` the store's path.
    struct Failure {
        std::string message;
        std::string reason;
        std::string store;
        /// What a window shows of it, in Orvanta's words: "The store at “PATH” cannot be read:
        /// REASON".
        std::string summary() const { return unreadableStoreSentence(store, reason); }
    };
    /// Why the store could not be opened, else why the latest reading failed; none when
    /// it reads (or is not there yet).
    const std::optional<Failure>& failure() const { return loadFailure_ ? loadFailure_ : readFailure_; }
    persistence::PersistentContainer& persistentContainer() { return *persistentContainer_; }

    /// Releases the records of the earlier fetches: from now on fetches read the store as it is, with
    /// nothing kept from before (another process may have changed or removed any of it).
    void beginReading();

    /// Favourites that are not ignored, most recently used first.
    std::vector<XcodeEntity*> favorites();
    /// At most `limit` items that are not ignored, most recently used first.
    std::vector<XcodeEntity*> recents(std::size_t limit);
    /// Tags with at least one item that is not ignored, oldest first.
    std::vector<Tag*> tags();
    /// The tag's items that are not ignored, most recently used first.
    std::vector<XcodeEntity*> entities(const Tag& tag);
    /// The stored item of any kind whose path is exactly `path`, or null.
    XcodeEntity* entity(const std::string& path);

private:
    persistence::ManagedObjectContext* context();
    template <class T> std::vector<T*> fetchOrNothing(persistence::TypedFetchRequest<T> request);
    void report(std::optional<Failure>& slot, Failure failure);
    void readFailed(const std::exception& error);

    std::optional<files::Path> storeFile_;
    std::unique_ptr<persistence::PersistentContainer> persistentContainer_;
    std::unique_ptr<persistence::ManagedObjectContext> context_;
    std::optional<Failure> loadFailure_;
    std::optional<Failure> readFailure_;
    std::string lastReported_;
};

} // namespace orvanta::storeclient
