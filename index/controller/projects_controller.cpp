// The projects controller: the application's instance, the indexing chain and the forwarded writes.
#include "index/controller/projects_controller.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace orvanta {
namespace {

/// The root folder's path without trailing separators ("/" stays "/").
std::string_view folderText(const std::string& path) {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return text;
}

std::string describe(const LostFolder& lost) {
    const std::string folder = "\"" + lost.path.string() + "\"";
    switch (lost.why) {
    case LostFolder::Why::gone:
        return "The granted folder " + folder + " is gone; nothing was indexed and its records are kept.";
    case LostFolder::Why::replaced:
        return "The granted folder " + folder +
               " was replaced by another folder at its path; nothing was indexed and its records are kept.";
    }
    return {};
}

} // namespace

RootFolderError::RootFolderError(LostFolder lost)
    : std::runtime_error(describe(lost)), lost_(std::move(lost)) {}

ProjectsController& ProjectsController::shared() {
    static ProjectsController* controller = [] {
        auto provider = std::make_unique<SecurityScopedURLProvider>();
        auto query = std::make_unique<MetadataQuery>(
            MetadataQuery::defaultSearchString, std::vector<std::string>{MetadataQuery::localComputerScope},
            std::vector<std::string>{});
        auto storage = std::make_unique<ProjectsStorage>();
        return new ProjectsController(std::move(query), std::move(storage), std::move(provider),
                                      std::make_unique<ProjectsAppStoreController>());
    }();
    return *controller;
}

ProjectsController::ProjectsController(std::unique_ptr<MetadataQuery> metadataQuery,
                                       std::unique_ptr<ProjectsStorage> storage,
                                       std::unique_ptr<ResourceURLProvider> rootURLProvider,
                                       std::unique_ptr<ProjectsAppStoreController> projectsAppStoreController)
    : metadataQuery_(std::move(metadataQuery)), storage_(std::move(storage)),
      rootURLProvider_(std::move(rootURLProvider)),
      projectsAppStoreController_(std::move(projectsAppStoreController)) {
    rootURL_ = rootURLProvider_->url();
    isReady_ = rootURL_.has_value();
}

void ProjectsController::setIsUpdating(bool value) {
    if (isUpdating_ == value)
        return;
    isUpdating_ = value;
    keyPathObservers_.post(isUpdatingKeyPath, this);
}

void ProjectsController::setIsReady(bool value) {
    if (isReady_ == value)
        return;
    isReady_ = value;
    keyPathObservers_.post(isReadyKeyPath, this);
}

bool ProjectsController::isInRootFolder(const File& file) const {
    return isInFolder(rootURL_, file);
}

bool ProjectsController::isInFolder(const std::optional<files::Path>& folder, const File& file) const {
    if (preferences().isDemoModeEnabled())
        return true;
    if (!folder)
        return false;
    const std::string_view root = folderText(folder->string());
    const std::string_view path = file.path;
    if (!path.starts_with(root))
        return false;
    // At the root or below it: the next character after the root's text starts a new component.
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

void ProjectsController::setProgressObserver(ProgressObserver observer) {
    progress_ = observer;
    storage_->setProgressObserver(std::move(observer));
}

promise::Promise<ProjectsStorage::Response> ProjectsController::update() {
    if (isUpdating_) {
        std::fputs("ProjectsController::update() was called while an indexing run is under way\n", stderr);
        std::abort();
    }
    setIsUpdating(true);

    using Response = ProjectsStorage::Response;
    dispatch::Queue& main = dispatch::Queue::main();
    ProjectsStorage* storage = storage_.get();
    // One folder from the query to the save: a root chosen meanwhile serves the next run. Filtering
    // this run's items by another folder would hand the import none of them, and it would prune
    // every record.
    const std::optional<files::Path> root = rootURL_;
    // The folder granted may have gone, or another may stand at its path (a disk not mounted, a
    // folder made anew) since it was resolved: a walk of what is there now would prune every record.
    if (root)
        if (std::optional<LostFolder> lost = rootURLProvider_->lostFolder(); lost && lost->path == *root)
            return promise::Promise<Response>::error(RootFolderError(std::move(*lost))).ensure(main, [this] {
                setIsUpdating(false);
            });
    // What the walk could not see, from the query to the import and the response.
    auto unseen = std::make_shared<Discovery>();
    return metadataQuery_->discover(root.value_or(files::Path()))
        .map(main,
             [this, root, unseen](const Discovery& found) {
                 std::vector<File> kept;
                 kept.reserve(found.files.size());
                 for (const File& file : found.files)
                     if (isInFolder(root, file))
                         kept.push_back(file);
                 unseen->unreadable = found.unreadable;
                 unseen->skipped = found.skipped;
                 if (progress_)
                     progress_({IndexingProgress::Step::found, kept.size(), kept.size()});
                 return kept;
             })
        .then(main, [storage](const std::vector<File>& files) { return storage->openItems(files); })
        .then(main,
              [storage, unseen](const ProjectsStorage::FoundItems& opened) {
                  ProjectsStorage::FoundItems items = opened;
                  for (const auto* list : {&unseen->unreadable, &unseen->skipped})
                      for (const PassedOver& entry : *list)
                          items.unseenFolders.push_back(entry.path);
                  return storage->importItems(std::move(items));
              })
        .map(main,
             [unseen](const Response& imported) {
                 Response response = imported;
                 // A found item the walk could not enter, a bundle it may not read, did not open
                 // either: it is named and counted once, as the item.
                 std::unordered_set<std::string> unopened;
                 for (const auto& item : response.unopened)
                     unopened.insert(item.path);
                 for (const PassedOver& entry : unseen->unreadable)
                     if (!unopened.contains(entry.path))
                         response.unreadable.push_back({entry.path, entry.reason});
                 for (const PassedOver& entry : unseen->skipped)
                     response.skipped.push_back({entry.path, entry.reason});
                 return response;
             })
        .get(main,
             [this](const Response& response) {
                 // Started and not waited for: its outcome never changes the run's.
                 if (projectsAppStoreController_)
                     projectsAppStoreController_->updateStoreInfo(response);
             })
        .ensure(main, [this] { setIsUpdating(false); });
}

void ProjectsController::setRootURL(std::optional<files::Path> url) {
    // By its real path: a folder granted through a link and the same folder granted as it is
    // index into the same records.
    if (url)
        url = url->resolvingLinks();
    rootURL_ = url;
    rootURLProvider_->setURL(std::move(url));
    setIsReady(rootURL_.has_value());
}

std::vector<Tag*> ProjectsController::fetchTags() {
    auto request = Tag::fetchRequest();
    request.sortDescriptors = {{"insertionDate", true}};
    try {
        return storage_->persistentContainer().viewContext().fetch(request);
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

/// The completion of a forwarded write, after the failure (if any) has been handed to `failed`.
ProjectsStorage::Completion reporting(ProjectsStorage::SaveFailure failed,
                                      ProjectsStorage::Completion completion) {
    return [failed = std::move(failed), completion = std::move(completion)](std::exception_ptr error) {
        failed(error);
        if (completion)
            completion(error);
    };
}

} // namespace

void ProjectsController::setFavorite(bool flag, const XcodeEntity& entity) {
    using Kind = UserChange::Kind;
    performBackgroundTask(entity, [flag, failed = storage_->saveFailureReporter(UserChange::ofItem(
                                             flag ? Kind::favorite : Kind::unfavorite, entity))](
                                      persistence::ManagedObjectContext& context, persistence::ObjectID id) {
        try {
            ProjectsStorage::setFavorite(flag, id, context);
        } catch (...) {
            failed(std::current_exception());
        }
    });
}

void ProjectsController::saveComment(std::optional<std::string> comment, const XcodeEntity& entity,
                                     ProjectsStorage::Completion completion) {
    performBackgroundTask(
        entity,
        [comment = std::move(comment),
         done = reporting(
             storage_->saveFailureReporter(UserChange::ofItem(UserChange::Kind::comment, entity)),
             std::move(completion))](persistence::ManagedObjectContext& context, persistence::ObjectID id) {
            ProjectsStorage::saveComment(comment, id, context, done);
        });
}

void ProjectsController::tagFolder(std::string path, const Tag& tag, ProjectsStorage::Completion completion) {
    UserChange change = UserChange::ofTags(UserChange::Kind::tagFolder, {&tag});
    change.folder = path;
    performBackgroundTask(
        tag, [path = std::move(path),
              done = reporting(storage_->saveFailureReporter(std::move(change)), std::move(completion))](
                 persistence::ManagedObjectContext& context, persistence::ObjectID id) {
            ProjectsStorage::tagFolder(path, id, context, done);
        });
}

void ProjectsController::removeAllEntities(const Tag& tag, ProjectsStorage::Completion completion) {
    performBackgroundTask(tag, [done = reporting(storage_->saveFailureReporter(
                                                     UserChange::ofTags(UserChange::Kind::untagAll, {&tag})),
                                                 std::move(completion))](
                                   persistence::ManagedObjectContext& context, persistence::ObjectID id) {
        ProjectsStorage::removeAllEntities(id, context, done);
    });
}

} // namespace orvanta
