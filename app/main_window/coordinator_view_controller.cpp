// The main window's content: panes, indexing runs and the windows it owns.
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/preferences_window.h"

#include "app/about/about_window_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/lists/item_path.h"
#include "app/permissions/disk_permissions_panel.h"
#include "app/search/global_search_window_controller.h"
#include "app/sidebar/filters.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/color_segments_view.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/create_tag_view_controller.h"
#include "index/support/text.h"
#include "index/support/web_address.h"
#include "index/support/xcode_launcher.h"
#include "platform/dispatch/queue.h"
#include "platform/promise/promise.h"
#include "platform/widgets/alert.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/split_view.h"

#include <QDialog>
#include <QSplitter>
#include <QVBoxLayout>

namespace orvanta::main_window {

namespace {

/// The middle pane's narrowest width, in average characters: a row of the lists still shows its
/// title, badges and date.
constexpr int kContentMinimumCharacters = 40;

} // namespace

// Stacks two areas with no margins or spacing. The lists area takes stretch 1 and the statistics
// area 0, so extra height goes to the lists while the statistics line keeps its own height. The
// minimum width scales with the font: an average character width of 7 px gives 7 × 40 = 280 px.
ContentContainerViewController::ContentContainerViewController(QWidget* parent) : QWidget(parent) {
    // The pane decides its narrowest width itself: what it shows (the lists' placeholders, the
    // statistics line, the permission screen) fits into that width, rather than widen the window.
    setMinimumWidth(fontMetrics().averageCharWidth() * kContentMinimumCharacters);
    contentContainer_ = new QWidget(this);
    statisticsContainer_ = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(contentContainer_, 1);
    layout->addWidget(statisticsContainer_, 0);
}

// A null area or view does nothing. An area's existing layout is reused, else a zero-margin
// vertical one is made, and the view is appended. A second embed into the same area therefore
// stacks under the first rather than replacing it.
void ContentContainerViewController::embed(QWidget* area, QWidget* view) {
    if (!area || !view)
        return;
    auto* layout = area->layout();
    if (!layout) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    view->setParent(area);
    layout->addWidget(view);
    // A widget given a new parent stays hidden until shown, so without this the embedded view
    // would not appear.
    view->show();
}

// Reads false once the splitter is gone, since the QPointer then holds null.
bool SplitViewItem::isCollapsed() const {
    return splitter_ && widgets::isPaneCollapsed(splitter_, index_);
}

// Does nothing once the splitter is gone.
void SplitViewItem::setCollapsed(bool collapsed) {
    if (splitter_)
        widgets::setPaneCollapsed(splitter_, index_, collapsed);
}

// The local empty subclass exists only to reach preferences() of PreferencesInjectable.
CoordinatorContext CoordinatorContext::shared() {
    struct Injected : PreferencesInjectable {};
    return {ProjectsController::shared(), Injected().preferences(), notifications::Center::defaultCenter(),
            workspace::Services::shared()};
}

// Only references are kept, so the context's objects must outlive the coordinator. Nothing is
// built until loadViewIfNeeded.
CoordinatorViewController::CoordinatorViewController(CoordinatorContext context, QWidget* parent)
    : QWidget(parent), projectsController_(context.projectsController), preferences_(context.preferences),
      notificationCenter_(context.notificationCenter), workspace_(context.workspace) {}

CoordinatorViewController::~CoordinatorViewController() {
    // The windows it made go with it; the observations end with their members.
    delete aboutWindowController_;
    // A window already destroyed elsewhere leaves its QPointer null, and deleting null does
    // nothing.
    delete preferencesWindowController_;
}

void CoordinatorViewController::loadViewIfNeeded() {
    // Guards viewDidLoad so that it runs at most once, however often the view is asked for.
    if (viewLoaded_)
        return;
    viewLoaded_ = true;
    viewDidLoad();
}

void CoordinatorViewController::viewDidLoad() {
    preferences_.registerDefaults();
    // Each load raises the counter by one. askForUsageDataConsent asks nothing while it is below
    // 2.
    preferences_.setLaunchCount(preferences_.launchCount() + 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The call builds the panes on first use, so the middle pane exists before showContent or
    // showPermissions embeds into it.
    layout->addWidget(splitViewController());

    if (projectsController_.isReady())
        showContent();
    else
        showPermissions();
    // The statistics line goes into its own area under either the lists or the permission screen.
    addStatistics();
    // The first run starts only with a known folder and no run already under way.
    if (!loadingInProgress_ && projectsController_.isReady())
        startIndexing();

    // Each closure holds this guarded pointer, which turns null once the coordinator is destroyed,
    // so a late notification or queued block does nothing.
    QPointer<CoordinatorViewController> self(this);
    indexingRequestObservation_ = notifications::Observation(
        notificationCenter_,
        notificationCenter_.addObserver(std::string(kIndexingRequestNotificationName), nullptr, nullptr,
                                        [self](const notifications::Notification&) {
                                            if (self)
                                                self->indexingRequestReceived();
                                        }));
    // A folder granted anywhere else (the preferences) while the permission screen shows replaces
    // that screen with the lists, as a grant on the screen itself does.
    readyObservation_ = notifications::Observation(
        projectsController_.keyPathObservers(),
        projectsController_.keyPathObservers().addObserver(
            ProjectsController::isReadyKeyPath, nullptr, nullptr, [self](const notifications::Notification&) {
                // Checked again on the main queue because, in between, the screen may already have
                // been replaced by its own grant button or by an indexing request.
                // permissionGranted would then return anyway.
                if (self && self->diskPermissionsViewController_ && self->projectsController_.isReady())
                    dispatch::Queue::main().async([self] {
                        if (self && self->diskPermissionsViewController_ && self->projectsController_.isReady())
                            self->permissionGranted();
                    });
            }));
    // An item that no application opens, a page no browser shows: the user sees it on the
    // statistics line, whichever pane or window it was asked from.
    requestFailedObservation_ = workspace::observeFailedRequests([self](const std::string& sentence) {
        if (self && self->statisticsViewController_)
            self->statisticsViewController_->showFailure(QString::fromStdString(sentence));
    });
    // Read failures are posted on the storage's own key-path center, not on the projects
    // controller's.
    notifications::Center& storage = projectsController_.storage().keyPathObservers();
    readFailureObservation_ = notifications::Observation(
        storage, storage.addObserver(ProjectsStorage::readFailureKeyPath, nullptr, nullptr,
                                     [self](const notifications::Notification&) {
                                         if (self)
                                             self->storeReadFailed();
                                     }));
}

QSplitter* CoordinatorViewController::splitViewController() {
    // Built on first call; later calls return the same splitter.
    if (!splitViewController_)
        buildSplitView();
    return splitViewController_;
}

// Pane order matters: the sidebar is index 0, the middle pane index 1 and the details index 2. The
// split items and collapse watchers address panes by these indices.
void CoordinatorViewController::buildSplitView() {
    splitViewController_ = new QSplitter(Qt::Horizontal, this);
    splitViewController_->setChildrenCollapsible(true);
    QPointer<CoordinatorViewController> self(this);

    filtersViewController_ = new sidebar::FiltersViewController(projectsController_, splitViewController_);
    filtersViewController_->onCreateTag = [self] {
        if (self)
            self->showCreateTag();
    };
    filtersViewController_->onFilterChanged = [self](const sidebar::Filter& filter) {
        if (self)
            self->filterChanged(filter);
    };
    filtersViewController_->onSwitchToRight = [self] {
        if (self && self->contentViewController_)
            self->contentViewController_->acceptFirstResponder();
    };
    splitViewController_->addWidget(filtersViewController_);
    filtersSplitItem_ = std::make_unique<SplitViewItem>(splitViewController_, 0);

    contentContainerViewController_ = new ContentContainerViewController(splitViewController_);
    splitViewController_->addWidget(contentContainerViewController_);
    // Only the side panes can collapse; the middle pane always keeps at least its minimum width.
    splitViewController_->setCollapsible(1, false);

    details::DetailsServices services;
    services.workspace = &workspace_;
    services.userDefaults = &preferences_.userDefaults();
    projectDetailsViewController_ =
        new details::ProjectDetailsContainerViewController(projectsController_, services, splitViewController_);
    projectDetailsViewController_->refresh();
    splitViewController_->addWidget(projectDetailsViewController_);
    detailsSplitItem_ = std::make_unique<SplitViewItem>(splitViewController_, 2);

    // Only the middle pane takes or gives space when the window is resized.
    splitViewController_->setStretchFactor(0, 0);
    splitViewController_->setStretchFactor(1, 1);
    splitViewController_->setStretchFactor(2, 0);
    // Sizes are relative when the splitter's width differs. Their total is 1160, so a 580 px
    // splitter gets 110, 320 and 150 px.
    splitViewController_->setSizes({220, 640, 300});
    // Watched once the panes have their sizes: a watcher takes the state it starts from then.
    // Every collapse or expand, by code or by dragging, reaches the flags and their closures.
    widgets::onPaneCollapseChange(splitViewController_, 0, [self](bool collapsed) {
        if (self)
            self->setFiltersSideBarCollapsed(collapsed);
    });
    widgets::onPaneCollapseChange(splitViewController_, 2, [self](bool collapsed) {
        if (self)
            self->setDetailedResultsCollapsed(collapsed);
    });
}

// Stores the flag and moves the pane only when its state differs. The window controller is told on
// every call, even when nothing changed.
void CoordinatorViewController::setFiltersSideBarCollapsed(bool collapsed) {
    filtersSideBarCollapsed_ = collapsed;
    if (filtersSplitItem_ && filtersSplitItem_->isCollapsed() != collapsed)
        filtersSplitItem_->setCollapsed(collapsed);
    if (onFiltersCollapseChange)
        onFiltersCollapseChange(collapsed);
}

// Works like setFiltersSideBarCollapsed, for the details pane at index 2.
void CoordinatorViewController::setDetailedResultsCollapsed(bool collapsed) {
    detailedResultsCollapsed_ = collapsed;
    if (detailsSplitItem_ && detailsSplitItem_->isCollapsed() != collapsed)
        detailsSplitItem_->setCollapsed(collapsed);
    if (onDetailsCollapseChange)
        onDetailsCollapseChange(collapsed);
}

void CoordinatorViewController::showContent() {
    // Made without a parent; embed gives it the middle pane's content area.
    auto* content = new lists::ContentViewController(projectsController_, preferences_, nullptr, &workspace_);
    QPointer<CoordinatorViewController> self(this);
    // A selection becomes the details pane's cover, then the pane refreshes to show it. The
    // closure does nothing while the details pane is gone.
    content->onEntitySelected = [self](const std::vector<XcodeEntity*>& entities) {
        if (!self || !self->projectDetailsViewController_)
            return;
        self->projectDetailsViewController_->setCover(entities);
        self->projectDetailsViewController_->refresh();
    };
    content->onEntityLaunch = [self](XcodeEntity& entity) {
        if (self)
            self->launch(entity);
    };
    content->onSwitchToLeft = [self] {
        if (self && self->filtersViewController_)
            self->filtersViewController_->acceptFirstResponder();
    };
    if (contentContainerViewController_)
        ContentContainerViewController::embed(contentContainerViewController_->contentContainer(), content);
    // The filter and search text stored on the coordinator are not passed to these new lists here;
    // only later setFilter and setSearchText calls reach them.
    contentViewController_ = content;
}

void CoordinatorViewController::addStatistics() {
    auto* statistics = new statistics::StatisticsViewController();
    QPointer<CoordinatorViewController> self(this);
    // The details dialog opens only while the lists exist. It is window-modal to the main window
    // and frees itself when closed.
    statistics->onMoreInfoButtonClicked = [self] {
        if (!self || !self->contentViewController_)
            return;
        auto* dialog = new QDialog(self->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new statistics::StatisticsDetailsViewController(dialog));
        dialog->show();
    };
    if (contentContainerViewController_)
        ContentContainerViewController::embed(contentContainerViewController_->statisticsContainer(), statistics);
    statisticsViewController_ = statistics;
    // Loaded after embedding, once it already sits in the statistics area.
    statistics->loadViewIfNeeded();
}

void CoordinatorViewController::showPermissions() {
    auto* permissions = new permissions::DiskPermissionsViewController(projectsController_);
    QPointer<CoordinatorViewController> self(this);
    permissions->onPermissionChanged = [self](bool granted) {
        if (self)
            self->permissionChanged(granted);
    };
    // Stored before embedding, so permissionGranted can find the screen even without a middle
    // pane.
    diskPermissionsViewController_ = permissions;
    if (contentContainerViewController_)
        ContentContainerViewController::embed(contentContainerViewController_->contentContainer(), permissions);
}

void CoordinatorViewController::permissionChanged(bool granted) {
    // A denial changes nothing: the screen stays.
    if (granted)
        permissionGranted();
}

void CoordinatorViewController::permissionGranted() {
    // Called once per screen: a grant seen both by the screen and by the folder's change.
    if (!diskPermissionsViewController_)
        return;
    permissions::DiskPermissionsViewController* screen = diskPermissionsViewController_;
    // Cleared before anything else, so a second call for the same grant, from the screen, the
    // ready observer or an indexing request, stops at the guard above.
    diskPermissionsViewController_ = nullptr;
    screen->hide();
    screen->setParent(nullptr);
    // The screen may be the caller (its grant button's handler): it goes once that has returned.
    screen->deleteLater();
    // The lists take the screen's place in the same content area.
    showContent();
    if (!loadingInProgress_ && projectsController_.isReady())
        startIndexing();
}

void CoordinatorViewController::setLoadingInProgress(bool loading) {
    // The signal is emitted only on a real change, so listeners never see two equal values in a
    // row.
    if (loadingInProgress_ == loading)
        return;
    loadingInProgress_ = loading;
    emit isLoadingInProgressChanged(loading);
}

void CoordinatorViewController::startIndexing() {
    // Without a folder the request is dropped, not remembered.
    if (!projectsController_.isReady())
        return;
    // Two or more requests during one run still set just this one flag, so exactly one follow-up
    // run starts when the current one ends.
    if (loadingInProgress_ || projectsController_.isUpdating()) {
        // Remembered, one at most: the run under way may not have seen what the request is for.
        indexingPending_ = true;
        return;
    }
    indexingPending_ = false;
    // Marked loading before the run starts, so any request arriving meanwhile becomes the pending
    // one.
    setLoadingInProgress(true);
    if (statisticsViewController_)
        statisticsViewController_->setState(statistics::StatisticsViewController::State::indexing());

    using State = statistics::StatisticsViewController::State;
    QPointer<CoordinatorViewController> self(this);
    // Continuations run on the main queue. The run comes from indexingRun when set, else from
    // update(), and its response maps to a statistics state.
    dispatch::Queue& main = dispatch::Queue::main();
    (indexingRun ? indexingRun() : projectsController_.update())
        .map(main, [](const ProjectsStorage::Response& response) { return State::makeResults(response); })
        .done(main,
              [self](const State& state) {
                  // A coordinator destroyed during the run leaves its results unshown.
                  if (!self)
                      return;
                  // The counts are of a store the windows could not read all of: the line says so.
                  if (!self->projectsController_.storage().readFailure().empty())
                      self->showReadFailure();
                  else if (self->statisticsViewController_)
                      self->statisticsViewController_->setState(state);
                  // Called only after the state is shown, so a pending run's indexing state
                  // replaces this run's counts, not the other way round.
                  self->finishIndexing();
              })
        // Every way a run can end clears the loading state, a cancelled run included.
        .catchError(main, promise::CatchPolicy::allErrors, [self](std::exception_ptr error) {
            if (!self)
                return;
            if (self->statisticsViewController_)
                self->statisticsViewController_->setState(State::makeError(error));
            // A failed run also calls finishIndexing, so a pending request still runs after an
            // error.
            self->finishIndexing();
        });
}

void CoordinatorViewController::finishIndexing() {
    // Cleared first: startIndexing would otherwise see a run in progress and only set the flag
    // again, and the pending run would never start.
    setLoadingInProgress(false);
    if (indexingPending_) {
        indexingPending_ = false;
        startIndexing();
    }
}

void CoordinatorViewController::storeReadFailed() {
    // A run under way says it when it ends, unless it failed itself.
    if (!loadingInProgress_)
        showReadFailure();
}

void CoordinatorViewController::showReadFailure() {
    const std::string& reason = projectsController_.storage().readFailure();
    // Without a statistics line or with no recorded reason there is nothing to show.
    if (!statisticsViewController_ || reason.empty())
        return;
    // A line that names the reason already (a run that failed on the same damage) stays.
    using State = statistics::StatisticsViewController::State;
    const State& shown = statisticsViewController_->state();
    // For example, when a run already failed with an error whose text contains this same reason,
    // that line is kept rather than replaced by a second message about the same damage.
    if (shown.kind == State::Kind::error &&
        statistics::StatisticsViewController::text(shown).contains(QString::fromStdString(reason)))
        return;
    // The reason is wrapped in an unreadable-store error naming the store file, which then shows
    // as the line's error state.
    statisticsViewController_->setState(State::makeError(std::make_exception_ptr(
        StorageError::unreadable(projectsController_.storage().storeFile().string(), reason))));
}

void CoordinatorViewController::indexingRequestReceived() {
    QPointer<CoordinatorViewController> self(this);
    // Deferred to the main queue, so the swap or run happens outside the notification's delivery.
    dispatch::Queue::main().async([self] {
        if (!self)
            return;
        // With the permission screen up and a folder now known, the lists replace it, and
        // permissionGranted itself starts the run.
        if (self->diskPermissionsViewController_ && self->projectsController_.isReady())
            self->permissionGranted();
        else
            self->startIndexing();
    });
}

void CoordinatorViewController::filterChanged(const sidebar::Filter& filter) {
    // Copied into a shared const filter that the coordinator and the current lists hold together.
    setFilter(std::make_shared<const sidebar::Filter>(filter));
}

void CoordinatorViewController::setFilter(std::shared_ptr<const sidebar::Filter> filter) {
    // Kept even while no lists exist; only lists present at this moment receive it.
    filter_ = std::move(filter);
    if (contentViewController_)
        contentViewController_->setFilter(filter_);
}

void CoordinatorViewController::setSearchText(std::optional<std::string> text) {
    // Same rule as setFilter: stored always, handed on only to the lists present now.
    searchText_ = std::move(text);
    if (contentViewController_)
        contentViewController_->setSearchText(searchText_);
}

search::GlobalSearchWindowController& CoordinatorViewController::globalSearchWindowController() {
    // Made on first request with the projects controller and workspace, then reused for the
    // coordinator's lifetime.
    if (!globalSearchWindowController_)
        globalSearchWindowController_ =
            std::make_unique<search::GlobalSearchWindowController>(projectsController_, workspace_);
    return *globalSearchWindowController_;
}

void CoordinatorViewController::showGlobalSearch() {
    globalSearchWindowController().showWindow();
}

void CoordinatorViewController::showAbout() {
    // An existing about window is shown again rather than made anew.
    if (aboutWindowController_) {
        aboutWindowController_->showWindow();
        return;
    }
    auto* about = new about::AboutWindowController();
    about->onPresentAcknowledgemens = [](QWidget* contentView, QWidget* button) {
        about::AcknowledgementsViewController::presentAsPopover(contentView, button);
    };
    // Peekwell previews what the shown list has selected.
    QPointer<CoordinatorViewController> self(this);
    // Returns an empty list once the coordinator or the lists are gone. Selected objects of any
    // other type are skipped by the cast.
    about->selectedItems = [self] {
        std::vector<XcodeEntity*> items;
        if (!self || !self->contentViewController_)
            return items;
        lists::ContentViewController& content = *self->contentViewController_;
        for (persistence::ManagedObject* object :
             content.contentController(content.content()).arrayController().selectedObjects())
            if (auto* entity = dynamic_cast<XcodeEntity*>(object))
                items.push_back(entity);
        return items;
    };
    about->showWindow();
    // Held through a QPointer, so once that window is destroyed the next call makes a fresh one.
    aboutWindowController_ = about;
}

void CoordinatorViewController::showPreferences() {
    // An existing preferences window is shown again rather than made anew.
    if (preferencesWindowController_) {
        preferencesWindowController_->showWindow();
        return;
    }
    // No window made: nothing shows and nothing is kept, so the next request tries again.
    preferences::PreferencesWindowController* window =
        makePreferencesWindow ? makePreferencesWindow(*this) : main_window::makePreferencesWindow(*this);
    if (!window)
        return;
    window->showWindow();
    // Kept only after it has been shown; later calls reuse it until it is destroyed.
    preferencesWindowController_ = window;
}

void CoordinatorViewController::openURL(std::string_view address) {
    // Text that isn't a web address opens nothing.
    if (!isWebAddress(address))
        return;
    workspace::openURLOrReport(workspace_, address);
}

void CoordinatorViewController::launch(XcodeEntity& entity) {
    const std::optional<files::Path> path = lists::openablePath(entity);
    // An item without an openable path opens nothing.
    if (!path)
        return;
    // A leading tilde is expanded before the path is handed to the opening call.
    openInXcodeOrReport(files::Path(stringByExpandingTildeInPath(path->string())), workspace_);
}

void CoordinatorViewController::showCreateTag() {
    // Without a folder the sheet is not presented.
    if (projectsController_.isReady())
        tags::CreateTagViewController::present(projectsController_, this);
}

void CoordinatorViewController::showEvent(QShowEvent* event) {
    // The base handler runs first; what follows happens only on the first show.
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    QPointer<CoordinatorViewController> self(this);
    // The question comes 1500 ms after the first show. A coordinator destroyed in that time asks
    // nothing.
    dispatch::Queue::main().asyncAfter(std::chrono::milliseconds(usageDataConsentDelayMs), [self] {
        if (self)
            self->askForUsageDataConsent();
    });
}

void CoordinatorViewController::askForUsageDataConsent() {
    // In order, these checks skip the question when it was already asked, when this is the first
    // launch (counter below 2), or when reporting is already on.
    if (preferences_.dataUsageReportingAsked())
        return;
    if (preferences_.launchCount() < 2)
        return;
    if (preferences_.dataUsageReportingEnabled())
        return;
    // Marked asked before the visibility check, so from here on the question never comes again,
    // even when the view is hidden now and nothing shows.
    preferences_.setDataUsageReportingAsked(true);
    if (!isVisible())
        return;
    widgets::Alert alert;
    alert.messageText = "Send App Usage";
    alert.informativeText = "Help improve Orvanta app by sending anonymous data about how you use the app.\n\n"
                            "You can disable this option anytime in Preferences.";
    alert.buttons = {"Automatically Send", "Don't Send"};
    // Answer 0 is the first button (send) and 1 the second (don't send). Any other result leaves
    // the setting as it was, while the question still counts as asked.
    const int answer = alert.runModal(window());
    if (answer == 0)
        preferences_.setDataUsageReportingEnabled(true);
    else if (answer == 1)
        preferences_.setDataUsageReportingEnabled(false);
}

} // namespace orvanta::main_window
