// Opening the shared store for reading, and the fetches of the status menu and the preview.
#include "menu-companion/store_client/projects_storage.h"

#include "index/identifiers.h"
#include "platform/container/container.h"
#include "platform/persistence/error.h"

namespace orvanta::storeclient {

namespace {

using persistence::key;
using persistence::SortDescriptor;

template <class T> std::vector<T*> fetchOrNothing(persistence::ManagedObjectContext* context,
                                                   persistence::TypedFetchRequest<T> request) {
    if (context == nullptr)
        return {};
    try {
        return context->fetch(request);
    } catch (const std::exception&) {
        return {};
    }
}

persistence::TypedFetchRequest<XcodeEntity> entityRequest(persistence::Predicate predicate) {
    persistence::TypedFetchRequest<XcodeEntity> request;
    request.predicate = std::move(predicate);
    request.sortDescriptors = {SortDescriptor{"lastUsedDate", false}};
    return request;
}

} // namespace

ProjectsStorage::ProjectsStorage() : ProjectsStorage(storeURL()) {}

ProjectsStorage::ProjectsStorage(std::optional<files::Path> storeFile)
    : persistentContainer_(std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel())) {
    if (!storeFile)
        return;
    persistence::StoreDescription description{storeFile->string()};
    description.readOnly = true;
    persistentContainer_->setStoreDescription(description);
    // A store that does not load is no failure of ours: the menu shows an empty store.
    persistentContainer_->loadPersistentStores(nullptr);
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
}

persistence::ManagedObjectContext* ProjectsStorage::context() {
    if (!persistentContainer_->isLoaded())
        return nullptr;
    if (!context_)
        context_ = persistentContainer_->newBackgroundContext();
    return context_.get();
}

std::vector<XcodeEntity*> ProjectsStorage::favorites() {
    return fetchOrNothing(context(), entityRequest(key("isInFavorites") == true && key("isIgnored") == false));
}

std::vector<XcodeEntity*> ProjectsStorage::recents(std::size_t limit) {
    auto request = entityRequest(key("isIgnored") == false);
    request.fetchLimit = limit;
    return fetchOrNothing(context(), std::move(request));
}

std::vector<Tag*> ProjectsStorage::tags() {
    persistence::TypedFetchRequest<Tag> request;
    request.predicate = persistence::any("entities.isIgnored") == false;
    request.sortDescriptors = {SortDescriptor{"insertionDate", true}};
    return fetchOrNothing(context(), std::move(request));
}

std::vector<XcodeEntity*> ProjectsStorage::entities(const Tag& tag) {
    return fetchOrNothing(context(), entityRequest(key("tag") == tag.objectID() && key("isIgnored") == false));
}

XcodeEntity* ProjectsStorage::entity(const std::string& path) {
    persistence::TypedFetchRequest<XcodeEntity> request;
    request.predicate = key("path") == path;
    request.fetchLimit = 1;
    const std::vector<XcodeEntity*> found = fetchOrNothing(context(), std::move(request));
    return found.empty() ? nullptr : found.front();
}

} // namespace orvanta::storeclient
