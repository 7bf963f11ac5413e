// The main window over a store whose file has one page of random bytes, as a failing disk leaves
// one: it opens (its header and schema are whole), every window reads what it can (the lists, the
// details of each selection, the sidebar's filters, quick search, the tags window) without ending
// the program, and the statistics line says why some of it is missing.
#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "app/search/global_search_window_controller.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/testing/store_fixture.h"

#include "platform/persistence/testing/damaged_store.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta::main_window {
namespace {

namespace fs = std::filesystem;
using lists::GlobalContentType;
using orvanta::testing::settle;
using orvanta::testing::waitUntil;
using Response = ProjectsStorage::Response;

class DamagedStore : public orvanta::testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        preferences_ = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
        preferences_->setDataUsageReportingAsked(true);
        // The examples indexed as Orvanta indexes them, each item tagged and the project a favourite.
        ASSERT_NO_FATAL_FAILURE(indexExamples());
        perform([](persistence::ManagedObjectContext& context) {
            Tag* tag = context.insert<Tag>();
            tag->setName(std::string("Client"));
            tag->setColor(std::string("#336699"));
            tag->setInsertionDate(persistence::Date(std::chrono::seconds(1000)));
            for (XcodeEntity* item : context.fetch(XcodeEntity::fetchRequest())) {
                item->setTag(tag);
                item->setIsInFavorites(dynamic_cast<Project*>(item) != nullptr);
            }
            context.save();
        });
        dropController();
        persistence::testing::foldLogIn(storeFile_.native());
        pristine_ = storeFile_.read();
    }
    void TearDown() override {
        quickSearch_ = nullptr;
        window_.reset();
        settle(std::chrono::milliseconds(20));
        StoreFixture::TearDown();
    }

    /// The store as indexed, then with the root page of a table or index of its schema damaged.
    void damage(const char* name) {
        window_.reset();
        dropController();
        fs::remove(storeFile_.string() + "-wal");
        fs::remove(storeFile_.string() + "-shm");
        storeFile_.write(pristine_);
        if (name)
            persistence::testing::damagePage(storeFile_.native(),
                                             persistence::testing::rootPage(storeFile_.native(), name));
    }

    /// The window over the store, its first run held until `endRun`; with `indexing`, its runs index
    /// the examples as Orvanta does, and the first has ended.
    void open(bool indexing = false) {
        controller();
        coordinator_ = new CoordinatorViewController(
            CoordinatorContext{controller(), *preferences_, center_, workspace_});
        if (!indexing)
            coordinator_->indexingRun = [this] {
                auto [promise, resolver] = promise::Promise<Response>::pending();
                resolvers_.push_back(resolver);
                return promise;
            };
        window_ = std::make_unique<MainWindowController>(coordinator_, center_, workspace_);
        window_->resize(1200, 720);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        if (indexing)
            waitForRun();
    }
    void waitForRun() {
        ASSERT_TRUE(
            waitUntil([&] { return !coordinator_->isLoadingInProgress(); }, std::chrono::seconds(60)));
        settle();
    }

    void endRun() {
        Response response;
        response.projects.resize(1);
        response.workspaces.resize(1);
        resolvers_.back().fulfill(response);
        ASSERT_TRUE(waitUntil([&] { return !coordinator_->isLoadingInProgress(); }));
        settle();
    }

    /// Draws the window as the screen would, at once (a grab paints every visible row and pane).
    void draw() {
        (void)window_->grab();
        settle(std::chrono::milliseconds(10));
    }

    /// Every list, every row of it selected on its own and then all of them, drawn each time;
    /// how many rows the lists show, in list order.
    std::vector<std::size_t> browseTheLists() {
        std::vector<std::size_t> rows;
        for (GlobalContentType type :
             {GlobalContentType::projects, GlobalContentType::workspaces, GlobalContentType::playgrounds,
              GlobalContentType::swiftPackages, GlobalContentType::all}) {
            window_->switchToContent(type);
            widgets::ArrayController& list =
                coordinator_->contentViewController()->contentController(type).arrayController();
            draw();
            const int count = static_cast<int>(list.arrangedObjects().size());
            rows.push_back(static_cast<std::size_t>(count));
            std::vector<int> all;
            for (int row = 0; row < count; ++row) {
                list.setSelectionIndexes({row});
                draw();
                all.push_back(row);
            }
            list.setSelectionIndexes(all);
            draw();
            list.setSelectionIndexes({});
        }
        window_->switchToContent(GlobalContentType::projects);
        return rows;
    }

    /// Each row of the sidebar chosen in turn (its filter applied to every list), then "All".
    void browseTheSidebar() {
        sidebar::FiltersViewController* sidebar = coordinator_->filtersViewController();
        sidebar->outlineView()->expandAll();
        for (int row = 0; sidebar->elementAt(row) != nullptr; ++row) {
            sidebar->selectRow(row);
            draw();
        }
        sidebar->selectRow(0);
    }

    /// Quick search for a few terms, its results drawn; how many results each term found.
    std::vector<std::size_t> quickSearch() {
        coordinator_->showGlobalSearch();
        quickSearch_ = &coordinator_->globalSearchWindowController();
        std::vector<std::size_t> found;
        for (const char* term : {"e", "Example", "Greting", ""}) {
            QLineEdit* field = quickSearch_->searchTextField();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromUtf8(term));
            settle(std::chrono::milliseconds(10));
            (void)quickSearch_->grab();
            found.push_back(quickSearch_->fetchedEntities().size());
        }
        quickSearch_->close();
        return found;
    }

    /// The tags window, with its count of items per tag, drawn; its rows.
    std::size_t tagsWindow() {
        tags::TagsManagementViewController tags(controller(), preferences_->userDefaults());
        tags.resize(500, 400);
        tags.show();
        settle(std::chrono::milliseconds(10));
        (void)tags.grab();
        return tags.arrayController().arrangedObjects().size();
    }

    QString statisticsLine() const {
        return coordinator_->statisticsViewController()->progressLabel()->text();
    }
    /// The line that says the store cannot be read, for SQLite's reason.
    std::string unreadable(const std::string& reason = "database disk image is malformed") const {
        return "Indexing error: The store at \u201c" + storeFile_.string() + "\u201d cannot be read: " +
               reason;
    }

    std::string pristine_;
    std::unique_ptr<PreferencesImpl> preferences_;
    notifications::Center center_;
    workspace::testing::RecordingServices workspace_;
    CoordinatorViewController* coordinator_ = nullptr;
    std::unique_ptr<MainWindowController> window_;
    search::GlobalSearchWindowController* quickSearch_ = nullptr;
    std::vector<promise::Resolver<Response>> resolvers_;
};

// The lists of projects, workspaces, playgrounds, packages and all items; quick search's results
// for "e", "Example", "Greting" and nothing; the tags window's rows.
TEST_F(DamagedStore, EveryWindowReadsWhatItCanAndTheStatisticsLineSaysWhy) {
    struct Case {
        const char* damaged; // the table or index whose root page holds random bytes
        std::vector<std::size_t> lists;
        std::vector<std::size_t> quickSearch;
        std::size_t tags;
        std::string line; // the statistics line after a successful run
    };
    const std::string counts =
        "Projects: 1 \u00b7 Workspaces: 1 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 0";
    const std::string kUnreadable = unreadable();
    const Case cases[] = {
        {nullptr, {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 1, counts},
        // The items themselves: the lists and quick search find none.
        {"XcodeEntity", {0, 0, 0, 0, 0}, {0, 0, 0, 0}, 1, kUnreadable},
        // The targets of the project and the package: their rows, details and the type filters.
        {"Target", {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 1, kUnreadable},
        {"Package", {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 1, kUnreadable},
        // The tags: the sidebar and the tags window have none, the rows' badges no tag.
        {"Tag", {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 0, kUnreadable},
        // The workspace's projects.
        {"Workspace_projects", {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 1, kUnreadable},
        // The index through which a tag's items are counted.
        {"XcodeEntity_tag", {1, 1, 1, 1, 4}, {4, 2, 1, 0}, 1, kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged ? c.damaged : "no damage");
        resolvers_.clear();
        damage(c.damaged);
        open();
        EXPECT_EQ(browseTheLists(), c.lists);
        browseTheSidebar();
        EXPECT_EQ(quickSearch(), c.quickSearch);
        EXPECT_EQ(tagsWindow(), c.tags);
        // Said once the run under way has ended, in place of its counts.
        EXPECT_EQ(statisticsLine().toStdString(), "Indexing...");
        endRun();
        EXPECT_EQ(statisticsLine().toStdString(), c.line);
        // Drawing again says nothing new, and the window goes on working: a new run starts, and
        // its end says again that the store is damaged.
        browseTheLists();
        settle();
        EXPECT_EQ(statisticsLine().toStdString(), c.line);
        window_->reloadButtonClicked();
        ASSERT_EQ(resolvers_.size(), 2u);
        endRun();
        EXPECT_EQ(statisticsLine().toStdString(), c.line);
        EXPECT_TRUE(window_->isVisible());
    }
}

// Whichever page is damaged, and however, the window shows and is browsed to the end.
TEST_F(DamagedStore, NoDamagedPageEndsTheWindow) {
    const std::size_t pages = persistence::testing::pageCount(storeFile_.native());
    for (std::size_t page = 2; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        resolvers_.clear();
        damage(nullptr);
        persistence::testing::damagePage(storeFile_.native(), page, static_cast<std::uint32_t>(page));
        open();
        browseTheLists();
        browseTheSidebar();
        quickSearch();
        tagsWindow();
        endRun();
        // A reading that failed is named; the page may be one no window reads.
        const std::string& failure = controller().storage().readFailure();
        EXPECT_EQ(statisticsLine().toStdString(),
                  failure.empty()
                      ? std::string("Projects: 1 \u00b7 Workspaces: 1 \u00b7 Playgrounds: 0 \u00b7 Swift "
                                    "Packages: 0")
                      : unreadable(failure));
    }
}

// A run that cannot read the store says so as the windows do, naming the store; a failed reading
// stays on the line while the windows' readings after a run fail again, and goes once a run has
// read and saved the mended store with no reading failing meanwhile.
TEST_F(DamagedStore, ARunSaysWhatTheWindowsSayAndTheLineClearsOnceARunReadsTheStoreWhole) {
    const std::string indexed =
        "Projects: 1 \u00b7 Workspaces: 1 \u00b7 Playgrounds: 1 \u00b7 Swift Packages: 1";
    // The items themselves: the run's import cannot read them either.
    damage("XcodeEntity");
    open(true);
    EXPECT_EQ(statisticsLine().toStdString(), unreadable());

    // The tags: the run reads and saves the items, then the sidebar reads the tags again and fails.
    damage("Tag");
    open(true);
    EXPECT_EQ(statisticsLine().toStdString(), unreadable());
    browseTheSidebar();
    settle();
    EXPECT_EQ(statisticsLine().toStdString(), unreadable());

    // Mended on disk (as a backup put back mends it) after the windows read the damage.
    damage("Tag");
    open();
    browseTheSidebar();
    endRun();
    EXPECT_EQ(statisticsLine().toStdString(), unreadable());
    storeFile_.write(pristine_);
    coordinator_->indexingRun = nullptr;
    window_->reloadButtonClicked();
    waitForRun();
    EXPECT_EQ(statisticsLine().toStdString(), indexed);
    EXPECT_EQ(controller().storage().readFailure(), "");
    browseTheSidebar();
    browseTheLists();
    settle();
    EXPECT_EQ(statisticsLine().toStdString(), indexed);
    EXPECT_EQ(tagsWindow(), 1u) << "the tag is read again";
}

} // namespace
} // namespace orvanta::main_window
