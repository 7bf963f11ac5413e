// The index store's container, its start-up steps and its write operations.
#include "index/storage/projects_storage.h"

#include "index/identifiers.h"
#include "index/model/unreadable_store.h"
#include "index/preferences.h"
#include "index/storage/store_lock.h"
#include "index/support/text.h"
#include "platform/container/container.h"
#include "platform/log/log.h"
#include "platform/persistence/error.h"
#include "platform/workspace/workspace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace orvanta {
namespace {

using persistence::ManagedObjectContext;
using persistence::ObjectID;

constexpr const char* kStoreFolderName = "Store";
constexpr const char* kStoreFileName = "Orvanta.sqlite";

Date now() {
    return std::chrono::system_clock::now();
}

/// The object of an identifier in the context, which must be of the entity T. Throws StorageError
/// for another kind or a record that is gone, persistence::Error when the store cannot be read.
template <class T> T* lookup(ManagedObjectContext& context, const ObjectID& id) {
    const persistence::EntityDescription* expected = context.model().entity(T::entityName);
    if (!id || !id.entity()->isKindOf(*expected))
        throw StorageError::wrongKind(id ? id.entity()->name() : "no", T::entityName);
    auto* object = static_cast<T*>(context.existingObject(id));
    if (object == nullptr)
        throw StorageError::missing(id.entity()->name(), id.key());
    return object;
}

/// The items of these identifiers that can be found, in order; others are skipped.
std::vector<XcodeEntity*> entities(const std::vector<ObjectID>& ids, ManagedObjectContext& context) {
    std::vector<XcodeEntity*> found;
    for (const ObjectID& id : ids) {
        try {
            found.push_back(lookup<XcodeEntity>(context, id));
        } catch (const StorageError&) {
        }
    }
    return found;
}

template <class T> std::vector<ObjectID> identifiers(const std::vector<T*>& objects) {
    std::vector<ObjectID> ids;
    ids.reserve(objects.size());
    for (const T* o : objects)
        if (o != nullptr)
            ids.push_back(o->objectID());
    return ids;
}

ObjectID identifier(const persistence::ManagedObject* object) {
    return object ? object->objectID() : ObjectID();
}

/// The tag of a tagging operation: a tag that is gone, or an identifier of another kind, is no tag.
Tag* tagOrNone(ManagedObjectContext& context, const ObjectID& id) {
    if (!id)
        return nullptr;
    try {
        return lookup<Tag>(context, id);
    } catch (const StorageError&) {
        return nullptr;
    }
}

/// Makes the changes and saves; the error of either, if any, for a completion or the log.
template <class Changes> std::exception_ptr changeAndSave(ManagedObjectContext& context, Changes changes) {
    try {
        changes();
        context.save();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void logError(const std::exception_ptr& error) {
    if (error)
        systemlog::write(promise::describe(error));
}

/// The names of a change as a sentence gives them: “A”, “A” and “B”, “A” and 2 more.
std::string quotedNames(const std::vector<std::string>& names) {
    const auto quoted = [](const std::string& name) { return "\u201c" + name + "\u201d"; };
    switch (names.size()) {
    case 0:
        return {};
    case 1:
        return quoted(names[0]);
    case 2:
        return quoted(names[0]) + " and " + quoted(names[1]);
    default:
        return quoted(names[0]) + " and " + std::to_string(names.size() - 1) + " more";
    }
}

/// The store's own mark that it was filled with the default tags. It lives in the store, not in a
/// program's preferences: each program that writes the store has preferences of its own, and they
/// can be lost, yet a default tag the user deleted must never come back.
constexpr const char* kDefaultTagsInsertedKey = "defaultTagsInserted";

/// Fills the store with the default tags once in its life and marks it so in the same save. A store
/// filled before it kept the mark counts as filled when it holds a tag of a default's name, in any
/// letter case (as the new-tag sheet compares names), or when this program's preferences say that
/// it filled a store: that may be this one, its default tags since deleted by the user. Such a store
/// gets the mark alone.
void insertDefaultTagsOnce(ManagedObjectContext& context, bool programFilledAStore) {
    if (context.storeMetadata(kDefaultTagsInsertedKey))
        return;
    bool filled = programFilledAStore;
    if (!filled) {
        std::unordered_set<std::string> defaults;
        for (const ProjectsStorage::TagInfo& tag : ProjectsStorage::defaultTags())
            defaults.insert(lowercased(tag.title));
        for (const Tag* tag : context.fetch(Tag::fetchRequest()))
            if (const std::optional<std::string> name = tag->name();
                name && defaults.count(lowercased(*name)))
                filled = true;
    }
    if (!filled)
        ProjectsStorage::insertTags(ProjectsStorage::defaultTags(), context);
    context.setStoreMetadata(kDefaultTagsInsertedKey, "YES");
    context.save();
}

/// The older store's files that move together: the database with its log and shared memory.
bool isStoreFile(const std::string& name) {
    const std::string base = kStoreFileName;
    return name == base || name == base + "-wal" || name == base + "-shm";
}

} // namespace

StorageError StorageError::wrongKind(std::string_view found, std::string_view expected) {
    return StorageError("The object identifier names a " + std::string(found) + " record, where a " +
                        std::string(expected) + " was expected.");
}

StorageError StorageError::missing(std::string_view entity, long long key) {
    return StorageError("The " + std::string(entity) + " record " + std::to_string(key) +
                        " no longer exists.");
}

StorageError StorageError::readOnlyFile(std::string_view path) {
    return StorageError("The store file \"" + std::string(path) +
                            "\" is read-only: nothing can be saved in it.",
                        "it is read-only: nothing can be saved in it.");
}

StorageError StorageError::readOnlyFolder(std::string_view path) {
    return StorageError("The folder \"" + std::string(path) +
                            "\" of the store is read-only: the store cannot keep its files there.",
                        "its folder \"" + std::string(path) +
                            "\" is read-only: the store cannot keep its files there.");
}

StorageError StorageError::busy(std::string_view path, std::chrono::milliseconds waited) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(waited.count()) / 1000.0);
    return StorageError("Another indexing run is writing to the store \"" + std::string(path) +
                        "\"; this run waited " + seconds + " s for it and stored nothing.");
}

StorageError StorageError::lockFile(std::string_view path, int error) {
    return StorageError("The lock file \"" + std::string(path) +
                        "\" of the store cannot be opened: " + std::strerror(error) + ".");
}

StorageError StorageError::unreachable(std::string_view store, std::string_view folder,
                                       std::string_view reason) {
    return StorageError("The folder \"" + std::string(folder) + "\" of the store \"" + std::string(store) +
                            "\" cannot be reached: " + std::string(reason) + ".",
                        "its folder \"" + std::string(folder) +
                            "\" cannot be reached: " + std::string(reason) + ".");
}

StorageError StorageError::linkIntoNothing(std::string_view store, std::string_view target) {
    return StorageError("The store \"" + std::string(store) + "\" is a link to \"" + std::string(target) +
                            "\", in a folder that does not exist; no folder is made for it.",
                        "it is a link to \"" + std::string(target) +
                            "\", in a folder that does not exist; no folder is made for it.");
}

StorageError StorageError::folderName(std::string_view store) {
    return StorageError("The store \"" + std::string(store) + "\" names a folder, not a file.",
                        "its path names a folder, not a file.");
}

StorageError StorageError::unreadable(std::string_view store, std::string_view reason) {
    return StorageError(unreadableStoreSentence(store, reason));
}

StorageError StorageError::noGroupContainer() {
    return StorageError("The application group container \"" + std::string(kApplicationGroupIdentifier) +
                        "\" cannot be given: the store has no place.");
}

namespace {

void addItem(UserChange& change, const XcodeEntity& item) {
    // As the details pane names it.
    change.names.push_back(item.title().value_or("Unnamed"));
    change.records.push_back(item.objectID());
}

} // namespace

UserChange UserChange::ofItems(Kind kind, const std::vector<XcodeEntity*>& items) {
    UserChange change{kind, {}, {}, {}};
    change.names.reserve(items.size());
    change.records.reserve(items.size());
    for (const XcodeEntity* item : items)
        if (item != nullptr)
            addItem(change, *item);
    return change;
}

UserChange UserChange::ofItem(Kind kind, const XcodeEntity& item) {
    UserChange change{kind, {}, {}, {}};
    addItem(change, item);
    return change;
}

UserChange UserChange::ofTags(Kind kind, const std::vector<const Tag*>& tags) {
    UserChange change{kind, {}, {}, {}};
    for (const Tag* tag : tags) {
        if (tag == nullptr)
            continue;
        change.names.push_back(tag->name().value_or(std::string()));
        change.records.push_back(tag->objectID());
    }
    return change;
}

std::string couldNotSave(const UserChange& change, std::string_view reason) {
    const std::string names = quotedNames(change.names);
    std::string what;
    using Kind = UserChange::Kind;
    switch (change.kind) {
    case Kind::favorite:
        what = "add " + names + " to the favorites";
        break;
    case Kind::unfavorite:
        what = "remove " + names + " from the favorites";
        break;
    case Kind::ignore:
        what = "add " + names + " to the ignore list";
        break;
    case Kind::restore:
        what = "remove " + names + " from the ignore list";
        break;
    case Kind::tag:
        what = "save the tag of " + names;
        break;
    case Kind::tagFolder:
        what = "give the tag " + names + " to the items in " + change.folder;
        break;
    case Kind::untagAll:
        what = "remove the tag " + names + " from its items";
        break;
    case Kind::newTag:
        what = "save the new tag " + names;
        break;
    case Kind::deleteTag:
        what = (change.names.size() > 1 ? "delete the tags " : "delete the tag ") + names;
        break;
    case Kind::comment:
        what = "save the note of " + names;
        break;
    }
    return "Could not " + what + ": " + std::string(reason);
}

const std::vector<ProjectsStorage::TagInfo>& ProjectsStorage::defaultTags() {
    static const std::vector<TagInfo> tags = {
        {"Work", "EF7D71"}, {"Home", "65A4F8"}, {"Opensource", "C281EE"}};
    return tags;
}

ProjectsStorage::ProjectsStorage(defaults::UserDefaults& userDefaults, ProjectsStorageOptions options)
    : userDefaults_(userDefaults), options_(std::move(options)),
      internalQueue_(dispatch::Queue::makeSerial("Orvanta.workingQueue")) {
    files::Path storeFile;
    if (options_.storeFile) {
        storeFile = *options_.storeFile;
    } else {
        const std::optional<files::Path> folder = storeDirectory();
        if (!folder) {
            const StorageError error = StorageError::noGroupContainer();
            systemlog::write(error.what());
            throw error;
        }
        if (migrateStore(*folder))
            systemlog::write("Store has been migrated");
        storeFile = *folder / kStoreFileName;
    }
    // By its real path, settled once its folder is made; a folder that cannot be reached as the path
    // names it is not made elsewhere, and the store is not opened.
    std::optional<StorageError> refused;
    try {
        storeFile = settleStoreFile(storeFile);
    } catch (const StorageError& e) {
        refused = e;
    }
    storeFile_ = storeFile;
    // The caller's lock, whatever spelling it was taken by, when it is this store's.
    if (options_.writerLock && options_.writerLock->isOf(storeFile))
        heldWriterLock_ = options_.writerLock;

    persistentContainer_ = std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel());
    saveFailures_->view = &persistentContainer_->viewContext();
    persistentContainer_->setStoreDescription({storeFile.string(), options_.busyTimeout});
    const auto configureViewContext = [this] {
        persistence::ManagedObjectContext& view = persistentContainer_->viewContext();
        view.setAutomaticallyMergesChangesFromParent(true);
        view.setMergePolicy(persistence::MergePolicy::overwrite);
        view.setReadFailureHandler([this](const persistence::Error& error) { readFailed(error); });
        if (!options_.storeFile)
            prefillInitialDataIfNeeded();
    };
    // A store that cannot be reached or written is not opened at all, so that nothing is left beside
    // it; the application goes on without a store, as after any failure to open one.
    if (!refused)
        refused = unwritableStore(storeFile);
    if (refused) {
        loadFailed(refused->what(), refused->reason());
        configureViewContext();
        return;
    }
    persistentContainer_->loadPersistentStores(
        [&](const persistence::StoreDescription&, const persistence::Error* error) {
            // The application goes on with an empty store; the file stays as it is for the user.
            if (error != nullptr)
                loadFailed(error->what(), error->reason());
            configureViewContext();
        });
}

void ProjectsStorage::loadFailed(std::string_view message, std::string_view reason) {
    systemlog::write(message);
    if (!loadFailure_.empty())
        loadFailure_ += ": ";
    loadFailure_ += message;
    loadReason_ = reason;
}

void ProjectsStorage::readFailed(const persistence::Error& error) {
    // A store that did not open has said why already (loadFailure).
    if (error.code() == persistence::ErrorCode::storeNotLoaded)
        return;
    ReadFailures& failures = *readFailures_;
    ++failures.count;
    if (failures.reason != error.what()) {
        failures.reason = error.what();
        systemlog::write("The store at " + storeFile_.string() + " could not be read: " + failures.reason);
    }
    // A damaged page fails every row that reads it, each time it is drawn: the observers hear of
    // it once per turn, after the drawing.
    if (failures.posting)
        return;
    failures.posting = true;
    dispatch::Queue::main().async([weak = std::weak_ptr<ReadFailures>(readFailures_)] {
        if (const std::shared_ptr<ReadFailures> shared = weak.lock()) {
            shared->posting = false;
            shared->observers.post(readFailureKeyPath);
        }
    });
}

std::optional<files::Path> ProjectsStorage::storeDirectory() {
    return container::groupSupportFolder(kApplicationGroupIdentifier, kStoreFolderName);
}

files::Path ProjectsStorage::applicationStoreFile() {
    const std::optional<files::Path> folder = storeDirectory();
    if (!folder)
        throw StorageError::noGroupContainer();
    return settleStoreFile(*folder / kStoreFileName);
}

std::optional<files::Path> ProjectsStorage::applicationStoreLocation() {
    const std::optional<files::Path> container = container::groupContainerPath(kApplicationGroupIdentifier);
    if (!container)
        return std::nullopt;
    return *container / container::kApplicationSupportSubpath / kStoreFolderName / kStoreFileName;
}

bool ProjectsStorage::isApplicationStore(const files::Path& storeFile) {
    persistence::PersistentContainer container(kModelName, orvantaModel());
    persistence::StoreDescription description{storeFile.string()};
    description.readOnly = true;
    container.setStoreDescription(std::move(description));
    container.loadPersistentStores(nullptr);
    return container.isLoaded() &&
           container.newBackgroundContext()->storeMetadata(kDefaultTagsInsertedKey).has_value();
}

bool ProjectsStorage::migrateStore(const files::Path& storeDirectory) {
    files::Path source;
    try {
        source = container::userApplicationSupportDirectory() / "Orvanta";
    } catch (const std::exception&) {
        systemlog::write("Migration in not needed because no source resources found");
        return false;
    }
    std::vector<files::Path> entries;
    try {
        for (const files::Path& entry : source.children())
            if (!entry.lastComponent().starts_with("."))
                entries.push_back(entry);
    } catch (const std::exception&) {
        entries.clear();
    }
    if (entries.empty()) {
        systemlog::write("Migration in not needed because no source store");
        return false;
    }
    systemlog::write("Migration started");
    namespace fs = std::filesystem;
    const auto move = [&](const files::Path& entry) {
        const files::Path target = storeDirectory / entry.lastComponent();
        std::error_code error;
        // A name already taken in the store folder is left where it is.
        if (fs::exists(target.native(), error) || error)
            return false;
        fs::rename(entry.native(), target.native(), error);
        return !error;
    };

    // The database and its log move together, and only into a folder that has no store, so that a
    // log is never joined to another database.
    std::vector<files::Path> storeFiles;
    bool storeThere = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        storeThere = storeThere ||
                     fs::exists((storeDirectory / (std::string(kStoreFileName) + suffix)).native(), error);
    }
    for (const files::Path& entry : entries) {
        if (isStoreFile(entry.lastComponent()))
            storeFiles.push_back(entry);
        else
            move(entry);
    }
    if (!storeThere) {
        std::vector<files::Path> moved;
        for (const files::Path& entry : storeFiles) {
            if (!move(entry)) {
                for (const files::Path& back : moved) {
                    std::error_code error;
                    fs::rename((storeDirectory / back.lastComponent()).native(), back.native(), error);
                }
                break;
            }
            moved.push_back(entry);
        }
    }
    systemlog::write("Migration completed");
    return true;
}

std::vector<Tag*> ProjectsStorage::insertTags(const std::vector<TagInfo>& tags,
                                              ManagedObjectContext& context) {
    std::vector<Tag*> inserted;
    for (const TagInfo& info : tags) {
        Tag* tag = persistence::insert<Tag>(context);
        tag->setInsertionDate(now());
        tag->setName(info.title);
        tag->setColor(info.color);
        inserted.push_back(tag);
    }
    return inserted;
}

void ProjectsStorage::prefillInitialDataIfNeeded() {
    defaults::UserDefaults* userDefaults = &userDefaults_;
    std::optional<files::Path> store;
    if (persistentContainer_->isLoaded())
        store = files::Path(persistentContainer_->storeDescription().path);
    persistentContainer_->performBackgroundTask(
        [userDefaults, store, held = heldWriterLock_,
         patience = options_.writerPatience](ManagedObjectContext& context) {
            std::exception_ptr error;
            try {
                // Once marked, the store is only read; the writer's lock keeps a second program from
                // filling it between the look and the save.
                if (!context.storeMetadata(kDefaultTagsInsertedKey)) {
                    std::optional<StoreWriterLock> lock;
                    if (!held && store)
                        lock.emplace(*store, patience);
                    insertDefaultTagsOnce(context, userDefaults->boolForKey(keys::initialDataPrefilled));
                }
            } catch (...) {
                error = std::current_exception();
            }
            // Set once the store holds the tags (or its mark), so that a start whose save failed
            // tries again.
            if (!error && !userDefaults->boolForKey(keys::initialDataPrefilled))
                userDefaults->set(keys::initialDataPrefilled, plist::Value(true));
            logError(error);
        });
}

ProjectsStorage::SaveFailure ProjectsStorage::saveFailureReporter(UserChange change) {
    return [failures = std::weak_ptr<SaveFailures>(saveFailures_),
            change = std::make_shared<const UserChange>(std::move(change))](const std::exception_ptr& error) {
        if (!error)
            return;
        dispatch::Queue::main().async(
            [failures, change, sentence = couldNotSave(*change, promise::describe(error))] {
                const std::shared_ptr<SaveFailures> shared = failures.lock();
                if (!shared)
                    return;
                // The view context never saw the change: reading its records again, as after a save,
                // makes every control that showed the change draw what the store holds.
                persistence::SaveNotification stored;
                stored.updated = change->records;
                shared->view->mergeChanges(stored);
                workspace::reportFailedRequest(sentence);
            });
    };
}

void ProjectsStorage::setFavorite(bool flag, const std::vector<XcodeEntity*>& items) {
    using Kind = UserChange::Kind;
    persistentContainer_->performBackgroundTask(
        [flag, ids = identifiers(items),
         failed = saveFailureReporter(UserChange::ofItems(flag ? Kind::favorite : Kind::unfavorite, items))](
            ManagedObjectContext& context) {
            failed(changeAndSave(context, [&] {
                for (XcodeEntity* e : entities(ids, context))
                    e->setIsInFavorites(flag);
            }));
        });
}

void ProjectsStorage::setIgnored(bool flag, const std::vector<XcodeEntity*>& items) {
    using Kind = UserChange::Kind;
    persistentContainer_->performBackgroundTask(
        [flag, ids = identifiers(items),
         failed = saveFailureReporter(UserChange::ofItems(flag ? Kind::ignore : Kind::restore, items))](
            ManagedObjectContext& context) {
            failed(changeAndSave(context, [&] {
                for (XcodeEntity* e : entities(ids, context)) {
                    e->setIsIgnored(flag);
                    e->setIgnoredDate(flag ? std::optional<Date>(now()) : std::nullopt);
                }
            }));
        });
}

void ProjectsStorage::setTag(Tag* tag, XcodeEntity* entity) {
    persistentContainer_->performBackgroundTask(
        [tagID = identifier(tag), id = identifier(entity),
         failed = saveFailureReporter(UserChange::ofItems(UserChange::Kind::tag, {entity}))](
            ManagedObjectContext& context) {
            const std::exception_ptr error = changeAndSave(
                context, [&] { lookup<XcodeEntity>(context, id)->setTag(tagOrNone(context, tagID)); });
            logError(error);
            failed(error);
        });
}

void ProjectsStorage::setTag(Tag* tag, const std::vector<XcodeEntity*>& items, Completion completion) {
    persistentContainer_->performBackgroundTask(
        [tagID = identifier(tag), ids = identifiers(items), completion = std::move(completion),
         failed = saveFailureReporter(UserChange::ofItems(UserChange::Kind::tag, items))](
            ManagedObjectContext& context) {
            const std::exception_ptr error = changeAndSave(context, [&] {
                for (XcodeEntity* e : entities(ids, context))
                    e->setTag(tagOrNone(context, tagID));
            });
            if (completion)
                completion(error);
            logError(error);
            failed(error);
        });
}

promise::Promise<ObjectID> ProjectsStorage::createTag(std::string name, std::string color) {
    persistence::PersistentContainer* container = persistentContainer_.get();
    UserChange change{UserChange::Kind::newTag, {name}, {}, {}};
    return promise::Promise<ObjectID>(
        [container, name = std::move(name), color = std::move(color),
         failed = saveFailureReporter(std::move(change))](promise::Resolver<ObjectID> resolver) {
            container->performBackgroundTask([resolver, name, color, failed](ManagedObjectContext& context) {
                Tag* tag = nullptr;
                const std::exception_ptr error = changeAndSave(context, [&] {
                    tag = persistence::insert<Tag>(context);
                    tag->setName(name);
                    tag->setColor(color);
                    tag->setInsertionDate(now());
                });
                if (error) {
                    resolver.reject(error);
                    logError(error);
                    failed(error);
                    return;
                }
                // The identifier, not the object: the object goes with this task's context.
                resolver.fulfill(tag->objectID());
            });
        });
}

void ProjectsStorage::deleteObjects(const std::vector<persistence::ManagedObject*>& objects) {
    std::vector<ObjectID> ids = identifiers(objects);
    if (ids.empty())
        return;
    std::vector<const Tag*> tags;
    for (const persistence::ManagedObject* object : objects)
        if (const auto* tag = dynamic_cast<const Tag*>(object))
            tags.push_back(tag);
    persistentContainer_->performBackgroundTask(
        [ids = std::move(ids), failed = saveFailureReporter(UserChange::ofTags(
                                   UserChange::Kind::deleteTag, tags))](ManagedObjectContext& context) {
            const std::exception_ptr error = changeAndSave(context, [&] {
                for (const ObjectID& id : ids)
                    context.deleteObject(context.existingObject(id));
            });
            logError(error);
            failed(error);
        });
}

void ProjectsStorage::setFavorite(bool flag, ObjectID objectID, ManagedObjectContext& context) {
    lookup<XcodeEntity>(context, objectID)->setIsInFavorites(flag);
    context.save();
}

void ProjectsStorage::removeAllEntities(ObjectID tagID, ManagedObjectContext& context,
                                        const Completion& completion) {
    const std::exception_ptr error =
        changeAndSave(context, [&] { lookup<Tag>(context, tagID)->setEntities({}); });
    if (completion)
        completion(error);
}

persistence::Predicate folderPredicate(std::string folder) {
    using persistence::key;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return persistence::Predicate::value(false);
    if (folder == "/")
        return key("path").beginsWith("/");
    return key("path") == folder || key("path").beginsWith(folder + "/");
}

void ProjectsStorage::tagFolder(const std::string& path, ObjectID tagID, ManagedObjectContext& context,
                                const Completion& completion) {
    const std::exception_ptr error = changeAndSave(context, [&] {
        Tag* tag = lookup<Tag>(context, tagID);
        auto request = XcodeEntity::fetchRequest();
        request.predicate = folderPredicate(path);
        for (XcodeEntity* item : context.fetch(request))
            item->setTag(tag);
    });
    if (completion)
        completion(error);
}

void ProjectsStorage::saveComment(std::optional<std::string> comment, ObjectID objectID,
                                  ManagedObjectContext& context, const Completion& completion) {
    XcodeEntity* item;
    try {
        item = lookup<XcodeEntity>(context, objectID);
    } catch (...) {
        if (completion)
            completion(std::current_exception());
        return;
    }
    const std::exception_ptr error = changeAndSave(context, [&] { item->setComment(std::move(comment)); });
    logError(error);
    if (completion)
        completion(error);
}

ProjectsStorageResponse::Project::Project(const orvanta::Project& project)
    : bundleIdentifier(project.productBundleIdentifier()) {
    for (const orvanta::Target* target : project.sortedTargets())
        targets.push_back({target->productBundleIdentifier()});
}

} // namespace orvanta
