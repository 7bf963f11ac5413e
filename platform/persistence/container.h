// The persistent container: one store file, the main-queue view context and background tasks.
#pragma once

#include "platform/dispatch/queue.h"
#include "platform/persistence/context.h"
#include "platform/persistence/error.h"
#include "platform/persistence/model.h"
#include "platform/persistence/store.h"

#include <functional>
#include <memory>
#include <string>

namespace persistence {

namespace detail {
class Coordinator;
}

/// Throws the Error that loading the store at `path` would give (its path, then "it is a named pipe
/// (FIFO), not a regular file." and the like) when its file, or one SQLite keeps beside it, is there
/// but is not a regular file (through its links); else does nothing. It opens nothing, so it never
/// waits: a caller can refuse such a store before it makes anything for it.
void refuseStoreFilesThatAreNotRegular(const std::string& path);

/// A store with its contexts. The view context belongs to the main queue; every background task
/// gets a new private context on the global queue. When the view context automatically merges
/// changes, every save of another context of the container reaches it on the main queue.
///
/// Several containers, in one process or several, may open one file: each save is one SQLite
/// transaction, readers see the last committed state, and a save that would overwrite a record
/// another save changed since it was read fails (ErrorCode::conflict) under MergePolicy::error.
class PersistentContainer {
public:
    /// The queues are those of dispatch unless given (tests may give their own).
    PersistentContainer(std::string name, std::shared_ptr<const Model> model);
    PersistentContainer(std::string name, std::shared_ptr<const Model> model, dispatch::Queue& mainQueue,
                        dispatch::Queue& backgroundQueue);
    ~PersistentContainer();
    PersistentContainer(const PersistentContainer&) = delete;
    PersistentContainer& operator=(const PersistentContainer&) = delete;

    const std::string& name() const { return name_; }
    const Model& model() const;

    void setStoreDescription(StoreDescription description) { description_ = std::move(description); }
    const StoreDescription& storeDescription() const { return description_; }

    /// Opens the store synchronously and then calls the completion with the description and the
    /// error, if any (the file is then left as it was and the container stays without a store:
    /// fetches and saves fail with ErrorCode::storeNotLoaded).
    void loadPersistentStores(const std::function<void(const StoreDescription&, const Error*)>& completion);
    bool isLoaded() const;

    /// The main queue's context; use it only on the main thread.
    ManagedObjectContext& viewContext();
    /// Runs the task with a new private context on the background queue; the context ends with the task.
    void performBackgroundTask(std::function<void(ManagedObjectContext&)> task);
    /// A private context for the caller to use on one thread at a time.
    std::unique_ptr<ManagedObjectContext> newBackgroundContext();

private:
    std::string name_;
    std::shared_ptr<detail::Coordinator> coordinator_;
    dispatch::Queue& mainQueue_;
    dispatch::Queue& backgroundQueue_;
    StoreDescription description_;
    std::shared_ptr<ManagedObjectContext> viewContext_;
    int observer_ = 0;
};

} // namespace persistence
