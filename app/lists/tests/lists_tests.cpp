// The item lists over a store indexed from a folder of real projects, workspaces, playgrounds and
// packages, driven through their widgets.
#include "app/lists/content_view_controller.h"
#include "app/lists/rows.h"
#include "app/lists/store_browser.h"
#include "app/sidebar/filters.h"
#include "app/testing/store_fixture.h"
#include "app/ui/images.h"
#include "app/ui/testing/shown_text.h"
#include "app/ui/views.h"
#include "index/appstore/projects_store_info.h"
#include "index/presentation/cover.h"
#include "index/preferences.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/menu.h"
#include "platform/workspace/testing/recording_services.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace orvanta::lists {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::waitUntil;

// fs::copy with recursive makes the destination folder itself but not the folders above it, so
// those are made first.
void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
}

// Indexes a per-test folder of copied examples, plus two corpus bundles when the corpus exists,
// into the fixture's store, then fills the shared App Store cache. The content area is built only
// when a test first asks for it through content().
class ItemLists : public orvanta::testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        preferences_ = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
        preferences_->registerDefaults();
        // Every test starts from the registered preferences, whatever the one before it changed.
        for (const auto key : {keys::ignorePods, keys::ignoreCarthage, keys::ignoreDerivedData,
                               keys::showGitBranchNameInList, keys::showSupportedPlatforms})
            preferences_->userDefaults().removeObject(std::string(key));

        // tree_ is the fixture's own folder; the indexed items are copied under it, so their paths
        // in the checks below start there.
        const fs::path dev = tree_.string();
        const fs::path examples = ORVANTA_SOURCE_DIR "/examples";
        // One example of each kind: a project and a workspace side by side in App, a playground
        // under Play and a package folder named Greeting. The checks name them by the titles App,
        // Example, Sketch and Greeting.
        copyTree(examples / "Example.xcodeproj", dev / "App/App.xcodeproj");
        copyTree(examples / "Example.xcworkspace", dev / "App/Example.xcworkspace");
        copyTree(examples / "Sketch.playground", dev / "Play/Sketch.playground");
        copyTree(examples / "Greeting", dev / "Greeting");
        // Ignored by the Pods rule, and one that only looks like it.
        copyTree(examples / "Example.xcodeproj", dev / "App/Pods/Pods.xcodeproj");
        copyTree(examples / "Example.xcodeproj", dev / "PodSync/PodSync.xcodeproj");
        // The Carthage copy lies two folders below Carthage, in Checkouts/Kit, and is still
        // expected to be hidden, so the rule covers a whole subtree.
        copyTree(examples / "Example.xcodeproj", dev / "Lib/Carthage/Checkouts/Kit/Kit.xcodeproj");
        // Without the corpus the lists hold the examples alone, and the checks that need its two
        // projects skip; a corpus that is there but lacks them is a broken setup, not a reason to skip.
        const fs::path corpus = ORVANTA_CORPUS_DIR;
        // Read by the tests that need the corpus's two projects, which skip when it is false.
        withCorpus_ = fs::exists(corpus);
        if (withCorpus_) {
            const fs::path bundles = corpus / "bundles";
            for (const char* name : {"Alamofire__Alamofire", "ChenYilong__CYLTabBarController"})
                ASSERT_TRUE(fs::exists(bundles / name)) << "the corpus at " << corpus << " lacks bundles/" << name;
            copyTree(bundles / "Alamofire__Alamofire", dev / "Alamofire");
            // A hand-made .git folder holding only a HEAD file is all the branch lookup needs
            // here; a later test expects "master" from it and then rewrites it to "develop".
            fs::create_directories(dev / "Alamofire/.git");
            files::Path((dev / "Alamofire/.git/HEAD").string()).write("ref: refs/heads/master\n");
            // An iOS application, the one item the iOS filter of the sidebar admits.
            copyTree(bundles / "ChenYilong__CYLTabBarController", dev / "Tabs");
        }
        // A second checkout, detached at a commit.
        fs::create_directories(dev / "Play/.git");
        // The surrounding spaces and line feed are expected to be dropped: Sketch, which lies
        // under Play, is checked to show "0123abcd4567" as its branch.
        files::Path((dev / "Play/.git/HEAD").string()).write("  0123abcd4567\n");

        // The main queue is run until the update's ensure block has set the flag, and then until
        // nothing is left on it, so work the update posted afterwards has landed before the
        // checks.
        bool done = false;
        controller().update().ensure([&] { done = true; });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done; }));
        dispatch::runMainQueueUntilIdle();
        if (withCorpus_) {
            ASSERT_NE(entityTitled("Alamofire"), nullptr) << "the corpus's Alamofire was not indexed";
            ASSERT_NE(entityTitled("CYLTabBarController"), nullptr) << "the corpus's iOS application was not indexed";
        }

        // The App Store cache: one entry for the iOS application, three for Alamofire's products,
        // none for the example project.
        std::vector<kithbay::LookupResult::StoreApplication> entries;
        if (const XcodeEntity* tabs = entityTitled("CYLTabBarController")) {
            // The iOS application's entry is keyed by the first of its product identifiers, so its
            // row offers exactly one page.
            const std::vector<std::string> ids = CoverRepresentable(*tabs).productsIdentifiers();
            if (!ids.empty())
                entries.push_back(storeEntry(ids.front(), "TabBar"));
        }
        if (entityTitled("Alamofire"))
            for (const char* id : {"org.alamofire.Alamofire", "org.alamofire.Alamofire.watchOS",
                                   "org.alamofire.Alamofire-tvOSTests"})
                entries.push_back(storeEntry(id, id + std::string_view("org.alamofire.").size()));
        // update replaces the shared cache's entries as a whole; TearDown empties it again so the
        // next test starts without these.
        ProjectsStoreInfo::shared().update(entries);
    }

    void TearDown() override {
        // The content area is destroyed here, before StoreFixture::TearDown tears down the store
        // it shows, rather than later with the fixture object.
        content_.reset();
        ProjectsStoreInfo::shared().update({});
        // The cache file is written in this test's folder: let the write end before it goes.
        ProjectsStoreInfo::shared().workingQueue().sync([] {});
        StoreFixture::TearDown();
    }

    static kithbay::LookupResult::StoreApplication storeEntry(const std::string& id, const std::string& title) {
        kithbay::LookupResult::StoreApplication entry;
        entry.bundleId = id;
        entry.storeURL = "https://apps.example.com/app/" + title;
        entry.title = title;
        return entry;
    }

    // Built on first use so that a test may change the store before the lists load. Each list
    // fetches once here so its arranged objects exist before any check reads them, and every
    // selection the area reports is kept in reported_ as titles.
    ContentViewController& content() {
        if (!content_) {
            content_ = std::make_unique<ContentViewController>(controller(), *preferences_, nullptr, &services_);
            content_->resize(600, 400);
            content_->onEntitySelected = [this](const std::vector<XcodeEntity*>& entities) {
                reported_.push_back(titles(entities));
            };
            for (XcodeEntityViewController* list : content_->contentControllers())
                list->arrayController().fetch();
        }
        return *content_;
    }

    static std::vector<std::string> titles(const std::vector<XcodeEntity*>& entities) {
        std::vector<std::string> result;
        for (XcodeEntity* entity : entities)
            result.push_back(entity->title().value_or("?"));
        return result;
    }

    // Sorted so that the checks compare sets of titles and do not depend on the lists' sort order;
    // an item without a title counts as "?".
    static std::vector<std::string> shown(XcodeEntityViewController& list) {
        std::vector<std::string> result;
        for (persistence::ManagedObject* object : list.arrayController().arrangedObjects())
            result.push_back(static_cast<XcodeEntity*>(object)->title().value_or("?"));
        std::sort(result.begin(), result.end());
        return result;
    }

    // Searches the arranged order, which is what row numbers in the views and menus refer to; -1
    // means the item is not shown, which several tests wait for.
    int rowTitled(XcodeEntityViewController& list, const std::string& title) {
        const auto& objects = list.arrayController().arrangedObjects();
        for (std::size_t row = 0; row < objects.size(); ++row)
            if (static_cast<XcodeEntity*>(objects[row])->title() == title)
                return static_cast<int>(row);
        return -1;
    }

    // Asks the store rather than the lists, so it also finds items the lists hide, such as an
    // ignored one; it returns the first match or nullptr.
    XcodeEntity* entityTitled(const std::string& title) {
        for (XcodeEntity* entity : view().fetch(XcodeEntity::fetchRequest()))
            if (entity->title() == title)
                return entity;
        return nullptr;
    }

    bool withCorpus_ = false;
    std::unique_ptr<PreferencesImpl> preferences_;
    workspace::testing::RecordingServices services_;
    std::unique_ptr<ContentViewController> content_;
    std::vector<std::vector<std::string>> reported_;
};

// Values 0 to 4 map to list types, 0 the projects list and 4 All Items; anything outside that
// range gives no type.
TEST(GlobalContentTypeValues, OnlyTheFiveValuesMakeAType) {
    EXPECT_EQ(globalContentType(0), GlobalContentType::projects);
    EXPECT_EQ(globalContentType(4), GlobalContentType::all);
    EXPECT_EQ(globalContentType(5), std::nullopt);
    EXPECT_EQ(globalContentType(-1), std::nullopt);
}

// Each list holds its kind; the ignore rules take whole folders, so "PodSync" stays, and turning
// a rule off shows its items again once the preferences change is posted.
TEST_F(ItemLists, EachListShowsItsKindAndTheIgnoreRulesHideWholeFolders) {
    ContentViewController& area = content();
    // The expected titles are kept in sorted order to match shown(): {"App", "PodSync"} gains
    // "Alamofire" at the front, and the iOS application's title goes just before the last element,
    // "PodSync".
    std::vector<std::string> projects = {"App", "PodSync"};
    if (entityTitled("Alamofire"))
        projects.insert(projects.begin(), "Alamofire");
    if (entityTitled("CYLTabBarController"))
        projects.insert(projects.end() - 1, "CYLTabBarController");
    EXPECT_EQ(shown(area.contentController(GlobalContentType::projects)), projects);
    // The example project brings its own inner workspace along.
    const std::vector<std::string> workspaces = shown(area.contentController(GlobalContentType::workspaces));
    EXPECT_NE(std::find(workspaces.begin(), workspaces.end(), "Example"), workspaces.end());
    EXPECT_EQ(shown(area.contentController(GlobalContentType::playgrounds)), std::vector<std::string>{"Sketch"});
    EXPECT_EQ(shown(area.contentController(GlobalContentType::swiftPackages)),
              std::vector<std::string>{"Greeting"});
    // All Items holds every project and workspace plus the one playground and the one package,
    // hence the 2.
    EXPECT_EQ(area.contentController(GlobalContentType::all).entitiesCount(),
              static_cast<int>(projects.size() + workspaces.size()) + 2);

    // Setting the default alone changes nothing shown; the lists filter again when the
    // preferences-changed notification is posted, and the row may come later, hence the wait.
    preferences_->userDefaults().set(std::string(keys::ignorePods), false);
    notifications::Center::defaultCenter().post(std::string(kLocalPreferencesChanged));
    XcodeEntityViewController& list = area.contentController(GlobalContentType::projects);
    ASSERT_TRUE(waitUntil([&] { return rowTitled(list, "Pods") >= 0; }));
    EXPECT_EQ(rowTitled(list, "Kit"), -1) << "the Carthage rule still applies";
}

// The search text is used whole against title, path and comment, case-insensitively; from four
// characters on, a title within edit distance 3 matches too.
TEST_F(ItemLists, SearchMatchesTitlePathAndCloseTitles) {
    // Gives Greeting a comment so that the "HELLO" case can only match through the comment field.
    perform([](persistence::ManagedObjectContext& context) {
        for (XcodeEntity* entity : context.fetch(XcodeEntity::fetchRequest()))
            if (entity->title() == "Greeting")
                entity->setComment(std::string("says hello"));
        context.save();
    });
    XcodeEntityViewController& all = content().contentController(GlobalContentType::all);
    struct Case {
        const char* text;
        std::vector<std::string> titles;
    };
    // "Sktch" is one letter short of "Sketch" and long enough for the close-title rule; "SKT" is
    // neither contained in a title nor long enough for it; "says hi" is not a part of "says
    // hello", so the text is not split into words.
    const Case cases[] = {
        {"sketch", {"Sketch"}},
        {"SKT", {}},             // three characters: contains only
        {"Sktch", {"Sketch"}},   // close title
        {"HELLO", {"Greeting"}}, // comment
        {"/play/", {"Sketch"}},  // path
        {"podsyn", {"PodSync"}},
        {"says hi", {}},         // not found as a whole
        {"zzzzzzzzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        content().setSearchText(std::string(c.text));
        EXPECT_EQ(shown(all), c.titles);
    }
}

TEST_F(ItemLists, ThePlaceholderNamesTheListTheCategoryAndTheTerm) {
    ContentViewController& area = content();
    // The filter admits favourites only and none are set here, so every list is empty and its
    // placeholder names the category as well as the search term.
    area.setFilter(std::make_shared<sidebar::Filter>("Favorites", std::nullopt, std::nullopt,
                                                     persistence::key("isInFavorites") == true));
    area.setSearchText(std::string("nothing like it"));
    for (XcodeEntityViewController* list : area.contentControllers()) {
        EXPECT_EQ(list->entitiesCount(), 0);
        EXPECT_EQ(list->subtitlePlaceholderText(), "No results for " + list->currentEntityType() +
                                                       " in category \"Favorites\" with search term "
                                                       "\"nothing like it\"");
        EXPECT_EQ(list->placeholderLabelText(), "Nothing Found");
        EXPECT_TRUE(list->isSubtitlePlaceholderVisible());
        EXPECT_FALSE(list->isProgressViewAnimating());
    }
}

// The favourites item reads after the clicked row; a selection of several rows that the click is
// part of disables every item.
TEST_F(ItemLists, TheRowMenuFollowsTheClickedRowAndSetsFavorites) {
    content().setContent(GlobalContentType::all);
    XcodeEntityViewController& all = content().contentController(GlobalContentType::all);
    const int app = rowTitled(all, "App");
    // menuWillOpen builds the menu for the clicked row; the favourites item is found by its tag,
    // not by its position.
    QMenu* menu = all.menuWillOpen(app);
    QAction* favorites = widgets::actionWithTag(menu, XcodeEntityViewController::favoritesItemTag);
    ASSERT_NE(favorites, nullptr);
    EXPECT_EQ(favorites->text(), "Add To Favorites");
    std::vector<QString> titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            titles.push_back(action->text());
            EXPECT_TRUE(action->isEnabled());
        }
    EXPECT_EQ(titles, (std::vector<QString>{"Open in Xcode", "Show in Finder", "Add To Favorites",
                                            "Add to Ignore List"}));

    // The list re-arranges while the menu is open: the action still reaches "App".
    content().setSearchText(std::string("Greeting"));
    ASSERT_EQ(rowTitled(all, "App"), -1);
    favorites->trigger();
    content().setSearchText(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return entityTitled("App")->isInFavorites(); }));
    // Index 3 counts the separators too; there the item is expected to have turned into removal
    // now that App is a favourite.
    EXPECT_EQ(all.menuWillOpen(rowTitled(all, "App"))->actions().at(3)->text(), "Remove From Favorites");

    // Rows 0 to 2 are selected: a click on row 1, inside the selection, gets a menu with every
    // item disabled, while row 4, outside it, gets one with every item enabled.
    all.arrayController().setSelectionIndexes({0, 1, 2});
    for (QAction* action : all.menuWillOpen(1)->actions())
        EXPECT_TRUE(!action->isEnabled() || action->isSeparator());
    for (QAction* action : all.menuWillOpen(4)->actions())
        EXPECT_TRUE(action->isEnabled() || action->isSeparator());
}

TEST_F(ItemLists, OpeningRevealingAndIgnoringActOnTheRow) {
    XcodeEntityViewController& projects = content().contentController(GlobalContentType::projects);
    const int app = rowTitled(projects, "App");
    const std::string path = *entityTitled("App")->path();
    // The recording services log each request as text; revealing is logged as selecting the item's
    // file inside its parent folder.
    projects.showInFinder(app);
    ASSERT_FALSE(services_.requests.empty());
    EXPECT_EQ(services_.requests.back(), "selectFile " + path + " in " + files::Path(path).parent().string());
    services_.requests.clear();
    projects.openInXcode(app);
    EXPECT_FALSE(services_.requests.empty());
    services_.requests.clear();
    // Row numbers outside the list, below zero or past its end, are expected to do nothing at all.
    for (const int row : {-1, 99})
        projects.openInXcode(row);
    EXPECT_TRUE(services_.requests.empty());

    // Ignoring is saved to the store and the row leaves the list afterwards; the entity itself
    // stays, flagged as ignored.
    projects.addToIgnoreList(app);
    ASSERT_TRUE(waitUntil([&] { return rowTitled(projects, "App") == -1; }));
    EXPECT_TRUE(entityTitled("App")->isIgnored());
}

// An item whose path is empty or missing is refused by every way the list offers to open or reveal
// it (an empty path would open the current folder), while the same ways reach an item with a path.
TEST_F(ItemLists, AnItemWithoutPathIsNeverOpenedOrRevealed) {
    // Two projects without a usable path: one with an empty string, one whose path is never set.
    perform([](persistence::ManagedObjectContext& context) {
        Project* empty = context.insert<Project>();
        empty->setTitle(std::string("Empty path"));
        empty->setPath(std::string());
        Project* none = context.insert<Project>();
        none->setTitle(std::string("No path"));
        context.save();
    });
    ContentViewController& area = content();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    std::vector<std::string> launched;
    area.onEntityLaunch = [&](XcodeEntity& entity) { launched.push_back(*entity.title()); };
    XcodeEntityViewController& projects = area.contentController(GlobalContentType::projects);
    ui::KeyHandlingTableView& table = *projects.tableView();

    // Selects the row and scrolls it into view, then gives its centre in viewport coordinates for
    // the mouse.
    auto select = [&](int row) {
        projects.arrayController().setSelectionIndexes({row});
        table.scrollTo(projects.arrayController().index(row));
        return table.visualRect(projects.arrayController().index(row)).center();
    };
    auto menuItem = [&](int row, int tag) {
        QAction* action = widgets::actionWithTag(projects.menuWillOpen(row), tag);
        ASSERT_NE(action, nullptr);
        action->trigger();
    };
    struct Way {
        const char* name;
        std::function<void(int row)> use;
    };
    const Way ways[] = {
        {"double click",
         [&](int row) {
             const QPoint at = select(row);
             // A single click comes first so that the double click lands on an already selected
             // row, as with a real mouse.
             QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
         }},
        {"Return",
         [&](int row) {
             select(row);
             table.setFocus();
             QTest::keyClick(&table, Qt::Key_Return);
         }},
        {"menu: Open in Xcode", [&](int row) { menuItem(row, XcodeEntityViewController::openTag); }},
        {"menu: Show in Finder", [&](int row) { menuItem(row, XcodeEntityViewController::showTag); }},
    };
    for (const Way& way : ways) {
        for (const char* title : {"Empty path", "No path"}) {
            SCOPED_TRACE(std::string(way.name) + " on " + title);
            // The two projects reach the list only after their save is seen, so each pass waits
            // until the row exists.
            ASSERT_TRUE(waitUntil([&] { return rowTitled(projects, title) >= 0; }));
            services_.requests.clear();
            launched.clear();
            way.use(rowTitled(projects, title));
            EXPECT_TRUE(services_.requests.empty());
            EXPECT_TRUE(launched.empty());
        }
        SCOPED_TRACE(std::string(way.name) + " on App");
        services_.requests.clear();
        launched.clear();
        way.use(rowTitled(projects, "App"));
        // Some ways act through the services and others through onEntityLaunch, so either one
        // counts as reaching App.
        EXPECT_TRUE(!services_.requests.empty() || launched == std::vector<std::string>{"App"});
    }
}

TEST_F(ItemLists, KeysOpenLaunchAndMoveLeft) {
    ContentViewController& area = content();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    int lefts = 0;
    std::vector<std::string> launched;
    area.onSwitchToLeft = [&] { ++lefts; };
    area.onEntityLaunch = [&](XcodeEntity& entity) { launched.push_back(*entity.title()); };
    XcodeEntityViewController& projects = area.contentController(GlobalContentType::projects);

    // Focusing the area hands focus to the shown table and selects its first row, which Return
    // then opens.
    area.acceptFirstResponder();
    ASSERT_TRUE(projects.tableView()->hasFocus());
    ASSERT_EQ(projects.arrayController().selectionIndexes(), std::vector<int>{0});
    const std::string first = *static_cast<XcodeEntity*>(projects.arrayController().objectAt(0))->title();

    QTest::keyClick(projects.tableView(), Qt::Key_Return);
    EXPECT_FALSE(services_.requests.empty());
    // The left arrow asks the area, through onSwitchToLeft, to move focus to its left.
    QTest::keyClick(projects.tableView(), Qt::Key_Left);
    EXPECT_EQ(lefts, 1);
    const QRect cell = projects.tableView()->visualRect(projects.arrayController().index(0));
    QTest::mouseClick(projects.tableView()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(projects.tableView()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(launched, std::vector<std::string>{first});

    // An empty list takes no focus.
    area.setSearchText(std::string("nothing like it"));
    area.setContent(GlobalContentType::workspaces);
    projects.tableView()->setFocus();
    area.acceptFirstResponder();
    EXPECT_FALSE(area.contentController(GlobalContentType::workspaces).tableView()->hasFocus());
}

// A hidden list keeps its selection quietly and reports it again when shown.
TEST_F(ItemLists, SelectionIsKeptAcrossListSwitchesAndOnlyTheShownListReports) {
    ContentViewController& area = content();
    XcodeEntityViewController& projects = area.contentController(GlobalContentType::projects);
    XcodeEntityViewController& workspaces = area.contentController(GlobalContentType::workspaces);
    const int app = rowTitled(projects, "App");
    projects.arrayController().setSelectionIndexes({app});
    ASSERT_FALSE(reported_.empty());
    EXPECT_EQ(reported_.back(), std::vector<std::string>{"App"});

    // Switching reports the new list's selection, which is empty, so the listener holds no
    // selection of a hidden list.
    area.setContent(GlobalContentType::workspaces);
    EXPECT_EQ(reported_.back(), std::vector<std::string>{});
    reported_.clear();
    projects.arrayController().setSelectionIndexes({});
    // Clearing and setting again makes sure the hidden list's selection really changes, and it
    // must still report nothing.
    projects.arrayController().setSelectionIndexes({app});
    EXPECT_TRUE(reported_.empty()) << "a hidden list speaks for nobody";
    workspaces.arrayController().setSelectionIndexes({rowTitled(workspaces, "Example")});
    EXPECT_EQ(reported_.back(), std::vector<std::string>{"Example"});
    area.setContent(GlobalContentType::projects);
    EXPECT_EQ(reported_.back(), std::vector<std::string>{"App"});

    // A search typed while one list shows has narrowed the hidden ones too.
    area.setSearchText(std::string("sketch"));
    area.setContent(GlobalContentType::playgrounds);
    EXPECT_EQ(shown(area.contentController(GlobalContentType::playgrounds)), std::vector<std::string>{"Sketch"});
}

TEST_F(ItemLists, AllItemsPicksEachRowsCellByKind) {
    XcodeEntityViewController& all = content().contentController(GlobalContentType::all);
    struct Case {
        const char* title;
        const char* cell;
    };
    // In All Items each row picks the cell of its item's kind; a row outside the list gives an
    // empty identifier, which the delegate draws as nothing.
    for (const Case& c : {Case{"App", "ProjectTableCellView"}, Case{"Example", "WorkspaceTableCellView"},
                          Case{"Sketch", "PlaygroundTableCellView"}, Case{"Greeting", "SwiftPackageTableCellView"}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(all.cellIdentifier(rowTitled(all, c.title)), c.cell);
    }
    EXPECT_EQ(all.cellIdentifier(-1), "");
    XcodeEntityViewController& projects = content().contentController(GlobalContentType::projects);
    EXPECT_EQ(projects.cellIdentifier(0), "ProjectTableCellView");
}

// Rows show what the disk says (the branch) once it was read off the GUI thread, and read it again
// after the file changed; tag, star and preferences are read at each refresh.
TEST_F(ItemLists, RowsShowBranchTagAndStarOfTheirItem) {
    perform([](persistence::ManagedObjectContext& context) {
        Tag* tag = context.insert<Tag>();
        tag->setName(std::string("Client"));
        tag->setColor(std::string("FF0000"));
        for (XcodeEntity* entity : context.fetch(XcodeEntity::fetchRequest())) {
            if (entity->title() == "Sketch")
                entity->setTag(tag);
            if (entity->title() == "Greeting")
                entity->setIsInFavorites(true);
        }
        context.save();
    });
    // A cache of the test's own starts empty, so the first lookup of Sketch only starts its read
    // and the row shows no branch yet.
    RowDiskCache cache;
    auto row = [&](const char* title, const char* cell) {
        return rowContent(*entityTitled(title), cell, *preferences_, cache);
    };
    EXPECT_FALSE(row("Sketch", "ProjectTableCellView").has_value()) << "a row of another kind shows nothing";

    std::optional<RowContent> sketch = row("Sketch", "PlaygroundTableCellView");
    ASSERT_TRUE(sketch);
    EXPECT_FALSE(sketch->showsBranch) << "not read yet";
    EXPECT_TRUE(sketch->showsTag);
    EXPECT_EQ(sketch->tagTitle, "Client");
    EXPECT_EQ(ui::qColor(sketch->tagColor), QColor(255, 0, 0));
    EXPECT_FALSE(sketch->isFavorite);
    EXPECT_TRUE(sketch->location.empty()) << "only project rows have a location";
    // The row is asked again until the worker's read has landed; each later lookup is answered
    // from what was read.
    ASSERT_TRUE(waitUntil([&] { return row("Sketch", "PlaygroundTableCellView")->showsBranch; }));
    EXPECT_EQ(row("Sketch", "PlaygroundTableCellView")->branchName, "0123abcd4567");

    std::optional<RowContent> greeting = row("Greeting", "SwiftPackageTableCellView");
    EXPECT_TRUE(greeting->isFavorite);
    EXPECT_FALSE(greeting->showsTag);
    EXPECT_EQ(greeting->icon, ImageReference::named("spmIcon"));
    EXPECT_FALSE(row("App", "ProjectTableCellView")->location.empty());

    if (entityTitled("Alamofire")) {
        ASSERT_TRUE(waitUntil([&] { return row("Alamofire", "ProjectTableCellView")->showsBranch; }));
        EXPECT_EQ(row("Alamofire", "ProjectTableCellView")->branchName, "master");
        // Writing HEAD makes the cache drop its answer and read again, so the row changes to the
        // new branch without any call from the test.
        files::Path((tree_ / "Alamofire/.git/HEAD").string()).write("ref: refs/heads/develop\n");
        EXPECT_TRUE(waitUntil([&] { return row("Alamofire", "ProjectTableCellView")->branchName == "develop"; }));
    }

    // The preference is read at each rowContent call: with it off the branch is hidden although
    // the cache still holds it.
    preferences_->userDefaults().set(std::string(keys::showGitBranchNameInList), false);
    EXPECT_FALSE(row("Sketch", "PlaygroundTableCellView")->showsBranch);
    // Reads may still be under way on the worker when the cache goes out of scope, so the test
    // waits for them first.
    cache.waitForReads();
}

// The items of one git checkout share its HEAD file. When it changes, whether written in place or
// replaced as git replaces it, every row of the checkout shows the new branch, in every list.
TEST_F(ItemLists, EveryRowOfACheckoutFollowsItsHeadFile) {
    // A checkout made by hand whose items are inserted into the store directly, one of each kind
    // plus a second project, all sharing one HEAD file.
    const fs::path checkout = fs::path(tree_.string()) / "Checkout";
    fs::create_directories(checkout / ".git");
    const files::Path head((checkout / ".git/HEAD").string());
    head.write("ref: refs/heads/main\n");
    perform([&](persistence::ManagedObjectContext& context) {
        const std::pair<const char*, const char*> items[] = {
            {"Project", "One.xcodeproj"},           {"Project", "Two/Two.xcodeproj"},
            {"Workspace", "Suite.xcworkspace"},     {"Playground", "Play.playground"},
            {"SwiftPackage", "Package.swift"},
        };
        for (const auto& [kind, path] : items) {
            auto* entity = static_cast<XcodeEntity*>(context.insert(kind));
            entity->setTitle(std::string(kind) + " " + path);
            entity->setPath((checkout / path).string());
        }
        context.save();
    });
    ContentViewController& area = content();
    RowDiskCache cache;
    // "<list>: <item>: <branch>" for every row of the checkout in every list.
    auto rows = [&] {
        std::vector<std::string> result;
        for (XcodeEntityViewController* list : area.contentControllers())
            for (int row = 0; row < list->entitiesCount(); ++row) {
                auto* entity = static_cast<XcodeEntity*>(list->arrayController().objectAt(row));
                // rfind from position 0 only tests for the prefix, keeping the rows of items
                // inside the checkout.
                if (entity->path().value_or("").rfind(checkout.string(), 0) != 0)
                    continue;
                const std::optional<RowContent> content =
                    rowContent(*entity, list->cellIdentifier(row), *preferences_, cache);
                result.push_back(list->currentEntityType() + ": " + entity->title().value_or("?") + ": " +
                                 (content && content->showsBranch ? content->branchName : "-"));
            }
        std::sort(result.begin(), result.end());
        return result;
    };
    auto allOn = [&](const std::string& branch) {
        std::vector<std::string> expected;
        // Keeps each row's list and item and swaps what follows the last ": ": "<list>: Project
        // One.xcodeproj: -" becomes "<list>: Project One.xcodeproj: main".
        for (std::string row : rows())
            expected.push_back(row.substr(0, row.rfind(": ") + 2) + branch);
        return expected;
    };
    // Five items, each in its own list and again in All Items, give ten rows.
    ASSERT_EQ(allOn("main").size(), 10u) << "each item in its own list and in All Items";
    ASSERT_TRUE(waitUntil([&] { return rows() == allOn("main"); }));

    struct Change {
        const char* how;
        std::function<void(const std::string& text)> write;
        const char* branch;
    };
    const Change changes[] = {
        {"written in place", [&](const std::string& text) { head.write(text); }, "feature"},
        {"replaced",
         [&](const std::string& text) {
             // Writing a lock file and renaming it over HEAD puts a new file in the old one's
             // place; the cache must keep following the path, which the third change checks by
             // writing in place again.
             files::Path((checkout / ".git/HEAD.lock").string()).write(text);
             fs::rename(checkout / ".git/HEAD.lock", checkout / ".git/HEAD");
         },
         "release"},
        {"written in place after that", [&](const std::string& text) { head.write(text); }, "main"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.how);
        change.write("ref: refs/heads/" + std::string(change.branch) + "\n");
        EXPECT_TRUE(waitUntil([&] { return rows() == allOn(change.branch); }))
            << ::testing::PrintToString(rows());
    }
    cache.waitForReads();
}

TEST_F(ItemLists, RowsAreDrawnByTheirDelegate) {
    ContentViewController& area = content();
    area.setContent(GlobalContentType::all);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    XcodeEntityViewController& all = area.contentController(GlobalContentType::all);
    // The table takes its row height from the delegate's fixed height.
    EXPECT_EQ(all.tableView()->rowHeight(0), EntityRowDelegate::rowHeight);
    const QImage shot = all.tableView()->viewport()->grab().toImage();
    // The first row's title is drawn in the text colour somewhere right of the icon.
    const QColor text = all.tableView()->palette().color(QPalette::Text);
    bool drawn = false;
    // Scans a band right of the icon, in the upper half of the first row, for any pixel of exactly
    // the text colour.
    for (int x = 50; x < 200 && !drawn; ++x)
        for (int y = 4; y < EntityRowDelegate::rowHeight / 2 && !drawn; ++y)
            drawn = shot.pixelColor(x, y) == text;
    EXPECT_TRUE(drawn);
}

// Every row of the sidebar, on every list, admits in memory exactly what a fetch of the store with
// the list's whole predicate returns: the platform rows read the items' platform lists, the tag
// rows their tag. Favourites and tags are set first so that those rows admit something too.
TEST_F(ItemLists, EverySidebarFilterAdmitsWhatTheStoreFetchReturnsOnEveryList) {
    perform([](persistence::ManagedObjectContext& context) {
        Tag* client = context.insert<Tag>();
        client->setName(std::string("Client"));
        client->setColor(std::string("FF0000"));
        client->setInsertionDate(persistence::Date(std::chrono::seconds(1000)));
        Tag* unused = context.insert<Tag>();
        unused->setName(std::string("Unused"));
        unused->setInsertionDate(persistence::Date(std::chrono::seconds(2000)));
        for (XcodeEntity* entity : context.fetch(XcodeEntity::fetchRequest())) {
            const std::string title = entity->title().value_or("");
            if (title == "App" || title == "Sketch" || title == "CYLTabBarController")
                entity->setIsInFavorites(true);
            if (title == "Greeting" || title == "Example" || title == "Alamofire")
                entity->setTag(client);
        }
        context.save();
    });
    ContentViewController& area = content();
    std::vector<std::shared_ptr<const sidebar::Filter>> filters;
    // Held in a std::function so that the lambda can call itself on each element's children,
    // flattening the sidebar's tree into one list of filters.
    const std::function<void(const std::vector<sidebar::FilterElement>&)> collect =
        [&](const std::vector<sidebar::FilterElement>& elements) {
            for (const sidebar::FilterElement& element : elements) {
                if (element.filter())
                    filters.push_back(element.filter());
                collect(element.children());
            }
        };
    // The tag rows come from the store's tags; Unused, inserted later, is expected to come last.
    collect(sidebar::FiltersBuilder([this] { return controller().fetchTags(); }).allFilters());
    ASSERT_EQ(filters.back()->title(), "Unused");

    std::map<std::string, std::vector<std::string>> allItems;
    for (XcodeEntityViewController* list : area.contentControllers()) {
        list->arrayController().fetch();
        for (const auto& filter : filters) {
            SCOPED_TRACE(list->currentEntityType() + " / " + filter->title());
            // For each list and filter, the list's in-memory filtering is compared with a store
            // fetch over the list's entity and its whole predicate, so both ways of reading a
            // filter must agree.
            list->setFilter(filter);
            persistence::FetchRequest request;
            request.entityName = list->arrayController().entityName();
            request.predicate = list->filterPredicate();
            std::vector<std::string> stored;
            for (persistence::ManagedObject* object : view().fetch(request))
                stored.push_back(static_cast<XcodeEntity*>(object)->title().value_or("?"));
            std::sort(stored.begin(), stored.end());
            EXPECT_EQ(shown(*list), stored);
            EXPECT_EQ(list->arrayController().filterError(), std::nullopt);
            if (list == &area.contentController(GlobalContentType::all))
                allItems[filter->title()] = shown(*list);
        }
    }

    // What the rows admit, over this fixture: a platform row wants an application of the platform.
    using Titles = std::vector<std::string>;
    EXPECT_EQ(allItems["Client"], (entityTitled("Alamofire") ? Titles{"Alamofire", "Example", "Greeting"}
                                                             : Titles{"Example", "Greeting"}));
    EXPECT_EQ(allItems["Unused"], Titles{});
    EXPECT_EQ(allItems["Command Line Tools"], (Titles{"App", "PodSync"})) << "the workspace names no project here";
    // The checks above hold with or without the corpus; the rest name the corpus's items, so
    // without it the test stops here.
    if (!withCorpus_)
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    EXPECT_EQ(allItems["Favorites"], (Titles{"App", "CYLTabBarController", "Sketch"}));
    EXPECT_EQ(allItems["iOS"], Titles{"CYLTabBarController"}) << "Alamofire supports iOS but has no application";
    EXPECT_EQ(allItems["Applications"], Titles{"CYLTabBarController"});
    EXPECT_EQ(allItems["macOS"], Titles{});
    EXPECT_EQ(allItems["Frameworks"], Titles{"Alamofire"});
}

// The App Store button of a row offers the entries the cache holds for the item's products: none
// for the example project, one page at once for the iOS application, a menu of three for Alamofire.
TEST_F(ItemLists, TheAppStoreButtonOpensNoneOneOrAMenuOfThePages) {
    if (!withCorpus_)
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    ContentViewController& area = content();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    XcodeEntityViewController& projects = area.contentController(GlobalContentType::projects);
    workspace::testing::RecordingServices pages;
    StoreBrowser browser(&pages);
    RowDiskCache cache;
    // With no parent view the delegate places no buttons; the click goes to editorEvent directly,
    // which returns whether the row had entries to open.
    EntityRowDelegate delegate([&](int row) { return projects.cellIdentifier(row); }, *preferences_, nullptr, &cache,
                               &browser);
    auto click = [&](const char* title) {
        const QModelIndex index = projects.arrayController().index(rowTitled(projects, title));
        QStyleOptionViewItem option;
        option.rect = projects.tableView()->visualRect(index);
        option.widget = projects.tableView();
        // Only a release at the centre of the drawn button is sent; no press precedes it.
        const QPoint at = EntityRowDelegate::appStoreButtonRect(option.rect).center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, projects.tableView()->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return delegate.editorEvent(&release, &projects.arrayController(), option, index);
    };

    struct Case {
        const char* title;
        std::size_t entries;
        bool handled;
        std::vector<std::string> opened;
        std::vector<QString> menu;
    };
    const Case cases[] = {
        {"App", 0, false, {}, {}},
        {"CYLTabBarController", 1, true, {"openURL https://apps.example.com/app/TabBar"}, {}},
        {"Alamofire", 3, true, {}, {"View Alamofire", "View Alamofire-tvOSTests", "View Alamofire.watchOS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::optional<RowContent> row =
            rowContent(*entityTitled(c.title), "ProjectTableCellView", *preferences_, cache);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->appStoreInfos.size(), c.entries);
        pages.requests.clear();
        EXPECT_EQ(click(c.title), c.handled);
        EXPECT_EQ(pages.requests, c.opened);
        std::vector<QString> menu;
        if (!c.menu.empty()) {
            ASSERT_NE(browser.menu(), nullptr);
            for (QAction* action : browser.menu()->actions())
                menu.push_back(action->text());
            browser.menu()->close();
        }
        std::sort(menu.begin(), menu.end()); // the products' order is the store's
        EXPECT_EQ(menu, c.menu);
    }
    cache.waitForReads();
}

// A drawn row shows what its content says: the tag's coloured dot, the branch badge and the App
// Store button only on the rows that have them, and the title in the text colour.
TEST_F(ItemLists, ADrawnRowShowsItsBadgesAndStoreButtonOnlyWhenItHasThem) {
    if (!withCorpus_)
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    perform([](persistence::ManagedObjectContext& context) {
        Tag* tag = context.insert<Tag>();
        tag->setName(std::string("Client"));
        tag->setColor(std::string("FF0000"));
        for (XcodeEntity* entity : context.fetch(XcodeEntity::fetchRequest()))
            if (entity->title() == "Alamofire")
                entity->setTag(tag);
        context.save();
    });
    XcodeEntityViewController& projects = content().contentController(GlobalContentType::projects);
    projects.arrayController().fetch();
    RowDiskCache cache;
    // A delegate without a view only paints; it shares the cache the wait below fills, so
    // Alamofire's branch badge is there when the row is drawn.
    EntityRowDelegate delegate([&](int row) { return projects.cellIdentifier(row); }, *preferences_, nullptr, &cache);
    ASSERT_TRUE(waitUntil([&] {
        return rowContent(*entityTitled("Alamofire"), "ProjectTableCellView", *preferences_, cache)->showsBranch;
    }));

    const QRect rect(0, 0, 900, EntityRowDelegate::rowHeight);
    const QRect button = EntityRowDelegate::appStoreButtonRect(rect);
    const QColor text = projects.tableView()->palette().color(QPalette::Text);
    auto draw = [&](const char* title) {
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(projects.tableView());
        option.rect = rect;
        option.state &= ~QStyle::State_Selected;
        option.widget = nullptr;
        delegate.paint(&painter, option, projects.arrayController().index(rowTitled(projects, title)));
        return image;
    };
    // Pixels in a region that pass a test.
    auto count = [](const QImage& image, const QRect& region, const std::function<bool(QColor)>& test) {
        int n = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The regions measured: the lower half of the row between the icon and the button, where the
    // tag dot and branch badge go; the lower part of the button; and the title band in the upper
    // half.
    const QRect lowerHalf(54, rect.height() / 2 + 2, button.left() - 60, rect.height() / 2 - 2);
    const QRect buttonLowerPart(button.left(), rect.height() / 2 + 2, button.width(), button.bottom() - rect.height() / 2 - 2);
    const QRect upperText(54, 4, 300, rect.height() / 2 - 4);
    struct Case {
        const char* title;
        bool tag;
        bool branch;
        bool storeButton;
    };
    const Case cases[] = {
        {"App", false, false, false},
        {"CYLTabBarController", false, false, true},
        {"Alamofire", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QImage row = draw(c.title);
        // The tag colour is pure red; pixels clearly bluer than red are taken as the branch badge.
        // The counts leave margins so that antialiased edges alone do not decide.
        const int red = count(row, lowerHalf, [](QColor p) { return p.red() > 200 && p.green() < 60 && p.blue() < 60; });
        const int blue = count(row, lowerHalf, [](QColor p) { return p.blue() - p.red() > 12; });
        const int drawnInButton = count(row, buttonLowerPart, [](QColor p) { return p != QColor(Qt::white); });
        EXPECT_EQ(red > 10, c.tag) << red << " red pixels";
        EXPECT_EQ(blue > 20, c.branch) << blue << " blue pixels";
        EXPECT_EQ(drawnInButton > 10, c.storeButton) << drawnInButton << " pixels in the button";
        EXPECT_GT(count(row, upperText, [&](QColor p) { return p == text; }), 0) << "the title";
    }
    cache.waitForReads();
}

// A row's App Store button is a real button over the row: the pointer resting on it shows its
// title, assistive tools read the same title, and a click opens the page. Rows without entries have
// none.
TEST_F(ItemLists, TheAppStoreButtonOfARowCarriesItsTitle) {
    perform([&](persistence::ManagedObjectContext& context) {
        Project* shop = context.insert<Project>();
        shop->setTitle(std::string("Shop"));
        // The entry's identifier differs from the target's only in letter case, and the Shop row
        // is still expected to get a button that opens its page.
        shop->setPath(tree_.string() + "/Shop/Shop.xcodeproj");
        shop->setLastUsedDate(persistence::Date(std::chrono::hours(24 * 365 * 60)));
        Target* target = context.insert<Target>();
        target->setName(std::string("Shop"));
        target->setProductBundleIdentifier(std::string("com.example.Shop"));
        shop->addTargetsObject(target);
        context.save();
    });
    // This replaces the fixture's entries, so App's row has none left and gets no button.
    ProjectsStoreInfo::shared().update({storeEntry("com.example.shop", "Shop")});
    ContentViewController& area = content();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    XcodeEntityViewController& projects = area.contentController(GlobalContentType::projects);
    ui::KeyHandlingTableView& table = *projects.tableView();
    // The pages open through a browser of the test's own.
    workspace::testing::RecordingServices pages;
    StoreBrowser browser(&pages);
    // setItemDelegate does not take ownership, so the table's old delegate is deleted here; the
    // new one has the table as parent, which makes it place real buttons and deletes it with the
    // table.
    QAbstractItemDelegate* original = table.itemDelegate();
    table.setItemDelegate(new EntityRowDelegate([&](int row) { return projects.cellIdentifier(row); },
                                                *preferences_, &table, nullptr, &browser));
    delete original;

    const std::string title = "View on the App Store";
    // What the pointer rests on over the row's App Store button.
    auto underButton = [&](const char* item) {
        const QRect row = table.visualRect(projects.arrayController().index(rowTitled(projects, item)));
        const QPoint at = EntityRowDelegate::appStoreButtonRect(row).center();
        QWidget* under = table.viewport()->childAt(at);
        return std::pair(under ? under : table.viewport(), at);
    };
    // The buttons are placed in the delegate's scheduled pass, so this waits up to a second until
    // a widget lies under the Shop row's button rectangle.
    waitUntil([&] { return underButton("Shop").first != table.viewport(); }, std::chrono::milliseconds(1000));
    const auto [button, at] = underButton("Shop");
    // A tool-tip event is sent straight to the button, at the same point in its own coordinates,
    // as when the pointer rests there.
    QHelpEvent hover(QEvent::ToolTip, button->mapFrom(table.viewport(), at), table.viewport()->mapToGlobal(at));
    QApplication::sendEvent(button, &hover);
    EXPECT_EQ(QToolTip::text().toStdString(), title);
    QToolTip::hideText();
    // Assistive tools are expected to see a button whose name is the same title as the tool tip.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), title);

    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(table.viewport(), at));
    EXPECT_EQ(pages.requests, std::vector<std::string>{"openURL https://apps.example.com/app/Shop"});
    EXPECT_EQ(underButton("App").first, table.viewport()) << "no entries, no button";
}

// On the selection colour a row's star and date are drawn in the selection's text colour, so that
// they read as well as on a plain row.
TEST_F(ItemLists, TheStarAndDateOfASelectedRowReadOnTheSelection) {
    // Three rows alike but for the star and the date: what differs between them is what they draw.
    perform([](persistence::ManagedObjectContext& context) {
        // Pairs of favourite and dated: star and date, date only, neither. The comment tells the
        // three apart; comparing the first two drawings isolates the star, the last two the date.
        const std::pair<bool, bool> kinds[] = {{true, true}, {false, true}, {false, false}};
        for (const auto& [favorite, dated] : kinds) {
            Playground* playground = context.insert<Playground>();
            playground->setTitle(std::string("Sketchbook"));
            playground->setComment(std::string(favorite ? "star" : dated ? "date" : "plain"));
            playground->setIsInFavorites(favorite);
            if (dated)
                playground->setLastUsedDate(persistence::Date(std::chrono::hours(24 * 365 * 40)));
        }
        context.save();
    });
    XcodeEntityViewController& list = content().contentController(GlobalContentType::playgrounds);
    auto indexOf = [&](const std::string& comment) {
        const auto& objects = list.arrayController().arrangedObjects();
        for (std::size_t row = 0; row < objects.size(); ++row)
            if (static_cast<XcodeEntity*>(objects[row])->comment() == comment)
                return list.arrayController().index(static_cast<int>(row));
        return QModelIndex();
    };
    RowDiskCache cache;
    EntityRowDelegate delegate([](int) { return std::string("PlaygroundTableCellView"); }, *preferences_, nullptr,
                               &cache);
    QPalette palette = list.tableView()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 99, 225));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const QRect rect(0, 0, 700, EntityRowDelegate::rowHeight);
    auto draw = [&](const char* comment, bool selected) {
        QImage image(rect.size(), QImage::Format_ARGB32);
        // The image starts in the colour the row stands on, which is also the background the
        // contrast is measured against.
        image.fill(palette.color(selected ? QPalette::Highlight : QPalette::Base));
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(list.tableView());
        option.palette = palette;
        option.rect = rect;
        option.widget = nullptr;
        option.state |= QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        else
            option.state &= ~QStyle::State_Selected;
        delegate.paint(&painter, option, indexOf(comment));
        return image;
    };
    // The contrast ratio of two colours, as accessibility guidelines measure it.
    auto luminance = [](QColor c) {
        // sRGB linearisation and luminance weights. Worked number: the highlight (0, 99, 225) has
        // a luminance of about 0.159, so white on it gives 1.05 / 0.209, about 5.0.
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    auto contrast = [&](QColor a, QColor b) {
        const double la = luminance(a), lb = luminance(b);
        // The lighter over the darker, each plus 0.05: black on white gives 1.05 / 0.05 = 21, the
        // highest ratio.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The best contrast to the background among the pixels where two drawings differ.
    auto bestContrast = [&](const QImage& with, const QImage& without, QColor background) {
        // Only pixels where the two drawings differ count, those of the star or of the date; the
        // best of them must reach the threshold.
        double best = 0;
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x)
                if (with.pixelColor(x, y) != without.pixelColor(x, y))
                    best = std::max(best, contrast(with.pixelColor(x, y), background));
        return best;
    };
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QImage star = draw("star", selected), date = draw("date", selected), plain = draw("plain", selected);
        // Thresholds of legible text (4.5) and of a recognisable picture (3).
        EXPECT_GE(bestContrast(date, plain, background), 4.5) << "the date";
        EXPECT_GE(bestContrast(star, date, background), 3.0) << "the star";
    }
    cache.waitForReads();
}

// A title, a folder or a tag name with line feeds, a carriage return, an escape and a tab: the row
// keeps its height, draws each on its one line, as the row of an item named with the log's escapes
// of them, and no title reaches down over the badges. The row's tool tip names the path on one line.
TEST_F(ItemLists, ARowShowsControlCharactersOnOneLineAsTheLogWritesThem) {
    // A line feed, a carriage return, an escape sequence and a tab; escaped writes the line feed
    // as \n and each of the others as \x followed by two hex digits.
    const std::string hostile = "Two\nLines\r\x1b[2J\tApp";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09App";
    perform([&](persistence::ManagedObjectContext& context) {
        const std::tuple<const char*, std::string, std::string> rows[] = {
            {"hostile", hostile, hostile}, {"escaped", escaped, escaped}, {"plain", "Plain", escaped}};
        for (const auto& [comment, title, names] : rows) {
            Tag* tag = context.insert<Tag>();
            tag->setName("Tag " + names);
            tag->setColor(std::string("FF0000"));
            Project* project = context.insert<Project>();
            project->setTitle(title);
            project->setPath("/p/" + names + "/" + comment + ".xcodeproj");
            project->setComment(std::string(comment));
            project->setTag(tag);
        }
        context.save();
    });
    XcodeEntityViewController& list = content().contentController(GlobalContentType::projects);
    auto indexOf = [&](const std::string& comment) {
        const auto& objects = list.arrayController().arrangedObjects();
        for (std::size_t row = 0; row < objects.size(); ++row)
            if (static_cast<XcodeEntity*>(objects[row])->comment() == comment)
                return list.arrayController().index(static_cast<int>(row));
        return QModelIndex();
    };
    RowDiskCache cache;
    EntityRowDelegate delegate([](int) { return std::string("ProjectTableCellView"); }, *preferences_,
                               nullptr, &cache);
    const QRect rect(0, 0, 800, EntityRowDelegate::rowHeight);
    auto draw = [&](const char* comment) {
        QImage image(rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(list.tableView());
        option.rect = rect;
        option.widget = nullptr;
        option.state &= ~QStyle::State_Selected;
        delegate.paint(&painter, option, indexOf(comment));
        return image;
    };
    // The paths differ in their file's name, which the row does not show.
    const QImage hostileRow = draw("hostile");
    EXPECT_TRUE(hostileRow == draw("escaped")) << "drawn as the escapes";
    // The rows drawn from the title's first line to the badges' last, right of the icon.
    auto inkedRows = [&](const QImage& image) {
        // Gives the first and last pixel rows with ink right of x = 50, the icon excluded; the
        // break moves on to the next y once a row is found inked.
        std::pair<int, int> rows{rect.height(), -1};
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 50; x < rect.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    rows = {std::min(rows.first, y), std::max(rows.second, y)};
                    break;
                }
        return rows;
    };
    EXPECT_EQ(inkedRows(hostileRow), inkedRows(draw("plain"))) << "the title is one line, above the badges";
    // The size hint does not depend on the content: a title with line feeds keeps the fixed
    // height.
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), indexOf("hostile")).height(),
              EntityRowDelegate::rowHeight);

    // The tool tip shows the whole path, with the folder's control characters as escapes.
    EXPECT_EQ(ui::testing::shown(indexOf("hostile").data(Qt::ToolTipRole).toString()).toStdString(),
              "/p/" + escaped + "/hostile.xcodeproj");
    cache.waitForReads();
}

// The store browser opens one https page at once and offers several in a menu.
TEST(StorePageBrowser, OpensOneAndOffersSeveral) {
    workspace::testing::RecordingServices services;
    StoreBrowser browser(&services);
    QWidget button;
    // An empty list does nothing, even with a widget to pop up from.
    browser.open({}, &button);
    EXPECT_TRUE(services.requests.empty());
    EXPECT_EQ(browser.menu(), nullptr);

    // Entries are given as identifier, store address and title.
    browser.open({{"a.one", "https://apps.example.com/app/one", "One"}}, &button);
    EXPECT_EQ(services.requests, std::vector<std::string>{"openURL https://apps.example.com/app/one"});
    services.requests.clear();
    // Plain http, file and script addresses are each refused before anything reaches the services.
    for (const char* address : {"http://apps.example.com/app/one", "file:///etc/passwd", "javascript:alert(1)"})
        browser.open({{"a.one", address, "One"}}, &button);
    EXPECT_TRUE(services.requests.empty()) << "store pages are opened only over https";

    const std::vector<AppStoreInfo> three = {{"a.one", "https://apps.example.com/1", "One"},
                                             {"a.two", "https://apps.example.com/2", "Two & More"},
                                             {"a.three", "https://apps.example.com/3", "Three"}};
    // Several entries without a widget give no menu, and no page opens either.
    browser.open(three, nullptr);
    EXPECT_EQ(browser.menu(), nullptr) << "nothing to pop up from";
    browser.open(three, &button);
    ASSERT_NE(browser.menu(), nullptr);
    std::vector<QString> titles;
    for (QAction* action : browser.menu()->actions())
        titles.push_back(action->text());
    // The menu doubles the ampersand, since a single one in an action's text marks a shortcut
    // letter.
    EXPECT_EQ(titles, (std::vector<QString>{"View One", "View Two && More", "View Three"}));
    // Each item is tagged with its position among the entries, here 1 for the second.
    EXPECT_EQ(widgets::actionWithTag(browser.menu(), 1), browser.menu()->actions().at(1));
    EXPECT_TRUE(services.requests.empty());
    // Popping up the menu opened nothing; triggering an item opens only its own page.
    browser.menu()->actions().at(1)->trigger();
    EXPECT_EQ(services.requests, std::vector<std::string>{"openURL https://apps.example.com/2"});
    browser.menu()->close();
}

} // namespace
} // namespace orvanta::lists
