// The main window driven through its widgets over a store in a fresh profile: the first launch's
// permission screen, a grant, the indexing run with its progress, the filled lists and the
// statistics line; runs asked for during a run; the toolbar and menu actions; the companion's
// start and stop around the window.
#include "app/companion/app_delegate.h"
#include "app/companion/testing/recording_companion_platform.h"
#include "app/details/project_details_container_view_controller.h"
#include "app/details/project_details_view_controller.h"
#include "app/lists/item_path.h"
#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "app/permissions/disk_permissions_panel.h"
#include "app/sidebar/filters.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/about/about_window_controller.h"
#include "app/search/global_search_window_controller.h"
#include "app/tags/create_tag_view_controller.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "app/ui/views.h"
#include "platform/log/log.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"
#include "platform/workspace/testing/recording_services.h"
#include "platform/workspace/testing/scripted_opener.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <functional>
#include <tuple>

namespace orvanta::main_window {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::settle;
using orvanta::testing::waitUntil;
using State = statistics::StatisticsViewController::State;
using Response = ProjectsStorage::Response;
using lists::GlobalContentType;

// Each test builds its window over a store made for it by the fixture. Preferences use the
// process's standard defaults, and folder panels are answered by the scripted chooser.
class MainWindow : public orvanta::testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        preferences_ = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
        // The standard defaults are the process's, so the launches of earlier tests count: the
        // usage-data question, a modal sheet, would come over a window shown long enough. Only the
        // tests of that question let it be asked.
        preferences_->setDataUsageReportingAsked(true);
        // Both the permission screen and the preferences' location button ask for folders through
        // this chooser, so it is installed before any window exists.
        permissions::DiskPermissionsPanel::setFolderChooser(&chooser_);
    }
    void TearDown() override {
        // The window goes before the chooser is cleared, and the settle lets its queued work run
        // before the fixture removes the store.
        window_.reset();
        permissions::DiskPermissionsPanel::setFolderChooser(nullptr);
        settle(std::chrono::milliseconds(20));
        StoreFixture::TearDown();
    }

    /// A copy of the repository's examples: a project, a workspace, a playground and a package.
    files::Path examplesCopy() {
        // ORVANTA_SOURCE_DIR points at the source tree, and the examples are copied recursively
        // under root_ so that indexing and later writes never touch the tree itself.
        const fs::path to = (root_ / "Examples").string();
        fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples", to, fs::copy_options::recursive);
        return files::Path(to.string());
    }

    /// The window as the application makes it, shown; it asks the desktop through `desktop`, the
    /// recording stand-in unless given.
    MainWindowController& openWindow(bool withFolder, workspace::Services* desktop = nullptr) {
        // The controller is made first, with or without a known folder. The coordinator is built
        // on it and then handed to the window together with the same services.
        controller(withFolder);
        workspace::Services& services = desktop ? *desktop : workspace_;
        coordinator_ =
            new CoordinatorViewController(CoordinatorContext{controller(), *preferences_, center_, services});
        window_ = std::make_unique<MainWindowController>(coordinator_, center_, services);
        window_->show();
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns
        // a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    // Gives a run up to 30 s to end. The result is false on timeout, and callers assert on it.
    bool waitForIdle() {
        return waitUntil([&] { return !coordinator_->isLoadingInProgress(); }, std::chrono::seconds(30));
    }

    State::Kind statisticsKind() const { return coordinator_->statisticsViewController()->state().kind; }

    // Counts the rows a list shows after its filtering, not the items in the store.
    std::size_t listed(GlobalContentType type) {
        return coordinator_->contentViewController()->contentController(type).arrayController().arrangedObjects().size();
    }

    std::unique_ptr<PreferencesImpl> preferences_;
    notifications::Center center_;
    workspace::testing::RecordingServices workspace_;
    widgets::testing::ScriptedFolderChooser chooser_;
    CoordinatorViewController* coordinator_ = nullptr;
    std::unique_ptr<MainWindowController> window_;
};

TEST_F(MainWindow, FirstLaunchShowsThePermissionScreenAndAGrantIndexesTheFolderIntoTheLists) {
    // Without a folder, the window shows the permission screen and no lists, and this launch is
    // counted as the first.
    MainWindowController& window = openWindow(/*withFolder=*/false);
    ASSERT_NE(coordinator_->diskPermissionsViewController(), nullptr);
    EXPECT_TRUE(coordinator_->diskPermissionsViewController()->isVisible());
    EXPECT_EQ(coordinator_->contentViewController(), nullptr);
    EXPECT_EQ(preferences_->launchCount(), 1);
    EXPECT_FALSE(coordinator_->isLoadingInProgress());
    EXPECT_EQ(statisticsKind(), State::Kind::empty);
    // Registered at load, before the companion's delayed start reads them.
    EXPECT_TRUE(preferences_->launchTraybellWithMainApp());

    // Nothing to index yet: the reindex button and the new-tag action do nothing.
    window.reloadButtonClicked();
    // With no folder, this new-tag request must not raise a modal sheet.
    window.createPersonalTag();
    EXPECT_FALSE(coordinator_->isLoadingInProgress());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The answer is queued before the click, so the panel the grant button opens takes this
    // folder.
    const files::Path folder = examplesCopy();
    chooser_.answers.push_back(folder);
    QTest::mouseClick(coordinator_->diskPermissionsViewController()->grantButton(), Qt::LeftButton);

    // The run has begun and shows its progress until it ends.
    EXPECT_TRUE(coordinator_->isLoadingInProgress());
    // The run has already begun when the click returns: the statistics line shows indexing and the
    // reload button is disabled.
    EXPECT_EQ(statisticsKind(), State::Kind::indexing);
    EXPECT_FALSE(window.reloadButton()->isEnabled());
    EXPECT_TRUE(window.progressIndicator()->isAnimating());
    ASSERT_EQ(chooser_.asked.size(), 1u);
    // The stored root is the folder with its links resolved, so it is compared in that form.
    EXPECT_EQ(controller().rootURL(), folder.resolvingLinks());
    // The permission screen goes away only after the click has returned, so the test waits for
    // that before checking the lists.
    ASSERT_TRUE(waitUntil([&] { return coordinator_->diskPermissionsViewController() == nullptr; }));
    ASSERT_NE(coordinator_->contentViewController(), nullptr);
    EXPECT_TRUE(coordinator_->contentViewController()->isVisible());

    ASSERT_TRUE(waitForIdle());
    const State& state = coordinator_->statisticsViewController()->state();
    // On a mismatch the message shows the state's text, which says what ended the run.
    ASSERT_EQ(state.kind, State::Kind::results) << statistics::StatisticsViewController::text(state).toStdString();
    // The four example items give one of each kind, in the order projects, workspaces,
    // playgrounds, packages.
    EXPECT_EQ((std::vector<long long>{state.projects, state.workspaces, state.playgrounds, state.swiftPackages}),
              (std::vector<long long>{1, 1, 1, 1}));
    EXPECT_EQ(statistics::StatisticsViewController::text(state),
              coordinator_->statisticsViewController()->progressLabel()->text());
    EXPECT_TRUE(window.reloadButton()->isEnabled());
    EXPECT_FALSE(window.progressIndicator()->isAnimating());

    // The lists fill after the run's counts appear, so the first one is waited for and the others
    // are read directly; all shows the four of them.
    ASSERT_TRUE(waitUntil([&] { return listed(GlobalContentType::projects) == 1; }));
    EXPECT_EQ(listed(GlobalContentType::workspaces), 1u);
    EXPECT_EQ(listed(GlobalContentType::playgrounds), 1u);
    EXPECT_EQ(listed(GlobalContentType::swiftPackages), 1u);
    EXPECT_EQ(listed(GlobalContentType::all), 4u);

    // The selection of the shown list goes to the details.
    lists::XcodeEntityViewController& projects =
        coordinator_->contentViewController()->contentController(GlobalContentType::projects);
    // A selection in the projects list reaches the details pane, which covers that object and
    // names it.
    projects.arrayController().setSelectionIndexes({0});
    details::ProjectDetailsViewController* shown =
        coordinator_->projectDetailsViewController()->singleProjectDetailsViewController();
    ASSERT_TRUE(waitUntil([&] { return shown->cover().has_value(); }));
    EXPECT_EQ(*shown->cover(), projects.arrayController().arrangedObjects()[0]->objectID());
    EXPECT_EQ(shown->nameLabel()->text(), QStringLiteral("Example"));
}

TEST_F(MainWindow, AFolderKnownAtLaunchShowsTheListsAndIndexesOnce) {
    // Only the Greeting example is copied into the known folder, and the run counts it as one
    // package.
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples" / "Greeting", fs::path(tree_.string()) / "Greeting",
             fs::copy_options::recursive);
    openWindow(/*withFolder=*/true);
    EXPECT_EQ(coordinator_->diskPermissionsViewController(), nullptr);
    ASSERT_NE(coordinator_->contentViewController(), nullptr);
    // With a folder known, the run starts at load with no grant and no permission screen.
    EXPECT_TRUE(coordinator_->isLoadingInProgress());
    EXPECT_EQ(statisticsKind(), State::Kind::indexing);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(statisticsKind(), State::Kind::results);
    EXPECT_EQ(coordinator_->statisticsViewController()->state().swiftPackages, 1);
    ASSERT_TRUE(waitUntil([&] { return listed(GlobalContentType::swiftPackages) == 1; }));
}

// A folder granted in the preferences while the permission screen shows: the request that follows
// replaces the screen with the lists and starts a run.
TEST_F(MainWindow, AFolderGrantedElsewhereReplacesThePermissionScreen) {
    openWindow(/*withFolder=*/false);
    ASSERT_NE(coordinator_->diskPermissionsViewController(), nullptr);
    // Before the grant a request does nothing.
    center_.post(std::string(kIndexingRequestNotificationName));
    settle();
    EXPECT_NE(coordinator_->diskPermissionsViewController(), nullptr);
    EXPECT_FALSE(coordinator_->isLoadingInProgress());

    // The folder is set directly on the controller, the way a grant made elsewhere leaves it. The
    // next request then swaps the screen for the lists.
    controller().setRootURL(examplesCopy());
    center_.post(std::string(kIndexingRequestNotificationName));
    ASSERT_TRUE(waitUntil([&] { return coordinator_->contentViewController() != nullptr; }));
    EXPECT_EQ(coordinator_->diskPermissionsViewController(), nullptr);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(statisticsKind(), State::Kind::results);
    EXPECT_EQ(coordinator_->statisticsViewController()->state().projects, 1);
}

// The same through the preferences window's folder tab, as the user does it there.
TEST_F(MainWindow, AFolderGrantedInThePreferencesReplacesThePermissionScreen) {
    openWindow(/*withFolder=*/false);
    // showPreferences is called twice, and both calls must give the same window.
    window_->showPreferences();
    preferences::PreferencesWindowController* preferences = coordinator_->preferencesWindowController();
    ASSERT_NE(preferences, nullptr);
    window_->showPreferences();
    EXPECT_EQ(coordinator_->preferencesWindowController(), preferences);
    // The permissions tab is shown so that its change-location button is on screen for the click.
    preferences->tabView()->setCurrentWidget(preferences->permissions());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences));

    // The chooser's answer for the location button's panel. Granting the folder here replaces the
    // permission screen just as the screen's own grant does.
    chooser_.answers.push_back(examplesCopy());
    QTest::mouseClick(preferences->permissions()->changeLocationButton(), Qt::LeftButton);
    ASSERT_EQ(chooser_.asked.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return coordinator_->contentViewController() != nullptr; }));
    EXPECT_EQ(coordinator_->diskPermissionsViewController(), nullptr);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(statisticsKind(), State::Kind::results);
    ASSERT_TRUE(waitUntil([&] { return listed(GlobalContentType::playgrounds) == 1; }));
    preferences->close();
}

/// Runs that end when the test says: each call of the run makes a pending promise.
class ControlledRuns : public MainWindow {
protected:
    // Each call of the run keeps its resolver in resolvers_, in call order. resolvers_.size() is
    // therefore the number of runs started, and back() belongs to the latest one.
    void install() {
        coordinator_->indexingRun = [this] {
            auto [promise, resolver] = promise::Promise<Response>::pending();
            resolvers_.push_back(resolver);
            return promise;
        };
    }
    /// The window with a folder, its first run (started at load) replaced by a controlled one.
    void open() {
        // The controlled run is installed before the window is made, so the run started at load is
        // already a held one.
        controller(true);
        coordinator_ = new CoordinatorViewController(
            CoordinatorContext{controller(), *preferences_, center_, workspace_});
        install();
        window_ = std::make_unique<MainWindowController>(coordinator_, center_, workspace_);
        window_->show();
        ASSERT_EQ(resolvers_.size(), 1u);
    }
    // A response holding n default projects, so the statistics line shows n projects.
    static Response counts(std::size_t projects) {
        Response response;
        response.projects.resize(projects);
        return response;
    }
    std::vector<promise::Resolver<Response>> resolvers_;
};

TEST_F(ControlledRuns, RequestsDuringARunAreKeptAsOneAndRunWhenItEnds) {
    open();
    // Two requests and a reload during a run start nothing new. The requests are kept as one
    // pending run instead.
    center_.post(std::string(kIndexingRequestNotificationName));
    center_.post(std::string(kIndexingRequestNotificationName));
    window_->reloadButtonClicked(); // disabled during a run: does nothing
    settle();
    EXPECT_EQ(resolvers_.size(), 1u);
    EXPECT_TRUE(coordinator_->isIndexingPending());

    // Fulfilling the first run starts the pending one at once, and the pending flag clears.
    resolvers_[0].fulfill(counts(3));
    ASSERT_TRUE(waitUntil([&] { return resolvers_.size() == 2; }));
    EXPECT_TRUE(coordinator_->isLoadingInProgress());
    EXPECT_EQ(statisticsKind(), State::Kind::indexing);
    EXPECT_FALSE(coordinator_->isIndexingPending());

    resolvers_[1].fulfill(counts(4));
    ASSERT_TRUE(waitForIdle());
    settle();
    // The second run ends with no request left pending, so no third run starts.
    EXPECT_EQ(resolvers_.size(), 2u);
    EXPECT_EQ(statisticsKind(), State::Kind::results);
    EXPECT_EQ(coordinator_->statisticsViewController()->state().projects, 4);

    // After the run a request starts one at once.
    center_.post(std::string(kIndexingRequestNotificationName));
    // With no run under way, a request starts a new one immediately.
    ASSERT_TRUE(waitUntil([&] { return resolvers_.size() == 3; }));
}

TEST_F(ControlledRuns, EveryEndOfARunClearsTheLoadingState) {
    struct Case {
        const char* name;
        std::function<void(promise::Resolver<Response>&)> end;
        State::Kind shown;
    };
    // A rejection with CancellationError shows the same error state as any other failure.
    const std::vector<Case> cases = {
        {"success", [](auto& r) { r.fulfill(counts(2)); }, State::Kind::results},
        {"failure", [](auto& r) { r.reject(std::runtime_error("The store is read-only.")); }, State::Kind::error},
        {"cancellation", [](auto& r) { r.reject(promise::CancellationError()); }, State::Kind::error},
    };
    open();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each case after the first starts its run with the reload button, so one more resolver is
        // expected each time: i + 1.
        if (i > 0) {
            window_->reloadButtonClicked();
            ASSERT_EQ(resolvers_.size(), i + 1);
        }
        EXPECT_TRUE(coordinator_->isLoadingInProgress());
        EXPECT_FALSE(window_->reloadButton()->isEnabled());
        cases[i].end(resolvers_.back());
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(window_->reloadButton()->isEnabled());
        EXPECT_FALSE(window_->progressIndicator()->isAnimating());
        EXPECT_EQ(statisticsKind(), cases[i].shown);
    }
    // After the last case, an error, the label still shows the text of the state it holds.
    EXPECT_EQ(coordinator_->statisticsViewController()->progressLabel()->text(),
              statistics::StatisticsViewController::text(coordinator_->statisticsViewController()->state()));
}

TEST_F(MainWindow, TheToolbarAndMenuActionsReachTheLists) {
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    lists::ContentViewController* content = coordinator_->contentViewController();
    MainWindowController& window = *window_;

    // Segments 0-4 pick the list; other indexes change nothing and are logged.
    struct Pick {
        int index;
        GlobalContentType shown;
        const char* logged;
    };
    std::vector<std::string> log;
    const systemlog::Sink before = systemlog::setSink([&](std::string_view line) { log.emplace_back(line); });
    // Index 4 is applied first, so the two unknown indexes leave "all" in place. Only those two
    // write a log line, and index 1 then shows workspaces.
    for (const Pick pick : {Pick{4, GlobalContentType::all, nullptr}, Pick{5, GlobalContentType::all, "Unknown content type 5"},
                            Pick{-1, GlobalContentType::all, "Unknown content type -1"},
                            Pick{1, GlobalContentType::workspaces, nullptr}}) {
        SCOPED_TRACE(pick.index);
        log.clear();
        window.contentTypeChanged(pick.index);
        EXPECT_EQ(content->content(), pick.shown);
        EXPECT_EQ(coordinator_->contentType(), pick.shown);
        EXPECT_EQ(log, pick.logged ? std::vector<std::string>{pick.logged} : std::vector<std::string>{});
    }
    // The sink in place before this test is restored once the picks are checked.
    systemlog::setSink(before);
    // A segment click, index 2, shows playgrounds. The menu action for packages moves the
    // segmented control to segment 3 as well.
    window.contentTypeSegmentedControl()->click(2);
    EXPECT_EQ(content->content(), GlobalContentType::playgrounds);
    window.switchToSwiftPackages();
    EXPECT_EQ(window.contentTypeSegmentedControl()->selectedSegment(), 3);
    EXPECT_TRUE(window.contentTypeSegmentedControl()->segment(3)->isChecked());
    EXPECT_EQ(content->content(), GlobalContentType::swiftPackages);

    // The search field's text goes to every list.
    QTest::keyClicks(window.searchField(), "Gre");
    // Every keystroke updates the search text, and the coordinator passes it on to the content
    // view.
    EXPECT_EQ(coordinator_->searchText(), std::optional<std::string>("Gre"));
    EXPECT_EQ(content->searchText(), std::optional<std::string>("Gre"));

    // Counts only notifications posted with a null object. The preferences action must post
    // exactly one of them.
    int posted = 0;
    const notifications::Observation observation(
        center_, center_.addObserver(std::string(kLocalPreferencesChanged), nullptr, nullptr,
                                     [&](const notifications::Notification& n) { posted += n.object == nullptr; }));
    window.notifyPreferencesUpdate();
    EXPECT_EQ(posted, 1);

    // Quick search: one window, shown with its field focused, kept for the next time.
    QTest::mouseClick(window.quickSearchPushButton(), Qt::LeftButton);
    // The address of the search window is kept so the second opening can be shown to reuse the
    // same window.
    search::GlobalSearchWindowController* quickSearch = &coordinator_->globalSearchWindowController();
    EXPECT_TRUE(quickSearch->isVisible());
    quickSearch->close();
    window.globalSearchButtonClicked();
    EXPECT_EQ(&coordinator_->globalSearchWindowController(), quickSearch);
    EXPECT_TRUE(quickSearch->isVisible());
    quickSearch->close();

    // With a folder, the new-tag sheet comes over the window.
    window.createPersonalTag();
    // The sheet is searched for among the window's QDialog children, and the first visible one of
    // the right type is taken.
    tags::CreateTagViewController* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            if (auto* found = dynamic_cast<tags::CreateTagViewController*>(dialog); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_TRUE(sheet->isModal());
    sheet->close();

    EXPECT_EQ(window.quickSearchPushButton()->toolTip(), QStringLiteral("Open Quickly"));
    EXPECT_EQ(window.reloadContentButton()->toolTip(), QStringLiteral("Reindex Content"));
}

TEST_F(MainWindow, LayoutSegmentsAndSidebarsFollowEachOther) {
    openWindow(true);
    SegmentedControl* layout = window_->layoutSegmentedControl();
    QSplitter* split = coordinator_->splitViewController();
    // The splitter has three panes: sidebar, lists and details. Segments 0 and 1 stand for the
    // sidebar and the details, and both are selected at first.
    ASSERT_EQ(split->count(), 3);
    EXPECT_TRUE(layout->isSelected(0));
    EXPECT_TRUE(layout->isSelected(1));

    // Clicking a segment closes its sidebar and the flag follows.
    layout->click(0);
    EXPECT_TRUE(coordinator_->filtersSplitItem()->isCollapsed());
    EXPECT_TRUE(coordinator_->isFiltersSideBarCollapsed());
    layout->click(0);
    EXPECT_FALSE(coordinator_->filtersSplitItem()->isCollapsed());
    EXPECT_TRUE(layout->isSelected(0));

    // A sidebar dragged shut deselects its segment: the details' divider goes to the right edge.
    QSplitterHandle* handle = split->handle(2);
    const QPoint grab = handle->rect().center();
    const QPoint end = handle->mapFromGlobal(split->mapToGlobal(QPoint(split->width() + 50, grab.y())));
    // The events carry positions in the handle's coordinates, with the matching global position.
    // The press and the move hold the left button, and the release holds none.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return coordinator_->isDetailedResultsCollapsed(); }));
    EXPECT_FALSE(layout->isSelected(1));
    EXPECT_TRUE(layout->isSelected(0));
}

// What the user typed never widens the window: 300 letters without a space in the search field
// (the empty list's placeholder repeats them) leave the window and its minimum within the screen,
// and clearing the field finds the window as it was.
TEST_F(MainWindow, ALongUnbrokenSearchNeverWidensTheWindow) {
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    // The size and minimum are recorded after the run and a settle, so later layout passes cannot
    // be mistaken for widening.
    const QRect screen = window_->screen()->availableGeometry();
    settle(std::chrono::milliseconds(20));
    const QSize size = window_->size();
    const QSize minimum = window_->minimumSize();
    ASSERT_LE(size.width(), screen.width());
    ASSERT_LE(minimum.width(), screen.width());

    // 300 'w' letters with no space give no point at which a line may break.
    const QString letters(300, QLatin1Char('w'));
    QTest::keyClicks(window_->searchField(), letters);
    ASSERT_EQ(coordinator_->searchText(), std::optional<std::string>(letters.toStdString()));
    lists::XcodeEntityViewController& list =
        coordinator_->contentViewController()->contentController(GlobalContentType::projects);
    // No project matches the term, so the empty list's placeholder, which repeats the term, is
    // visible.
    ASSERT_TRUE(list.isSubtitlePlaceholderVisible());
    settle(std::chrono::milliseconds(20));
    EXPECT_LE(window_->width(), screen.width());
    EXPECT_LE(window_->minimumSize().width(), screen.width());
    EXPECT_LE(window_->minimumSizeHint().width(), screen.width());
    // Nor is it any larger or its smallest size any other than before the term.
    EXPECT_EQ(window_->size(), size);
    EXPECT_EQ(window_->minimumSize(), minimum);
    EXPECT_LE(list.width(), window_->width());
    // The placeholder names the term whole, in lines as wide as the list.
    QLabel* subtitle = nullptr;
    // The placeholder label is found among the list's labels by its text.
    for (QLabel* label : list.findChildren<QLabel*>())
        if (label->text() == QString::fromStdString(list.subtitlePlaceholderText()))
            subtitle = label;
    ASSERT_NE(subtitle, nullptr);
    ASSERT_TRUE(subtitle->isVisible());
    EXPECT_LE(subtitle->width(), list.width());
    // A minimum size hint within the label's width means the wrapped term fits across the label,
    // and the height check means none of its lines is cut.
    EXPECT_LE(subtitle->minimumSizeHint().width(), subtitle->width()) << "the term is cut";
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << "lines of the term are cut";

    // Clearing the field must leave the window at the size and minimum it had before the term.
    window_->searchField()->clear();
    settle(std::chrono::milliseconds(20));
    EXPECT_EQ(window_->size(), size);
    EXPECT_EQ(window_->minimumSize(), minimum);
}

// A small window (800 x 500, and the window's smallest) keeps each pane at a width at which it
// reads, and the search field stays in the toolbar, wide enough to type in. Dragged narrower than
// it reads, the sidebar collapses rather than scroll sideways.
TEST_F(MainWindow, ASmallWindowKeepsItsPanesReadableAndItsSearchFieldInTheToolbar) {
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    QSplitter* split = coordinator_->splitViewController();
    // The segment follows the collapsed state. When the sidebar is open, it must fit its first
    // column without a horizontal scroll bar. sizeHintForColumn is protected in QTreeView, so it
    // is called through QAbstractItemView.
    auto expectSidebarReadsOrIsCollapsed = [&] {
        const bool collapsed = coordinator_->filtersSplitItem()->isCollapsed();
        EXPECT_EQ(window_->layoutSegmentedControl()->isSelected(0), !collapsed);
        if (collapsed)
            return;
        QTreeView* outline = coordinator_->filtersViewController()->outlineView();
        EXPECT_FALSE(outline->horizontalScrollBar()->isVisible());
        EXPECT_GE(outline->viewport()->width(), static_cast<QAbstractItemView*>(outline)->sizeHintForColumn(0))
            << "a sidebar row is cut";
    };
    QLineEdit* search = window_->searchField();
    // Sixteen 'x' letters in the field's own font set the least width that still counts as
    // typable.
    const int usable = search->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('x')));
    const QSize smallest = window_->minimumSize();
    ASSERT_LE(smallest.width(), 800);
    ASSERT_LE(smallest.height(), 500);
    // 800 x 500 is tried first, then the window's own minimum, which must be no larger than that.
    for (const QSize size : {QSize(800, 500), smallest}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window_->resize(size);
        settle(std::chrono::milliseconds(20));
        EXPECT_EQ(window_->size(), size);
        expectSidebarReadsOrIsCollapsed();
        // The lists and the details keep the width each declares readable.
        for (QWidget* pane : {static_cast<QWidget*>(coordinator_->contentContainerViewController()),
                              static_cast<QWidget*>(coordinator_->projectDetailsViewController())}) {
            EXPECT_GT(pane->minimumWidth(), 0);
            EXPECT_GE(pane->width(), pane->minimumWidth());
        }
        EXPECT_TRUE(search->isVisible()) << "the search field went into the toolbar's overflow";
        EXPECT_GE(search->width(), usable);
        // The field's rectangle, mapped into window coordinates, must lie whole inside the window.
        EXPECT_TRUE(window_->rect().contains(QRect(search->mapTo(window_.get(), QPoint(0, 0)), search->size())));
    }

    // Handle 1 sits between the sidebar and the lists. A drag to 140 px may leave the sidebar open
    // or collapse it, and either state is checked. After the drag to 40 px it must be collapsed.
    QSplitterHandle* handle = split->handle(1);
    for (const int to : {140, 40}) {
        SCOPED_TRACE(to);
        const QPoint grab = handle->rect().center();
        const QPoint end = handle->mapFromGlobal(split->mapToGlobal(QPoint(to, grab.y())));
        for (const auto& [type, at, buttons] : {std::tuple{QEvent::MouseButtonPress, grab, Qt::LeftButton},
                                                std::tuple{QEvent::MouseMove, end, Qt::LeftButton},
                                                std::tuple{QEvent::MouseButtonRelease, end, Qt::NoButton}}) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        }
        settle(std::chrono::milliseconds(20));
        expectSidebarReadsOrIsCollapsed();
    }
    EXPECT_TRUE(coordinator_->filtersSplitItem()->isCollapsed());
}

TEST_F(MainWindow, TheDownArrowInTheSearchFieldFocusesTheShownList) {
    // One project under App, so the projects list holds exactly one row for the key to select.
    fs::create_directories(fs::path(tree_.string()) / "App");
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples" / "Example.xcodeproj",
             fs::path(tree_.string()) / "App" / "App.xcodeproj", fs::copy_options::recursive);
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(waitUntil([&] { return listed(GlobalContentType::projects) == 1; }));
    // The window is activated before the search field is asked for focus, and the test waits until
    // the field has it.
    window_->activateWindow();
    window_->activateSearch();
    ASSERT_TRUE(waitUntil([&] { return window_->searchField()->hasFocus(); }));
    // Down in the field moves focus into the shown projects list and selects its first row.
    QTest::keyClick(window_->searchField(), Qt::Key_Down);
    lists::XcodeEntityViewController& list =
        coordinator_->contentViewController()->contentController(GlobalContentType::projects);
    EXPECT_FALSE(window_->searchField()->hasFocus());
    EXPECT_TRUE(list.isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(list.arrayController().selectionIndexes(), (std::vector<int>{0}));
}

TEST_F(MainWindow, LaunchingAndOpeningPages) {
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    persistence::ManagedObjectContext& context = view();
    // The three projects are inserted into the view context without saving, which is enough for
    // launch to be given them.
    Project* withoutPath = context.insert<Project>();
    Project* withEmptyPath = context.insert<Project>();
    withEmptyPath->setPath(std::string());
    Project* withPath = context.insert<Project>();
    withPath->setPath(std::string("~/Dev/App/App.xcodeproj"));
    // Requests made while the window opened are cleared, so only launch's requests are examined.
    workspace_.requests.clear();

    // Neither a missing path nor the empty one (which would name the current folder) is opened.
    coordinator_->launch(*withoutPath);
    coordinator_->launch(*withEmptyPath);
    EXPECT_TRUE(workspace_.requests.empty());
    coordinator_->launch(*withPath);
    ASSERT_FALSE(workspace_.requests.empty());
    // Xcode is not there: the file goes to its default application, the tilde made the home folder.
    const std::string& last = workspace_.requests.back();
    // rfind with position 0 tests for a prefix: the request must begin with "openFile /", an
    // absolute path with the tilde expanded.
    EXPECT_EQ(last.rfind("openFile /", 0), 0u) << last;
    EXPECT_TRUE(last.ends_with("/Dev/App/App.xcodeproj")) << last;
    EXPECT_EQ(last.find('~'), std::string::npos) << last;

    workspace_.requests.clear();
    // Neither a string without an address's form nor a javascript: address produces a request.
    coordinator_->openURL("not an address");
    coordinator_->openURL("javascript:alert(1)");
    EXPECT_TRUE(workspace_.requests.empty());
    window_->supportButtonClicked();
    ASSERT_EQ(workspace_.requests.size(), 1u);
    EXPECT_EQ(workspace_.requests[0], "openURL " + std::string(MainWindowController::supportURL));
}

// On a desktop with no opener and no file manager, whatever the window asks of it says what
// failed and why on the statistics line, in the log and on standard error, wherever it was asked
// from; the next run's counts take the line again.
TEST_F(MainWindow, RequestsTheDesktopCannotHandOverAreSaidOnTheStatisticsLine) {
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples", fs::path(tree_.string()) / "Examples",
             fs::copy_options::recursive);
    openWindow(true);
    ASSERT_TRUE(waitForIdle());
    const QString counts = coordinator_->statisticsViewController()->progressLabel()->text();
    lists::XcodeEntityViewController& list =
        coordinator_->contentViewController()->contentController(GlobalContentType::projects);
    ASSERT_FALSE(list.arrayController().arrangedObjects().empty());
    list.arrayController().setSelectionIndexes({0});
    auto* item = dynamic_cast<XcodeEntity*>(list.arrayController().arrangedObjects().front());
    ASSERT_NE(item, nullptr);
    details::ProjectDetailsViewController* details =
        coordinator_->projectDetailsViewController()->singleProjectDetailsViewController();
    ASSERT_NE(details, nullptr);
    search::GlobalSearchWindowController& quickSearch = coordinator_->globalSearchWindowController();

    // With all three flags off, the desktop refuses opening files, addresses and selecting in a
    // file manager.
    workspace_.acceptsDefaultOpen = false;
    workspace_.acceptsURL = false;
    workspace_.acceptsSelect = false;
    using Desktop = workspace::testing::RecordingServices;
    // openablePath gives the item's path, and the expected sentences name it as given there.
    const std::string path = lists::openablePath(*item)->string();
    const std::string notOpened = "Could not open " + path + ": " + Desktop::kNoOpener;
    const std::string notShown = "Could not show " + path + " in a file manager: " + Desktop::kNoFileManager;
    const auto pageNotOpened = [](std::string_view page) {
        return "Could not open " + std::string(page) + ": " + Desktop::kNoOpener;
    };
    struct Request {
        const char* where;
        std::function<void()> ask;
        std::string said;
    };
    // Each place the window asks from must give the same sentence for the same refusal.
    const Request requests[] = {
        {"the list's Open in Xcode", [&] { list.openInXcode(0); }, notOpened},
        {"the list's Show in Finder", [&] { list.showInFinder(0); }, notShown},
        {"a double click in the list", [&] { coordinator_->launch(*item); }, notOpened},
        {"the details' open button", [&] { details->launchButtonClicked(); }, notOpened},
        {"the details' show button", [&] { details->showInFinderButtonClicked(); }, notShown},
        {"Return in quick search",
         [&] {
             coordinator_->showGlobalSearch();
             QTest::keyClicks(quickSearch.searchTextField(), QString::fromStdString(path));
             QTest::keyClick(quickSearch.searchTextField(), Qt::Key_Return);
         },
         notOpened},
        {"the Help menu's support page", [&] { window_->supportButtonClicked(); },
         pageNotOpened(MainWindowController::supportURL)},
        {"the Help menu's review page", [&] { window_->submitReview(); },
         pageNotOpened(MainWindowController::reviewURL)},
        {"the Help menu's folder access page", [&] { window_->showFullDiskAccess(); },
         pageNotOpened(MainWindowController::fullDiskAccessURL)},
    };
    std::vector<std::string> log;
    const systemlog::Sink before = systemlog::setSink([&](std::string_view line) { log.emplace_back(line); });
    // Per request, the log starts empty, and standard error is captured around the request only.
    for (const Request& request : requests) {
        SCOPED_TRACE(request.where);
        log.clear();
        ::testing::internal::CaptureStderr();
        request.ask();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(coordinator_->statisticsViewController()->progressLabel()->text().toStdString(),
                  request.said);
        EXPECT_EQ(log, std::vector<std::string>{request.said});
        // After whatever the platform itself says.
        EXPECT_TRUE(printed.ends_with("\n" + request.said + "\n") || printed == request.said + "\n")
            << printed;
    }
    systemlog::setSink(before);
    // Return in quick search closes its window even when opening fails.
    EXPECT_FALSE(quickSearch.isVisible());

    // The next run's counts replace the failure sentence on the statistics line.
    window_->reloadButtonClicked();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(coordinator_->statisticsViewController()->progressLabel()->text(), counts);
}

// An item the desktop's opener takes but then fails to open (xdg-open finding no application
// for it) is said on the statistics line, in the log and on standard error once the opener ends,
// in the same sentence as one that could not be handed over, with how the opener ended in words.
// A window closed before then is left alone.
TEST_F(MainWindow, AnOpenerThatFailsOnceItRunsIsSaidOnTheStatisticsLine) {
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples", fs::path(tree_.string()) / "Examples",
             fs::copy_options::recursive);
    // The real shared services are used instead of workspace_, with the scripted opener placed
    // under root_, so the request really runs an opener process.
    const workspace::testing::ScriptedOpener opener(fs::path(root_.string()) / "desktop");
    openWindow(true, &workspace::Services::shared());
    ASSERT_TRUE(waitForIdle());
    lists::XcodeEntityViewController& list =
        coordinator_->contentViewController()->contentController(GlobalContentType::projects);
    ASSERT_FALSE(list.arrayController().arrangedObjects().empty());
    list.arrayController().setSelectionIndexes({0});
    auto* item = dynamic_cast<XcodeEntity*>(list.arrayController().arrangedObjects().front());
    ASSERT_NE(item, nullptr);
    details::ProjectDetailsViewController* details =
        coordinator_->projectDetailsViewController()->singleProjectDetailsViewController();
    ASSERT_NE(details, nullptr);
    const std::string path = lists::openablePath(*item)->string();

    const auto& endings = workspace::testing::kFailedOpenerEndings;
    // Showing falls back to opening the folder: the sentence names why no file manager showed it
    // (no session bus here) before how the opener ended.
    struct Request {
        const char* where;
        std::function<void()> ask;
        std::string beginning;
        std::string beforeEnding;
    };
    const std::string folderNotOpened = ", and its folder could not be opened: ";
    const Request requests[] = {
        {"the list's Open in Xcode", [&] { list.openInXcode(0); }, "Could not open " + path + ": ", ""},
        {"the list's Show in Finder", [&] { list.showInFinder(0); },
         "Could not show " + path + " in a file manager: ", folderNotOpened},
        {"the details' open button", [&] { details->launchButtonClicked(); }, "Could not open " + path + ": ",
         ""},
        {"the details' show button", [&] { details->showInFinderButtonClicked(); },
         "Could not show " + path + " in a file manager: ", folderNotOpened},
        {"the Help menu's support page", [&] { window_->supportButtonClicked(); },
         "Could not open " + std::string(MainWindowController::supportURL) + ": ", ""},
    };
    std::vector<std::string> log;
    const systemlog::Sink before = systemlog::setSink([&](std::string_view line) { log.emplace_back(line); });
    // Each ending's script is installed before the requests run. Every request is then answered by
    // the opener ending that way.
    for (const auto& ending : endings) {
        opener.runs(ending.script);
        for (const Request& request : requests) {
            SCOPED_TRACE(std::string(request.where) + ", " + ending.script);
            log.clear();
            ::testing::internal::CaptureStderr();
            request.ask();
            // The request returns before the opener ends, so nothing is logged yet. The sentence
            // comes only after the wait.
            EXPECT_TRUE(log.empty()) << "the request returned before its opener ended";
            const bool said = waitUntil([&] { return !log.empty(); });
            const std::string printed = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(said);
            const std::string& sentence = log.front();
            EXPECT_EQ(log.size(), 1u);
            EXPECT_TRUE(sentence.starts_with(request.beginning)) << sentence;
            // Show requests first say why no file manager showed the item, then that the folder
            // could not be opened, then how the opener ended. Open requests carry only the ending.
            EXPECT_TRUE(sentence.ends_with(request.beforeEnding + ending.said)) << sentence;
            if (request.beforeEnding.empty()) {
                EXPECT_EQ(sentence, request.beginning + ending.said);
            }
            EXPECT_EQ(coordinator_->statisticsViewController()->progressLabel()->text().toStdString(),
                      sentence);
            // Standard error holds exactly the sentence, without lines from the platform.
            EXPECT_EQ(printed, sentence + "\n");
        }
    }

    // The window goes while the opener runs: its failure is still logged, and nothing of the
    // window is touched.
    opener.runsOnRelease("exit 4");
    // With runsOnRelease, the opener holds until release. The window is destroyed before release,
    // so the failure arrives with no window left.
    log.clear();
    list.openInXcode(0);
    window_.reset();
    // The pointer is cleared together with the window, so nothing in the test reaches the
    // coordinator after that.
    coordinator_ = nullptr;
    opener.release();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(waitUntil([&] { return !log.empty(); }));
    ::testing::internal::GetCapturedStderr();
    systemlog::setSink(before);
    EXPECT_EQ(log, std::vector<std::string>{"Could not open " + path + ": " + endings[3].said});
}

TEST_F(MainWindow, AFilterChosenBeforeTheListsExistIsKeptButTheNewListsStartWithout) {
    openWindow(false);
    // A favourites filter is set while only the permission screen exists, and the coordinator
    // keeps it.
    const auto filter = std::make_shared<const sidebar::Filter>("Favorites", std::nullopt, std::nullopt, std::nullopt);
    coordinator_->setFilter(filter);
    EXPECT_EQ(coordinator_->filter(), filter);
    chooser_.answers.push_back(examplesCopy());
    // The grant is called directly, and the lists exist as soon as it returns. They start with no
    // filter, showing projects.
    coordinator_->diskPermissionsViewController()->grantButtonClicked();
    ASSERT_NE(coordinator_->contentViewController(), nullptr);
    EXPECT_EQ(coordinator_->contentViewController()->filter(), nullptr);
    EXPECT_EQ(coordinator_->contentViewController()->content(), GlobalContentType::projects);
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MainWindow, TheAboutWindowIsMadeOnce) {
    openWindow(false);
    // The about window is made on first request. Closing it and asking again from the window must
    // show the same object.
    coordinator_->showAbout();
    about::AboutWindowController* first = coordinator_->aboutWindowController();
    ASSERT_NE(first, nullptr);
    first->close();
    window_->showAbout();
    EXPECT_EQ(coordinator_->aboutWindowController(), first);
    EXPECT_TRUE(first->isVisible());
    first->close();
}

// The question about usage data: never at the first launch, once from the second on, and never
// when the answer is already yes.
TEST_F(MainWindow, TheUsageDataQuestionIsAskedOnceFromTheSecondLaunch) {
    struct Case {
        const char* name;
        int earlierLaunches;
        bool enabled;
        bool asked;
        const char* answer; // null: no alert expected
        bool enabledAfter;
        bool askedAfter;
    };
    // The question is asked only when this launch is the second or later, reporting is off and it
    // has not been asked before. Each answer sets "asked", and only "Automatically Send" turns
    // reporting on.
    const std::vector<Case> cases = {
        {"first launch", 0, false, false, nullptr, false, false},
        {"second launch, send", 1, false, false, "Automatically Send", true, true},
        {"second launch, don't send", 1, false, false, "Don't Send", false, true},
        {"already asked", 4, false, true, nullptr, false, true},
        {"already sending", 4, true, false, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The launch count and both flags are set before the window opens, and opening counts one
        // more launch.
        preferences_->setLaunchCount(c.earlierLaunches);
        preferences_->setDataUsageReportingEnabled(c.enabled);
        preferences_->setDataUsageReportingAsked(c.asked);
        openWindow(false);
        orvanta::testing::AlertSeen seen;
        // Only cases that expect the alert queue an answer for it. In the others, seen stays
        // empty.
        if (c.answer)
            orvanta::testing::answerAlert(&seen, QString::fromUtf8(c.answer), false);
        // The question is asked directly instead of waiting for the window's timer.
        coordinator_->askForUsageDataConsent();
        if (c.answer) {
            EXPECT_EQ(seen.text, QStringLiteral("Send App Usage"));
            EXPECT_EQ(seen.informativeText,
                      QStringLiteral("Help improve Orvanta app by sending anonymous data about how you use the "
                                     "app.\n\nYou can disable this option anytime in Preferences."));
            EXPECT_EQ(seen.buttons, (QStringList{"Automatically Send", "Don't Send"}));
        } else {
            EXPECT_TRUE(seen.text.isEmpty());
        }
        EXPECT_EQ(preferences_->dataUsageReportingEnabled(), c.enabledAfter);
        EXPECT_EQ(preferences_->dataUsageReportingAsked(), c.askedAfter);
        window_.reset();
        settle(std::chrono::milliseconds(20));
    }
}

TEST_F(MainWindow, TheUsageDataQuestionComesOneAndAHalfSecondsAfterTheWindowShows) {
    preferences_->setLaunchCount(1);
    preferences_->setDataUsageReportingEnabled(false);
    preferences_->setDataUsageReportingAsked(false);
    orvanta::testing::AlertSeen seen;
    orvanta::testing::answerAlert(&seen, QStringLiteral("Don't Send"), false);
    // Time is taken before the window opens, so the measured delay includes the opening itself.
    const auto shown = std::chrono::steady_clock::now();
    openWindow(false);
    ASSERT_TRUE(waitUntil([&] { return !seen.text.isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
    EXPECT_EQ(seen.text, QStringLiteral("Send App Usage"));
    EXPECT_TRUE(preferences_->dataUsageReportingAsked());
    EXPECT_FALSE(preferences_->dataUsageReportingEnabled());
    // Opening counted this launch, 1 → 2, and the "Don't Send" answer left reporting off.
    EXPECT_EQ(preferences_->launchCount(), 2);
}

// The companion's start a second after launch reads the defaults the window registered; at quit a
// companion not wanted at login is stopped.
class CompanionAroundTheWindow : public MainWindow {
protected:
    // Gives the application delegate the menu controller made for each case.
    class Delegate final : public AppDelegate {
    public:
        explicit Delegate(MenuController& controller) : controller_(controller) {}
        MenuController& menuController() const override { return controller_; }

    private:
        MenuController& controller_;
    };
};

TEST_F(CompanionAroundTheWindow, StartsWithTheRegisteredDefaultsAndStopsAtQuitWhenNotWantedAtLogin) {
    struct Case {
        const char* name;
        std::optional<bool> withMainApp; // none: as registered
        bool atLogin;
        std::vector<std::string> atLaunch;
        std::vector<std::string> atQuit;
    };
    // The platform lists process 41 as running, and the launch requests expected from it name that
    // number. Only "not at login" expects requests at quit.
    const std::vector<Case> cases = {
        {"registered defaults", std::nullopt, true, {"terminate 41", "wait 41", "disable", "enable"}, {}},
        {"not with the main app", false, true, {}, {}},
        {"not at login", std::nullopt, false, {"terminate 41", "wait 41", "disable", "enable"}, {"disable", "terminate 500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults::UserDefaults& defaults = preferences_->userDefaults();
        // The key is removed so a record left by an earlier case does not change what this case's
        // start does.
        defaults.removeObject(keys::lastKnownMenuRelaunchedVersion);
        // With no value given, the key is removed, so the default the window registers at load
        // applies.
        if (c.withMainApp)
            defaults.set(keys::launchTraybellWithMainApp, *c.withMainApp);
        else
            defaults.removeObject(keys::launchTraybellWithMainApp);
        defaults.set(keys::launchTraybellAtLogin, c.atLogin);
        // The usage-data question stays away while the test waits for the companion's start.
        preferences_->setDataUsageReportingAsked(true);

        orvanta::testing::RecordingCompanionPlatform platform;
        platform.running = {41};
        platform.information = plist::Dictionary{{"CFBundleShortVersionString", std::string("1.0.0")}};
        MenuControllerImpl menu(platform);
        Delegate delegate(menu);

        openWindow(false);
        delegate.applicationDidFinishLaunching();
        // 1300 ms covers the companion's start a second after launch, so its requests are recorded
        // before they are compared.
        settle(std::chrono::milliseconds(1300));
        EXPECT_EQ(platform.requests, c.atLaunch);
        // Launch requests are cleared, so only what termination asks for is compared next.
        platform.requests.clear();
        delegate.applicationWillTerminate();
        EXPECT_EQ(platform.requests, c.atQuit);
        window_.reset();
    }
}

} // namespace
} // namespace orvanta::main_window
