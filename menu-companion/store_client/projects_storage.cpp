// Opening the shared store for reading, and the fetches of the status menu and the preview.
#include "menu-companion/store_client/projects_storage.h"

#include "index/identifiers.h"
#include "platform/container/container.h"
#include "platform/log/log.h"
#include "platform/persistence/error.h"

#include <cerrno>
#include <sys/stat.h>

namespace orvanta::storeclient {

namespace {

using persistence::key;
using persistence::SortDescriptor;

persistence::TypedFetchRequest<XcodeEntity> entityRequest(persistence::Predicate predicate) {
    persistence::TypedFetchRequest<XcodeEntity> request;
    request.predicate = std::move(predicate);
    request.sortDescriptors = {SortDescriptor{"lastUsedDate", false}};
    return request;
}

} // namespace

ProjectsStorage::ProjectsStorage() : ProjectsStorage(storeURL()) {}

ProjectsStorage::ProjectsStorage(std::optional<files::Path> storeFile)
    : storeFile_(std::move(storeFile)),
      persistentContainer_(std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel())) {
    if (!storeFile_)
        return;
    persistence::StoreDescription description{storeFile_->string()};
    description.readOnly = true;
    persistentContainer_->setStoreDescription(description);
    // A store that does not load leaves the menu and the preview as over an empty store; one that
    // is there is named with its reason, as nothing else tells the user why they show nothing.
    persistentContainer_->loadPersistentStores(
        [this](const persistence::StoreDescription& store, const persistence::Error* error) {
            struct stat st {};
            if (error != nullptr && (::stat(store.path.c_str(), &st) == 0 || errno != ENOENT))
                report(loadFailure_, Failure{error->what(), error->reason(), store.path});
        });
}

ProjectsStorage::~ProjectsStorage() {
    context_.reset();
}

std::optional<files::Path> ProjectsStorage::storeURL() {
    // The same place as Orvanta's store, computed without making any of its folders.
    const std::optional<files::Path> group = container::groupContainerPath(kApplicationGroupIdentifier);
    if (!group)
        return std::nullopt;
    return *group / std::string(container::kApplicationSupportSubpath) / "Store" / "Orvanta.sqlite";
}

bool ProjectsStorage::isLoaded() const {
    return persistentContainer_->isLoaded();
}

void ProjectsStorage::beginReading() {
    context_.reset();
    readFailure_.reset();
}

void ProjectsStorage::report(std::optional<Failure>& slot, Failure failure) {
    if (failure.message != lastReported_) {
        lastReported_ = failure.message;
        systemlog::writeAndPrint(failure.message);
    }
    slot = std::move(failure);
}

template <class T>
std::vector<T*> ProjectsStorage::fetchOrNothing(persistence::TypedFetchRequest<T> request) {
    persistence::ManagedObjectContext* reading = context();
    if (reading == nullptr)
        return {};
    try {
        return reading->fetch(request);
    } catch (const std::exception& e) {
        readFailed(e);
        return {};
    }
}

void ProjectsStorage::readFailed(const std::exception& error) {
    report(readFailure_,
           Failure{"The store at " + storeFile_->string() + " could not be read: " + error.what(),
                   error.what(), storeFile_->string()});
}

persistence::ManagedObjectContext* ProjectsStorage::context() {
    if (!persistentContainer_->isLoaded())
        return nullptr;
    if (!context_) {
        context_ = persistentContainer_->newBackgroundContext();
        // A damaged store is read as far as it can be: a record, link or list that cannot be read
        // is not there, as a failed fetch finds nothing, and is named as a failed fetch is.
        context_->setReadFailureHandler([this](const persistence::Error& error) { readFailed(error); });
    }
    return context_.get();
}

std::vector<XcodeEntity*> ProjectsStorage::favorites() {
    return fetchOrNothing(entityRequest(key("isInFavorites") == true && key("isIgnored") == false));
}

std::vector<XcodeEntity*> ProjectsStorage::recents(std::size_t limit) {
    auto request = entityRequest(key("isIgnored") == false);
    request.fetchLimit = limit;
    return fetchOrNothing(std::move(request));
}

std::vector<Tag*> ProjectsStorage::tags() {
    persistence::TypedFetchRequest<Tag> request;
    request.predicate = persistence::any("entities.isIgnored") == false;
    request.sortDescriptors = {SortDescriptor{"insertionDate", true}};
    return fetchOrNothing(std::move(request));
}

std::vector<XcodeEntity*> ProjectsStorage::entities(const Tag& tag) {
    return fetchOrNothing(entityRequest(key("tag") == tag.objectID() && key("isIgnored") == false));
}

XcodeEntity* ProjectsStorage::entity(const std::string& path) {
    persistence::TypedFetchRequest<XcodeEntity> request;
    request.predicate = key("path") == path;
    request.fetchLimit = 1;
    const std::vector<XcodeEntity*> found = fetchOrNothing(std::move(request));
    return found.empty() ? nullptr : found.front();
}

} // namespace orvanta::storeclient
