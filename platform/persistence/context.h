// Managed-object contexts: a scratch pad of records with an identity map, fetches and saves.
#pragma once

#include "platform/persistence/error.h"
#include "platform/persistence/model.h"
#include "platform/persistence/object.h"
#include "platform/persistence/predicate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace persistence {

namespace detail {
class Coordinator;
}

/// What one successful save changed, by identifier (permanent ones for inserted records).
struct SaveNotification {
    const void* context = nullptr;
    std::vector<ObjectID> inserted;
    std::vector<ObjectID> updated;
    std::vector<ObjectID> deleted;
};

/// Posted on the default notification centre, with the context as sender, after a context saved
/// (on the saving thread) and after a context merged another's save (on its own queue). The user
/// information holds the identifiers under `changesKey`, as a std::shared_ptr<const SaveNotification>.
inline constexpr const char* didSaveNotification = "ManagedObjectContextDidSave";
inline constexpr const char* objectsDidChangeNotification = "ManagedObjectContextObjectsDidChange";
inline constexpr const char* changesKey = "changes";

/// What a save does when a record it writes was changed by another save since this context read it.
enum class MergePolicy {
    /// The save fails with ErrorCode::conflict and writes nothing.
    error,
    /// This context's values win.
    overwrite,
};

/// A context of records. It is used on one queue only: the main queue for the view context, the
/// task's own thread for a background task. It owns its objects; one record is one object in it
/// (identity map). Fetches see the context's unsaved inserts, changes and deletes.
class ManagedObjectContext {
public:
    enum class ConcurrencyType { mainQueue, privateQueue };

    ManagedObjectContext(std::shared_ptr<detail::Coordinator> coordinator, ConcurrencyType type);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const Model& model() const;
    ConcurrencyType concurrencyType() const { return type_; }
    MergePolicy mergePolicy() const { return mergePolicy_; }
    void setMergePolicy(MergePolicy policy) { mergePolicy_ = policy; }
    /// Whether saves of the container's other contexts are merged into this one (the view context).
    bool automaticallyMergesChangesFromParent() const { return automaticallyMerges_; }
    void setAutomaticallyMergesChangesFromParent(bool merges) { automaticallyMerges_ = merges; }

    /// Told, on the context's queue, of each reading of the store that failed.
    using ReadFailureHandler = std::function<void(const Error&)>;
    /// Makes this a context of a reader that must go on whatever the store holds (the windows', the
    /// companions'): a reading of the store that fails (a damaged file, no store loaded) is no
    /// data, and the handler hears of it. A fetch then finds nothing, `existingObject` finds no
    /// object, a to-one link leads nowhere and a to-many link has no members, and a merge keeps
    /// the records it cannot read as they were. Nothing of a failed reading is kept, so the next
    /// reading asks the store again. Changes (inserts, links, deletes, saves) still throw, so that
    /// nothing is written from a partial reading; so do requests that name no entity or key path.
    /// Without a handler (the default) every failure throws persistence::Error.
    void setReadFailureHandler(ReadFailureHandler handler) { readFailureHandler_ = std::move(handler); }
    bool readsLeniently() const { return static_cast<bool>(readFailureHandler_); }

    /// Inserts a new object of a concrete entity; its attributes have their default values.
    /// Throws persistence::Error for an unknown name and std::invalid_argument for an abstract entity.
    ManagedObject* insert(const EntityDescription& entity);
    ManagedObject* insert(std::string_view entityName);
    template <class T> T* insert() { return static_cast<T*>(insert(std::string_view(T::entityName))); }

    /// Marks an object deleted and applies the delete rules of its relationships at once: links to it
    /// are cleared (nullify) and the objects of cascading links are deleted too.
    void deleteObject(ManagedObject* object);

    /// The objects of the request's entity and its sub-entities that match, sorted, limited. Throws
    /// persistence::Error (the store's failure, unless the context reads leniently; an unknown
    /// entity or key path).
    std::vector<ManagedObject*> fetch(const FetchRequest& request);
    template <class T> std::vector<T*> fetch(const TypedFetchRequest<T>& request) {
        std::vector<T*> typed;
        for (ManagedObject* o : fetch(static_cast<const FetchRequest&>(request)))
            typed.push_back(static_cast<T*>(o));
        return typed;
    }

    /// The object of an identifier in this context, read from the store when it is not yet here;
    /// nullptr when there is no such record (or it is deleted here). Throws persistence::Error when
    /// the store cannot be read, unless the context reads leniently.
    ManagedObject* existingObject(const ObjectID& id);

    /// A value the store keeps of itself beside its records (a fact about the whole store): this
    /// context's unsaved value, else the store's as last saved; none when it was never set. Throws
    /// persistence::Error when the store cannot be read, unless the context reads leniently.
    std::optional<std::string> storeMetadata(std::string_view key);
    /// Sets a value of the store's own. The next save writes it in the same transaction as the
    /// records' changes, so that both are stored or neither is. The keys the layer keeps for itself
    /// ("model", "fingerprint") throw std::invalid_argument.
    void setStoreMetadata(std::string key, std::string value);

    bool hasChanges() const;
    std::vector<ManagedObject*> insertedObjects() const;
    std::vector<ManagedObject*> updatedObjects() const;
    std::vector<ManagedObject*> deletedObjects() const;

    /// Writes every change in one transaction. On success the changes are this context's saved state,
    /// the container's other contexts may merge them, and didSaveNotification is posted; on failure
    /// (persistence::Error) nothing was written and the context keeps its unsaved changes. Saving without
    /// changes does nothing.
    void save();

    /// Brings in another context's save: deleted records leave this context (their objects stay
    /// valid and answer isDeleted()), updated records are read again (this context's unsaved
    /// changes of them are kept); then posts objectsDidChangeNotification.
    void mergeChanges(const SaveNotification& notification);

private:
    friend class ManagedObject;
    friend struct ContextAccess;
    struct Impl;

    std::shared_ptr<detail::Coordinator> coordinator_;
    ConcurrencyType type_;
    MergePolicy mergePolicy_ = MergePolicy::error;
    bool automaticallyMerges_ = false;
    ReadFailureHandler readFailureHandler_;
    std::vector<ManagedObject*> inserted_;
    std::unique_ptr<Impl> impl_;
};

/// A new object of the entity of the class T (named by T::entityName) in the context.
template <class T> T* insert(ManagedObjectContext& context) {
    return context.insert<T>();
}

/// The first object of T's entity that matches, or else a new object of it inserted into the
/// context. Throws the fetch's persistence::Error (then nothing is inserted).
template <class T> T* findOrInsert(const Predicate& predicate, ManagedObjectContext& context) {
    TypedFetchRequest<T> request;
    request.predicate = predicate;
    request.fetchLimit = 1;
    const std::vector<T*> found = context.fetch(request);
    return found.empty() ? context.insert<T>() : found.front();
}

} // namespace persistence
