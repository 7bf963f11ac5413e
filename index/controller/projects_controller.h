// Orvanta's model facade: the indexing chain (query, root-folder filter, opening, import, App Store
// step), the root folder, the tags, and the writes that need a background context of their own.
#pragma once

#include "index/appstore/projects_app_store_controller.h"
#include "index/discovery/metadata_query.h"
#include "index/preferences.h"
#include "index/security_scoped_url_provider.h"
#include "index/storage/projects_storage.h"
#include "platform/notifications/center.h"
#include "platform/promise/promise.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

/// Why a run did not start: the granted root folder is gone, or another folder stands at its path.
class RootFolderError : public std::runtime_error {
public:
    explicit RootFolderError(LostFolder lost);
    const LostFolder& lostFolder() const { return lost_; }

private:
    LostFolder lost_;
};

/// Keeps one folder in memory and stores no bookmark: the root of a run on a folder named on a
/// command line, which must not replace the folder the user granted the application.
class FolderURLProvider final : public ResourceURLProvider {
public:
    explicit FolderURLProvider(std::optional<files::Path> folder) : folder_(std::move(folder)) {}
    std::optional<files::Path> url() override { return folder_; }
    void setURL(std::optional<files::Path> url) override { folder_ = std::move(url); }

private:
    std::optional<files::Path> folder_;
};

/// One instance serves the application (`shared()`); the headless command and tests make their own
/// from parts. Everything but the completions of the forwarded writes runs on the main thread.
class ProjectsController : public PreferencesInjectable {
public:
    /// Key paths under which changes are posted on `keyPathObservers()`.
    static constexpr const char* isUpdatingKeyPath = "isUpdating";
    static constexpr const char* isReadyKeyPath = "isReady";

    /// The application's instance, made on first use: the root-folder provider over the stored
    /// bookmark, the query for the four kinds over the local computer, the store in the group
    /// container, and the App Store step over the shared cache.
    static ProjectsController& shared();

    /// A controller over the given parts; without an App Store step, a run ends with the import.
    /// Reads the provider's folder once, now.
    ProjectsController(std::unique_ptr<MetadataQuery> metadataQuery, std::unique_ptr<ProjectsStorage> storage,
                       std::unique_ptr<ResourceURLProvider> rootURLProvider,
                       std::unique_ptr<ProjectsAppStoreController> projectsAppStoreController);
    ProjectsController(const ProjectsController&) = delete;
    ProjectsController& operator=(const ProjectsController&) = delete;

    MetadataQuery& metadataQuery() { return *metadataQuery_; }
    ProjectsStorage& storage() { return *storage_; }
    ResourceURLProvider& rootURLProvider() { return *rootURLProvider_; }
    /// Null when the controller has no App Store step.
    ProjectsAppStoreController* projectsAppStoreController() { return projectsAppStoreController_.get(); }

    bool isUpdating() const { return isUpdating_; }
    bool isReady() const { return isReady_; }
    const std::optional<files::Path>& rootURL() const { return rootURL_; }
    /// Each change of `isUpdating` or `isReady` is posted here, named by its key path, with the
    /// controller as the object, on the main thread.
    notifications::Center& keyPathObservers() { return keyPathObservers_; }

    /// One indexing run: the query over the root folder, the items under it, their opening and
    /// import, then (not waited for) the App Store step. The run keeps the root folder it started
    /// with to its end; a folder set meanwhile serves the next run. Records under folders the walk
    /// could not read stay as they were; the response names those folders and the entries passed
    /// over. A root folder that the provider finds gone or replaced at its path is not walked: the
    /// run is rejected with RootFolderError and every record stays. Fulfilled with the import's
    /// response, or rejected with the first failing step's error; `isUpdating` reads false again before any
    /// continuation of the caller runs. Calling it while a run is under way is a programming error
    /// and stops the process.
    promise::Promise<ProjectsStorage::Response> update();

    /// Keeps the folder by its real path (links resolved), hands it to the provider (which stores its
    /// bookmarks on its own queue) and sets `isReady`. Starts no run.
    void setRootURL(std::optional<files::Path> url);

    /// Tags oldest first, from the view context; none when the fetch fails.
    std::vector<Tag*> fetchTags();

    /// Runs `body(context, objectID)` in a background task of the store, with the identifier of
    /// `object` read here.
    template <class Body> void performBackgroundTask(const persistence::ManagedObject& object, Body body) {
        storage_->persistentContainer().performBackgroundTask(
            [id = object.objectID(), body = std::move(body)](
                persistence::ManagedObjectContext& context) mutable { body(context, id); });
    }
    /// The writes of the window's controls, each in a task of its own. A failure is said as the
    /// storage's `saveFailureReporter` says it; the completions, besides, run on the background
    /// task's thread.
    void setFavorite(bool flag, const XcodeEntity& entity);
    void saveComment(std::optional<std::string> comment, const XcodeEntity& entity,
                     ProjectsStorage::Completion completion);
    void tagFolder(std::string path, const Tag& tag, ProjectsStorage::Completion completion);
    void removeAllEntities(const Tag& tag, ProjectsStorage::Completion completion);

    /// Whether a found item takes part in a run: in demo mode every item; otherwise an item at the
    /// root folder or below it, by path component ("/Users/me/Dev" takes in "/Users/me/Dev/App" but
    /// not "/Users/me/Developer/App").
    bool isInRootFolder(const File& file) const;

    /// Where the run's progress is reported (also the storage's): items found, opened, imported.
    /// Set it before a run starts.
    void setProgressObserver(ProgressObserver observer);

private:
    bool isInFolder(const std::optional<files::Path>& folder, const File& file) const;
    void setIsUpdating(bool value);
    void setIsReady(bool value);

    std::unique_ptr<MetadataQuery> metadataQuery_;
    std::unique_ptr<ProjectsStorage> storage_;
    std::unique_ptr<ResourceURLProvider> rootURLProvider_;
    std::unique_ptr<ProjectsAppStoreController> projectsAppStoreController_;
    bool isUpdating_ = false;
    bool isReady_ = false;
    std::optional<files::Path> rootURL_;
    notifications::Center keyPathObservers_;
    ProgressObserver progress_;
};

} // namespace orvanta
