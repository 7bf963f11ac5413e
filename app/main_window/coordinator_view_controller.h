// The content of the main window: the split view of sidebar, lists and details, the permission
// screen while no folder is known, the statistics line, the indexing runs, and the traffic of
// filter, search text, selection, launch and focus between the panes. It also owns the
// quick-search, about and preferences windows.
#pragma once

#include "app/about/about_window_controller.h"
#include "app/details/project_details_container_view_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/permissions/disk_permissions_panel.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "index/controller/projects_controller.h"
#include "index/preferences.h"
#include "platform/notifications/center.h"
#include "platform/workspace/workspace.h"

#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::search {
class GlobalSearchWindowController;
}

namespace orvanta::main_window {

/// Posted by the preferences when the user granted a new projects folder; the coordinator observes it.
using preferences::kIndexingRequestNotificationName;

/// The middle pane: an area for the lists or the permission screen, and under it one for the
/// statistics line.
class ContentContainerViewController : public QWidget {
public:
    explicit ContentContainerViewController(QWidget* parent = nullptr);

    QWidget* contentContainer() const { return contentContainer_; }
    QWidget* statisticsContainer() const { return statisticsContainer_; }

    /// Makes `view` fill `area` (pinned to its four edges).
    static void embed(QWidget* area, QWidget* view);

private:
    QWidget* contentContainer_ = nullptr;
    QWidget* statisticsContainer_ = nullptr;
};

/// One collapsible pane of the split view.
class SplitViewItem {
public:
    SplitViewItem(QSplitter* splitter, int index) : splitter_(splitter), index_(index) {}
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);

private:
    QPointer<QSplitter> splitter_;
    int index_;
};

/// What the coordinator works with; the application passes the process's shared instances.
struct CoordinatorContext {
    ProjectsController& projectsController;
    Preferences& preferences;
    notifications::Center& notificationCenter;
    workspace::Services& workspace;

    /// The shared instances of the process.
    static CoordinatorContext shared();
};

class CoordinatorViewController : public QWidget, public lists::GlobalSearchProxy {
    Q_OBJECT
public:
    explicit CoordinatorViewController(CoordinatorContext context = CoordinatorContext::shared(),
                                       QWidget* parent = nullptr);
    ~CoordinatorViewController() override;

    /// Told every new collapsed state of the filters sidebar; set by the window controller.
    std::function<void(bool)> onFiltersCollapseChange;
    /// The same for the details sidebar.
    std::function<void(bool)> onDetailsCollapseChange;

    /// Builds the view the first time: defaults, launch counter, split view, lists or permission
    /// screen, statistics line, the first indexing run, the indexing requests, and the failed
    /// requests of the user's (`workspace::reportFailedRequest`, from any pane or window of the
    /// process), which the statistics line shows.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return viewLoaded_; }

    ProjectsController& projectsController() const { return projectsController_; }
    Preferences& preferences() const { return preferences_; }

    QSplitter* splitViewController();
    sidebar::FiltersViewController* filtersViewController() const { return filtersViewController_; }
    /// The details sidebar.
    details::ProjectDetailsContainerViewController* projectDetailsViewController() const {
        return projectDetailsViewController_;
    }
    statistics::StatisticsViewController* statisticsViewController() const { return statisticsViewController_; }
    /// None while the permission screen shows.
    lists::ContentViewController* contentViewController() const { return contentViewController_; }
    permissions::DiskPermissionsViewController* diskPermissionsViewController() const {
        return diskPermissionsViewController_;
    }
    ContentContainerViewController* contentContainerViewController() const { return contentContainerViewController_; }
    about::AboutWindowController* aboutWindowController() const { return aboutWindowController_; }
    /// Made on first use, then kept.
    search::GlobalSearchWindowController& globalSearchWindowController();
    /// The preferences window once made; null before.
    preferences::PreferencesWindowController* preferencesWindowController() const {
        return preferencesWindowController_;
    }
    notifications::Center& notificationCenter() const { return notificationCenter_; }
    SplitViewItem* filtersSplitItem() const { return filtersSplitItem_.get(); }
    SplitViewItem* detailsSplitItem() const { return detailsSplitItem_.get(); }

    bool isFiltersSideBarCollapsed() const { return filtersSideBarCollapsed_; }
    void setFiltersSideBarCollapsed(bool collapsed);
    bool isDetailedResultsCollapsed() const { return detailedResultsCollapsed_; }
    void setDetailedResultsCollapsed(bool collapsed);

    bool isLoadingInProgress() const { return loadingInProgress_; }
    /// True while a request that came during a run waits for that run to end.
    bool isIndexingPending() const { return indexingPending_; }

    const std::shared_ptr<const sidebar::Filter>& filter() const override { return filter_; }
    void setFilter(std::shared_ptr<const sidebar::Filter> filter) override;
    const std::optional<std::string>& searchText() const override { return searchText_; }
    void setSearchText(std::optional<std::string> text) override;
    lists::GlobalContentType contentType() const { return contentType_; }
    void setContentType(lists::GlobalContentType type) { contentType_ = type; }

    /// An indexing run, when a folder is known. A request during a run is kept (one at most) and
    /// runs when the current run ends.
    void startIndexing();
    /// The observer of "indexingRequestNotificationName": on the main queue, replaces the
    /// permission screen with the lists when a folder is now known, else asks for a run.
    void indexingRequestReceived();
    /// The grant handler of the permission screen.
    void permissionChanged(bool granted);

    void showGlobalSearch();
    void showAbout();
    void showPreferences();
    /// Opens a web address; a text that is not one opens nothing.
    void openURL(std::string_view address);
    /// Opens an item of the lists in Xcode, else with the application "Xcode", else with its
    /// default application; an item without a path opens nothing.
    void launch(XcodeEntity& entity);
    /// Presents the new-tag sheet when a folder is known.
    void showCreateTag();

    /// The one-time question about usage data, from the second launch on.
    void askForUsageDataConsent();
    /// How long after the view first shows the question is asked.
    static constexpr int usageDataConsentDelayMs = 1500;

    /// The indexing run itself: the projects controller's `update()` unless replaced (tests
    /// replace it to end runs when they choose).
    std::function<promise::Promise<ProjectsStorage::Response>()> indexingRun;

    /// Makes the preferences window: `main_window::makePreferencesWindow` unless replaced (tests
    /// replace it to give the window a companion control of their own). Null: no window.
    std::function<preferences::PreferencesWindowController*(CoordinatorViewController&)> makePreferencesWindow;

signals:
    void isLoadingInProgressChanged(bool loading);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void buildSplitView();
    void showContent();
    void addStatistics();
    void showPermissions();
    void permissionGranted();
    void setLoadingInProgress(bool loading);
    void finishIndexing();
    void filterChanged(const sidebar::Filter& filter);
    /// The windows failed to read the store: the statistics line says why, at once or, during a
    /// run, in place of the run's counts (a store with a damaged page stays so).
    void storeReadFailed();
    void showReadFailure();

    ProjectsController& projectsController_;
    Preferences& preferences_;
    notifications::Center& notificationCenter_;
    workspace::Services& workspace_;

    bool viewLoaded_ = false;
    bool appeared_ = false;
    bool loadingInProgress_ = false;
    bool indexingPending_ = false;
    bool filtersSideBarCollapsed_ = false;
    bool detailedResultsCollapsed_ = false;
    std::shared_ptr<const sidebar::Filter> filter_;
    std::optional<std::string> searchText_;
    lists::GlobalContentType contentType_ = lists::GlobalContentType::projects;

    QSplitter* splitViewController_ = nullptr;
    QPointer<sidebar::FiltersViewController> filtersViewController_;
    QPointer<details::ProjectDetailsContainerViewController> projectDetailsViewController_;
    QPointer<statistics::StatisticsViewController> statisticsViewController_;
    QPointer<lists::ContentViewController> contentViewController_;
    QPointer<permissions::DiskPermissionsViewController> diskPermissionsViewController_;
    QPointer<about::AboutWindowController> aboutWindowController_;
    QPointer<preferences::PreferencesWindowController> preferencesWindowController_;
    QPointer<ContentContainerViewController> contentContainerViewController_;
    std::unique_ptr<search::GlobalSearchWindowController> globalSearchWindowController_;
    std::unique_ptr<SplitViewItem> filtersSplitItem_;
    std::unique_ptr<SplitViewItem> detailsSplitItem_;
    notifications::Observation indexingRequestObservation_;
    notifications::Observation readyObservation_;
    notifications::Observation requestFailedObservation_;
    notifications::Observation readFailureObservation_;
};

} // namespace orvanta::main_window
