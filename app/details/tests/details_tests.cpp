// The details pane over a store with a project, a workspace, a playground and tags, driven through
// its widgets: what each selection shows, the tag pop-ups, the tables, the links and the notes.
#include "app/details/comments_view_controller.h"
#include "app/details/details_tables.h"
#include "app/details/multiple_projects_details_view_controller.h"
#include "app/details/project_details_container_view_controller.h"
#include "app/details/project_details_view_controller.h"
#include "app/lists/store_browser.h"
#include "app/testing/store_fixture.h"
#include "app/ui/plain_text.h"
#include "app/ui/testing/shown_text.h"
#include "index/preferences.h"
#include "index/support/date_time.h"
#include "platform/workspace/testing/recording_services.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <map>

namespace orvanta::details {
namespace {

using orvanta::testing::settle;
using orvanta::testing::waitUntil;
using persistence::ManagedObjectContext;
using persistence::ObjectID;

// An App Store cache the test fills while the pane is showing.
class FakeAppStoreInfo final : public AppStoreInfoProvider {
public:
    // Entries are keyed by bundle identifier. A test can add one while the pane is showing and
    // then post "localPreferencesChanged" so the pane reads the cache again.
    std::map<std::string, AppStoreInfo> entries;
    // Only an exact bundle-identifier match returns an entry, as a copy. Any other identifier
    // returns none, as a lookup that has not finished would.
    std::optional<AppStoreInfo> appStoreInfo(std::string_view bundleIdentifier) const override {
        const auto found = entries.find(std::string(bundleIdentifier));
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    }
};

// Each fixture date is a fixed base plus `seconds`, so dates order by their offset. App is created
// at 0 and modified at 100, Sketch was last used at 50, and the targets are inserted at 0, 1 and
// 2.
persistence::Date at(int seconds) {
    return persistence::Date(std::chrono::seconds(1'700'000'000 + seconds));
}

class DetailsPane : public orvanta::testing::StoreFixture {
protected:
    // Registers preference defaults, clears the store's own tags, then adds three tags and seeds a
    // project, a second project, a workspace and two playgrounds. It then starts counting saves
    // made outside the view context.
    void SetUp() override {
        StoreFixture::SetUp();
        // Registers the preference defaults in the standard user defaults. The pane falls back to
        // these because container() passes none, and the repository-text test expects the label
        // shown before it changes the preference.
        PreferencesImpl(defaults::UserDefaults::standard()).registerDefaults();
        controller();
        // The store starts with its default tags; these tests name their own.
        perform([](ManagedObjectContext& context) {
            for (Tag* tag : context.fetch(Tag::fetchRequest()))
                context.deleteObject(tag);
            context.save();
        });
        // Red is written with a leading '#', Green without one and Blue has no colour. The pop-up
        // test expects a red, a green and a black dot, so both spellings must parse and a missing
        // colour must draw black.
        addTag(std::string("Red"), std::string("#FF0000"), 1);
        addTag(std::string("Green"), std::string("00FF00"), 2);
        addTag(std::string("Blue"), std::nullopt, 3);

        // Every path sits under the fixture's tree, so the reveal and open requests name paths the
        // tests can build again.
        const std::string dev = tree_.string();
        perform([&](ManagedObjectContext& context) {
            Project* app = context.insert<Project>();
            app->setTitle(std::string("App"));
            app->setPath(dev + "/App/App.xcodeproj");
            app->setCreationDate(at(0));
            app->setModificationDate(at(100));
            // Only AppKit gets a bundle identifier, com.example.app, and the App Store tests key
            // the fake cache on it. The insertion dates 0, 1 and 2 give the table order AppKit,
            // AppTests, AppUITests.
            const char* names[] = {"AppKit", "AppTests", "AppUITests"};
            for (int i = 0; i < 3; ++i) {
                Target* target = context.insert<Target>();
                target->setName(std::string(names[i]));
                target->setInsertionDate(at(i));
                target->setProductType(std::string("com.apple.product-type.application"));
                if (i == 0)
                    target->setProductBundleIdentifier(std::string("com.example.app"));
                app->addTargetsObject(target);
            }
            // Two packages, inserted at 1 and 2, give App a two-row packages table. One uses a
            // GitHub scp-style address and the other a file URL.
            Package* alamofire = context.insert<Package>();
            alamofire->setName(std::string("Alamofire"));
            alamofire->setRepositoryURL(std::string("git@github.com:Alamofire/Alamofire.git"));
            alamofire->setInsertionDate(at(1));
            app->addPackagesObject(alamofire);
            Package* local = context.insert<Package>();
            local->setName(std::string("Local"));
            local->setRepositoryURL(std::string("file:///srv/Local.git"));
            local->setInsertionDate(at(2));
            app->addPackagesObject(local);

            // Lib has no dates, no tag and no targets. It serves as the untagged item and as the
            // second item of several-item selections.
            Project* lib = context.insert<Project>();
            lib->setTitle(std::string("Lib"));
            lib->setPath(dev + "/Lib/Lib.xcodeproj");
            Workspace* suite = context.insert<Workspace>();
            suite->setTitle(std::string("Suite"));
            suite->setPath(dev + "/Suite.xcworkspace");
            // The workspace keeps its projects in this order, and the projects table must show App
            // then Lib.
            suite->setProjects({app, lib});
            // Sketch has a last-used date but no path. Notes has neither, so it only appears as an
            // extra picture in the several-items pane.
            Playground* sketch = context.insert<Playground>();
            sketch->setTitle(std::string("Sketch"));
            sketch->setLastUsedDate(at(50));
            Playground* notes = context.insert<Playground>();
            notes->setTitle(std::string("Notes"));
            context.save();
        });

        // Counts each didSave notification whose object is not the view context. Those are the
        // writes the pane or the tests make on other contexts.
        auto& center = notifications::Center::defaultCenter();
        // The counter is shared, so the observer's lambda holds it alive however long the
        // notification centre keeps the callback.
        saves_ = std::make_shared<std::atomic<int>>(0);
        const void* viewContext = &view();
        saveObservation_ = notifications::Observation(
            center, center.addObserver(persistence::didSaveNotification, nullptr, nullptr,
                                       [saves = saves_, viewContext](const notifications::Notification& n) {
                                           // Compares the notification's object with the view
                                           // context by address only; nothing is read through the
                                           // pointer.
                                           if (n.object != viewContext)
                                               ++*saves;
                                       }));
    }

    // The observation goes first, and the pane goes before the fixture's store, because the pane
    // reads the view context whenever it draws.
    void TearDown() override {
        saveObservation_.reset();
        container_.reset();
        StoreFixture::TearDown();
    }

    // Builds the pane once, on first use. It gets the recording workspace, the store browser and
    // the fake App Store cache; user defaults stay null, so the pane uses the process's own.
    ProjectDetailsContainerViewController& container() {
        if (!container_) {
            DetailsServices services;
            services.workspace = &workspace_;
            services.storeBrowser = &browser_;
            services.appStoreInfo = &appStore_;
            container_ = std::make_unique<ProjectDetailsContainerViewController>(controller(), services);
            container_->resize(420, 900);
            // Shown at a fixed size so that isVisible() reflects the pane's own choices; widgets
            // of a window that was never shown always report invisible.
            container_->show();
        }
        return *container_;
    }

    // The first record in the view context with that title, or null. The re-index test relies on
    // null once App's record is gone.
    XcodeEntity* titled(const std::string& title) {
        for (XcodeEntity* entity : view().fetch(XcodeEntity::fetchRequest()))
            if (entity->title() == title)
                return entity;
        return nullptr;
    }

    // Tags are taken from the controller's fetch; returns null when no tag has that name.
    Tag* tagNamed(const std::string& name) {
        for (Tag* tag : controller().fetchTags())
            if (tag->name() == name)
                return tag;
        return nullptr;
    }

    // An unknown title adds a null entry rather than being skipped. refresh() draws at once, so
    // checks made right after select() see the new selection.
    void select(const std::vector<std::string>& titles) {
        std::vector<XcodeEntity*> entities;
        for (const std::string& title : titles)
            entities.push_back(titled(title));
        container().setCover(entities);
        container().refresh();
    }

    ProjectDetailsViewController& single() { return *container().singleProjectDetailsViewController(); }
    MultipleProjectsDetailsViewController& multiple() { return *container().multipleProjectDetailsViewController(); }

    /// Runs a write on the store and waits until the view context merged it.
    void write(const std::function<void(ManagedObjectContext&)>& change) {
        perform([&](ManagedObjectContext& context) {
            change(context);
            // The save is what the view context merges and what saves_ counts; without it the pane
            // would never see the change.
            context.save();
        });
    }

    // Looks up the view context's record again in the writing context by object identifier, so
    // each change is made in the context that saves it.
    template <class T> T* in(ManagedObjectContext& context, const XcodeEntity* entity) {
        return dynamic_cast<T*>(context.existingObject(entity->objectID()));
    }

    // Item texts in pop-up order, for whole-list comparisons.
    static std::vector<std::string> items(const QComboBox& box) {
        std::vector<std::string> result;
        for (int i = 0; i < box.count(); ++i)
            result.push_back(box.itemText(i).toStdString());
        return result;
    }

    /// Waits until every write started so far reached the view context.
    void waitForSaves(int count) {
        // Waits for at least `count` saves, then lets late notices arrive. Demanding exactly
        // `count` afterwards catches an extra write, such as a rebuilt pop-up writing its
        // selection back.
        ASSERT_TRUE(waitUntil([&] { return *saves_ >= count; }));
        settle();
        EXPECT_EQ(*saves_, count);
    }

    // Records each workspace request as a line of text. The tests compare the last line or the
    // count of lines.
    workspace::testing::RecordingServices workspace_;
    lists::StoreBrowser browser_{&workspace_};
    FakeAppStoreInfo appStore_;
    std::unique_ptr<ProjectDetailsContainerViewController> container_;
    std::shared_ptr<std::atomic<int>> saves_;
    notifications::Observation saveObservation_;
};

// No item shows the single pane with its placeholder. One item shows that pane's content, and two
// or more items show the several-items pane instead.
TEST_F(DetailsPane, OnePaneShowsForEachSizeOfSelection) {
    struct Case {
        std::vector<std::string> selection;
        bool single;
        bool placeholder;
    };
    const Case cases[] = {
        {{}, true, true},
        {{"App"}, true, false},
        {{"App", "Suite"}, false, false},
        {{"App", "Suite", "Sketch"}, false, false},
        {{"Sketch"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.size());
        select(c.selection);
        // Exactly one of the two panes is visible for each selection.
        EXPECT_EQ(single().isVisible(), c.single);
        EXPECT_EQ(multiple().isVisible(), !c.single);
        if (c.single) {
            EXPECT_EQ(single().placeholderLabel()->isVisible(), c.placeholder);
            EXPECT_EQ(single().contentView()->isVisible(), !c.placeholder);
        }
    }
}

// App has creation and modification dates but no last-opened date. Only the last-opened row hides,
// and the date labels use the shared formatter.
TEST_F(DetailsPane, AProjectShowsItsTitlePathDatesAndTables) {
    select({"App"});
    ProjectDetailsViewController& pane = single();
    EXPECT_EQ(pane.nameLabel()->toolTip(), ui::plainToolTip("App"));
    EXPECT_EQ(pane.pathLabel()->toolTip(), ui::plainToolTip(QString::fromStdString(tree_.string() + "/App/App.xcodeproj")));
    EXPECT_TRUE(pane.createStackView()->isVisible());
    EXPECT_EQ(pane.createdDateLabel()->text().toStdString(), dateTimeFormatter().string(at(0)));
    EXPECT_TRUE(pane.modifiedStackView()->isVisible());
    EXPECT_FALSE(pane.lastOpenedStackView()->isVisible()) << "never opened: the row goes, the others stay";

    // Targets and packages in insertion order; a project has no projects section.
    std::vector<std::string> targets;
    for (const TargetRow& row : pane.targetsViewController()->targets())
        targets.push_back(row.name);
    EXPECT_EQ(targets, (std::vector<std::string>{"AppKit", "AppTests", "AppUITests"}));
    EXPECT_EQ(pane.packagesViewController()->count(), 2);
    EXPECT_TRUE(pane.targetsContainer()->isVisible());
    EXPECT_TRUE(pane.packagesContainer()->isVisible());
    EXPECT_FALSE(pane.projectsContainer()->isVisible());

    // The same pane redraws for a workspace: the target and package sections hide and the projects
    // section appears.
    select({"Suite"});
    EXPECT_FALSE(pane.targetsContainer()->isVisible());
    EXPECT_FALSE(pane.packagesContainer()->isVisible());
    ASSERT_TRUE(pane.projectsContainer()->isVisible());
    std::vector<std::string> projects;
    for (const ProjectRow& row : pane.projectsViewController()->projects())
        projects.push_back(row.title);
    EXPECT_EQ(projects, (std::vector<std::string>{"App", "Lib"})) << "the workspace's own order";

    // A playground without a creation date hides that row, its last-used date shows, and having no
    // path its path tooltip reads "Hidden".
    select({"Sketch"});
    EXPECT_FALSE(pane.createStackView()->isVisible());
    EXPECT_TRUE(pane.lastOpenedStackView()->isVisible());
    EXPECT_EQ(pane.pathLabel()->toolTip(), ui::plainToolTip("Hidden"));
}

// An item, its folder, its targets and packages, a workspace's project and a tag, each named with
// line feeds, a carriage return, an escape and a tab: every one-line text of the pane, its tables
// and both tag pop-ups shows the name on one line as the log writes it, in labels as tall as any.
TEST_F(DetailsPane, NamesWithControlCharactersShowOnOneLineAsTheLogWritesThem) {
    // Holds a line feed, a carriage return, an escape sequence and a tab. `escaped` is how the log
    // writes it: "\n" as backslash-n and the other control characters as \xHH.
    const std::string hostile = "Two\nLines\r\x1b[2J\tx";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09x";
    const std::string folder = tree_.string() + "/" + hostile;
    const std::string shownFolder = tree_.string() + "/" + escaped;
    // Added fourth, so in the several-items pop-up it comes after Blue.
    addTag("Tag " + hostile, std::string("#336699"), 4);
    write([&](ManagedObjectContext& context) {
        Project* project = context.insert<Project>();
        project->setTitle(hostile);
        project->setPath(folder + "/App.xcodeproj");
        Target* target = context.insert<Target>();
        target->setName(hostile);
        target->setProductType(hostile);
        project->addTargetsObject(target);
        Package* package = context.insert<Package>();
        package->setName(hostile);
        package->setRepositoryURL("https://example.com/" + hostile);
        project->addPackagesObject(package);
        // The tag is found in the view context and then looked up again by identifier in the
        // writing context before it is set.
        project->setTag(dynamic_cast<Tag*>(context.existingObject(tagNamed("Tag " + hostile)->objectID())));
        Workspace* workspace = context.insert<Workspace>();
        workspace->setTitle(std::string("Hostile Suite"));
        workspace->setPath(folder + "/Suite.xcworkspace");
        workspace->setProjects({project});
    });
    // App's label heights, taken after events are processed, are the one-line baseline that the
    // hostile names must not exceed.
    select({"App"});
    ProjectDetailsViewController& pane = single();
    QApplication::processEvents();
    const int nameHeight = pane.nameLabel()->height();
    const int pathHeight = pane.pathLabel()->height();

    select({hostile});
    QApplication::processEvents();
    EXPECT_EQ(pane.nameLabel()->text().toStdString(), escaped);
    EXPECT_EQ(ui::testing::shown(pane.nameLabel()->toolTip()).toStdString(), escaped);
    // An equal height shows that the escaped name takes no extra line.
    EXPECT_EQ(pane.nameLabel()->height(), nameHeight);
    EXPECT_EQ(ui::testing::shown(pane.pathLabel()->toolTip()).toStdString(), shownFolder + "/App.xcodeproj");
    EXPECT_FALSE(pane.pathLabel()->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(pane.pathLabel()->height(), pathHeight);
    // Target rows keep both the cell text and its tooltip escaped.
    const QStandardItem* target = pane.targetsViewController()->model()->item(0, 0);
    EXPECT_EQ(target->text().toStdString(), escaped);
    EXPECT_EQ(ui::testing::shown(target->toolTip()).toStdString(), escaped);
    const PackageTableCellView* package = pane.packagesViewController()->cell(0);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(ui::testing::shown(package->nameLabel()->toolTip()).toStdString(), escaped);
    EXPECT_EQ(ui::testing::shown(package->repositoryLabel()->toolTip()).toStdString(),
              "https://example.com/" + escaped);
    // The package cell's visible texts, not only their tooltips, hold no raw line feed or tab.
    for (const QLabel* label : {package->nameLabel(), package->repositoryLabel()})
        EXPECT_FALSE(label->text().contains(QLatin1Char('\n')) || label->text().contains(QLatin1Char('\t')));
    EXPECT_EQ(single().tagsPopupButton()->currentText().toStdString(), "Tag " + escaped);

    select({"Hostile Suite"});
    const QStandardItem* project = pane.projectsViewController()->model()->item(0, 0);
    EXPECT_EQ(project->text().toStdString(), escaped);
    EXPECT_EQ(ui::testing::shown(project->toolTip()).toStdString(), shownFolder + "/App.xcodeproj");

    // The several-items pop-up escapes the tag name too. "Multiple Tags Selected" comes first
    // because the hostile item has a tag and App has none.
    select({hostile, "App"});
    EXPECT_EQ(items(*multiple().tagsPopupButton()),
              (std::vector<std::string>{"Multiple Tags Selected", "Red", "Green", "Blue", "Tag " + escaped}));
}

TEST_F(DetailsPane, AtItsNarrowestThePaneShowsEveryActionWhole) {
    // The App Store entry exists before the item is drawn, so its button takes part in the narrow
    // layout check.
    appStore_.entries["com.example.app"] = AppStoreInfo{"com.example.app", "https://apps.example.com/app/1", "App"};
    // An 80-character tag name checks that a long pop-up entry cannot push the pop-up past the
    // pane's right edge.
    addTag(std::string(80, 'W'), std::string("#123456"), 4);
    write([&](ManagedObjectContext& context) {
        in<XcodeEntity>(context, titled("App"))->setTag(dynamic_cast<Tag*>(context.existingObject(tagNamed(std::string(80, 'W'))->objectID())));
    });
    select({"App"});
    // At the pane's minimum width, each action button must be at least its size hint wide and end
    // inside the container.
    container().resize(container().minimumWidth(), 700);
    settle();
    ProjectDetailsViewController& pane = single();
    for (QPushButton* button : {pane.xcodeButton(), pane.finderButton(), pane.favoritesButton(),
                                pane.ignoreListButton(), pane.viewInAppStoreButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_GE(button->width(), button->sizeHint().width());
        const QRect inPane(button->mapTo(&container(), QPoint(0, 0)), button->size());
        EXPECT_LE(inPane.right(), container().width());
    }
    // Maps the pop-up's right edge into container coordinates and compares it with the container's
    // width.
    EXPECT_LE(pane.tagsPopupButton()->mapTo(&container(), QPoint(pane.tagsPopupButton()->width(), 0)).x(),
              container().width())
        << "a long tag name";

    select({"App", "Lib"});
    settle();
    QComboBox& several = *multiple().tagsPopupButton();
    EXPECT_LE(several.mapTo(&container(), QPoint(several.width(), 0)).x(), container().width());
}

// With a 24-pixel row height, App's three targets give a 72-pixel table. The two package rows give
// twice the packages row height.
TEST_F(DetailsPane, TablesAreExactlyAsTallAsTheirRows) {
    select({"App"});
    ProjectDetailsViewController& pane = single();
    TargetsViewController& targets = *pane.targetsViewController();
    targets.setRowHeight(24);
    EXPECT_EQ(targets.heightConstraint(), 72);
    EXPECT_EQ(targets.tableView()->height(), 72);
    PackagesViewController& packages = *pane.packagesViewController();
    EXPECT_EQ(packages.heightConstraint(), 2 * packages.rowHeight());

    // An empty list hides the table and its section; a new list brings both back.
    targets.setTargets({});
    EXPECT_EQ(targets.heightConstraint(), 0);
    EXPECT_TRUE(targets.isHidden());
    EXPECT_TRUE(pane.targetsContainer()->isHidden());
    targets.setTargets({TargetRow{"One", std::nullopt, "", ""}});
    EXPECT_EQ(targets.heightConstraint(), 24);
    EXPECT_FALSE(pane.targetsContainer()->isHidden());

    // Rows are never selected.
    QTest::mouseClick(targets.tableView()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(targets.tableView()->selectionModel()->hasSelection());
}

// At the width the main window gives the pane at first (its narrowest), names read first: a
// target's or a project's name shows whole and the platforms take what is left, cut if need be;
// however long the platforms, the pane asks for no more width.
TEST_F(DetailsPane, AtTheDefaultWidthNamesShowWholeAndThePlatformsGiveWay) {
    // Takes the container's minimum size hint first. A real platform list and one of more than 600
    // characters must both leave it and the width unchanged.
    select({"App"});
    container().resize(container().minimumWidth(), 900);
    settle();
    const int minimumWidth = container().minimumSizeHint().width();
    ProjectDetailsViewController& pane = single();
    const std::string all = "iOS, macOS, Mac Catalyst, tvOS, watchOS";
    std::string endless;
    // Repeats the full platform list until the text reaches at least 600 characters.
    while (endless.size() < 600)
        endless += all + ", ";
    for (const std::string& platforms : {all, endless}) {
        SCOPED_TRACE(platforms.size());
        pane.targetsViewController()->setTargets(
            {TargetRow{"CommunityCollectionsKoya", std::nullopt, platforms, ""},
             TargetRow{"App", std::nullopt, "iOS", ""}});
        pane.projectsViewController()->setProjects(
            {ProjectRow{"Example (Multiplatform)", "/p/Example.xcodeproj", std::nullopt, platforms}});
        settle();
        EXPECT_EQ(container().minimumSizeHint().width(), minimumWidth);
        EXPECT_EQ(container().width(), container().minimumWidth());
        for (ui::DetailsTableViewController* table :
             {static_cast<ui::DetailsTableViewController*>(pane.targetsViewController()),
              static_cast<ui::DetailsTableViewController*>(pane.projectsViewController())}) {
            const QAbstractItemView& view = *table->tableView();
            const int room = view.viewport()->width();
            ASSERT_GT(room, 0);
            // The name column gets at least its content's size hint, and the two columns fill the
            // viewport exactly, so only the platforms column is cut.
            EXPECT_GE(table->tableView()->columnWidth(0), view.sizeHintForColumn(0)) << "the name is cut";
            EXPECT_EQ(table->tableView()->columnWidth(0) + table->tableView()->columnWidth(1), room);
        }
    }
}

TEST_F(DetailsPane, TheTagPopUpListsNoTagThenEveryTagAndSelectsTheItemsTag) {
    // App is tagged Blue. Entry 0 is "No Tag", so the third tag sits at index 3.
    write([&](ManagedObjectContext& context) {
        in<XcodeEntity>(context, titled("App"))->setTag(dynamic_cast<Tag*>(context.existingObject(tagNamed("Blue")->objectID())));
    });
    select({"App"});
    QComboBox& popup = *single().tagsPopupButton();
    EXPECT_EQ(items(popup), (std::vector<std::string>{"No Tag", "Red", "Green", "Blue"}));
    EXPECT_EQ(popup.currentIndex(), 3) << "the third tag is the fourth item";
    EXPECT_TRUE(popup.itemIcon(0).isNull());
    // Each dot in its tag's colour; a tag without a colour gets a black one.
    const auto dot = [&](int item) {
        const QImage picture = popup.itemIcon(item).pixmap(QSize(16, 16)).toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    EXPECT_EQ(dot(1), QColor(255, 0, 0));
    EXPECT_EQ(dot(2), QColor(0, 255, 0));
    EXPECT_EQ(dot(3), QColor(0, 0, 0));

    // Lib has no tag, so "No Tag" at index 0 is selected.
    select({"Lib"});
    EXPECT_EQ(popup.currentIndex(), 0);

    // With no tags in the store only "No Tag" is left.
    write([](ManagedObjectContext& context) {
        for (Tag* tag : context.fetch(Tag::fetchRequest()))
            context.deleteObject(tag);
    });
    ASSERT_TRUE(waitUntil([&] { return popup.count() == 1; }));
    EXPECT_EQ(items(popup), (std::vector<std::string>{"No Tag"}));
    EXPECT_EQ(popup.currentIndex(), 0);
}

TEST_F(DetailsPane, ChoosingATagWritesOnceAndTheRebuiltPopUpWritesNothing) {
    select({"App"});
    QComboBox& popup = *single().tagsPopupButton();
    const int before = *saves_;

    // setCurrentIndex alone does not emit activated. Emitting it by hand stands for the user's
    // choice, and the choice is what writes.
    popup.setCurrentIndex(2);
    emit popup.activated(2);
    // Exactly one save: choosing Green writes once and the redraw that follows writes nothing.
    waitForSaves(before + 1);
    ASSERT_EQ(titled("App")->tag(), tagNamed("Green"));
    EXPECT_EQ(popup.currentIndex(), 2);

    // "No Tag" clears it; the pop-up follows the store once the save has merged.
    popup.setCurrentIndex(0);
    emit popup.activated(0);
    waitForSaves(before + 2);
    EXPECT_EQ(titled("App")->tag(), nullptr);
    EXPECT_EQ(popup.currentIndex(), 0);

    // A tag given elsewhere redraws the pop-up and writes nothing more.
    write([&](ManagedObjectContext& context) {
        in<XcodeEntity>(context, titled("App"))->setTag(dynamic_cast<Tag*>(context.existingObject(tagNamed("Red")->objectID())));
    });
    ASSERT_TRUE(waitUntil([&] { return popup.currentIndex() == 1; }));
    settle();
    EXPECT_EQ(*saves_, before + 3);
}

TEST_F(DetailsPane, TheFavouriteButtonFlipsOnceTheSaveHasMerged) {
    select({"App"});
    ProjectDetailsViewController& pane = single();
    EXPECT_EQ(pane.favoritesButtonTitle(), "Add to Favorites");
    EXPECT_EQ(pane.favoritesButtonImage(), ImageReference::named("addToFavorites"));

    // The title flips only after the save merges and the pane redraws, hence the wait.
    QTest::mouseClick(pane.favoritesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane.favoritesButton()->text() == "Remove from Favorites"; }));
    EXPECT_TRUE(titled("App")->isInFavorites());
    EXPECT_EQ(pane.favoritesButtonImage(), ImageReference::named("removeFromFavorites"));

    QTest::mouseClick(pane.favoritesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane.favoritesButton()->text() == "Add to Favorites"; }));

    // Without an item, both the title and the image are none.
    select({});
    EXPECT_EQ(pane.favoritesButtonTitle(), std::nullopt);
    EXPECT_EQ(pane.favoritesButtonImage(), std::nullopt);
}

TEST_F(DetailsPane, AReIndexThatRemovesRowsOrTheItemNeverLeavesThemShowing) {
    select({"App"});
    ProjectDetailsViewController& pane = single();
    ASSERT_EQ(pane.targetsViewController()->count(), 3);

    // Deletes App's first target in sorted order, AppKit, and every package; the tables must
    // follow after the merge.
    write([&](ManagedObjectContext& context) {
        Project* app = in<Project>(context, titled("App"));
        context.deleteObject(app->sortedTargets().front());
        for (Package* package : app->packages())
            context.deleteObject(package);
    });
    ASSERT_TRUE(waitUntil([&] { return pane.targetsViewController()->count() == 2; }));
    EXPECT_EQ(pane.targetsViewController()->targets().front().name, "AppTests");
    // With no packages left, the whole section hides, not only the table.
    EXPECT_TRUE(pane.packagesContainer()->isHidden());

    // An index run over a folder that no longer holds the project removes its record.
    bool indexed = false;
    // The flag is set in the callback handed to ensure(); the test waits for it before checking
    // that App's record is gone.
    controller().update().ensure([&] { indexed = true; });
    ASSERT_TRUE(waitUntil([&] { return indexed; }));
    ASSERT_EQ(titled("App"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane.placeholderLabel()->isVisible(); }));
    EXPECT_FALSE(pane.contentView()->isVisible());
    EXPECT_EQ(pane.entity(), nullptr);
    // Every action of a removed item does nothing.
    const std::size_t requests = workspace_.requests.size();
    pane.showInFinderButtonClicked();
    pane.launchButtonClicked();
    pane.favoritesButtonClicked();
    settle();
    EXPECT_EQ(workspace_.requests.size(), requests);
}

TEST_F(DetailsPane, TheAppStoreButtonAppearsWhenTheLookupFinishes) {
    select({"App"});
    ProjectDetailsViewController& pane = single();
    // Without a cache entry for the item's bundle identifier, the button and its separator stay
    // hidden.
    EXPECT_FALSE(pane.viewInAppStoreButton()->isVisible());
    EXPECT_FALSE(pane.viewInAppStoreSeparator()->isVisible());

    appStore_.entries["com.example.app"] = AppStoreInfo{"com.example.app", "https://apps.example.com/app/1", "App"};
    // The pane redraws on this notification; the fake cache notifies nobody itself.
    notifications::Center::defaultCenter().post(std::string(kLocalPreferencesChanged));
    ASSERT_TRUE(waitUntil([&] { return pane.viewInAppStoreButton()->isVisible(); }));
    EXPECT_TRUE(pane.viewInAppStoreSeparator()->isVisible());

    QTest::mouseClick(pane.viewInAppStoreButton(), Qt::LeftButton);
    // The click opens the URL stored in the cache entry for com.example.app.
    EXPECT_EQ(workspace_.requests.back(), "openURL https://apps.example.com/app/1");
}

TEST_F(DetailsPane, RevealOpenAndIgnoreActOnTheItem) {
    select({"App"});
    const std::string path = tree_.string() + "/App/App.xcodeproj";
    QTest::mouseClick(single().finderButton(), Qt::LeftButton);
    // Reveal selects the project file inside its enclosing folder.
    EXPECT_EQ(workspace_.requests.back(), "selectFile " + path + " in " + tree_.string() + "/App");
    workspace_.requests.clear();
    QTest::mouseClick(single().xcodeButton(), Qt::LeftButton);
    ASSERT_FALSE(workspace_.requests.empty());
    EXPECT_EQ(workspace_.requests.back(), "openFile " + path) << "the last of the four ways";

    // The ignore list takes the item; the list then leaves it out.
    QTest::mouseClick(single().ignoreListButton(), Qt::LeftButton);
    // Ignoring is a write, so the test waits for the merge before reading the flag and its date.
    ASSERT_TRUE(waitUntil([&] { return titled("App")->isIgnored(); }));
    EXPECT_TRUE(titled("App")->ignoredDate().has_value());

    // Without a path, missing or empty (which would name the current folder), neither does anything.
    write([](ManagedObjectContext& context) {
        // Blank's path is an empty string, while Sketch has no path at all.
        Project* blank = context.insert<Project>();
        blank->setTitle(std::string("Blank"));
        blank->setPath(std::string());
    });
    // Each item and button pair is selected anew, with requests cleared just before the click.
    for (const char* title : {"Sketch", "Blank"})
        for (QPushButton* button : {single().finderButton(), single().xcodeButton()}) {
            SCOPED_TRACE(std::string(title) + ": " + button->text().toStdString());
            select({title});
            workspace_.requests.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(workspace_.requests.empty());
        }
}

// Only http and https addresses with a host open. A github.com scp-style address is rewritten to
// https, while the gitlab one, ssh, file, javascript, a host-less https and empty text open
// nothing.
TEST_F(DetailsPane, RepositoryLinksOpenOnlyWebAddressesWithAHost) {
    struct Case {
        const char* repository;
        const char* opened; // null: nothing opens
    };
    const Case cases[] = {
        {"git@github.com:Alamofire/Alamofire.git", "https://github.com/Alamofire/Alamofire.git"},
        {"https://github.com/realm/realm-swift", "https://github.com/realm/realm-swift"},
        {"http://example.com/kit.git", "http://example.com/kit.git"},
        {"git@gitlab.com:group/kit.git", nullptr},
        {"ssh://git@github.com/a/b.git", nullptr},
        {"file:///srv/Local.git", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://", nullptr},
        {"", nullptr},
    };
    // A standalone packages table wired to the recording workspace, shown so that clicks reach its
    // link buttons.
    PackagesViewController packages({}, nullptr, &workspace_);
    packages.resize(400, 300);
    packages.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repository);
        packages.setPackages({PackageRow{"Kit", std::string(c.repository)}});
        workspace_.requests.clear();
        QTest::mouseClick(packages.cell(0)->linkButton(), Qt::LeftButton);
        if (c.opened)
            EXPECT_EQ(workspace_.requests, std::vector<std::string>{std::string("openURL ") + c.opened});
        else
            EXPECT_TRUE(workspace_.requests.empty());
    }
    // A package without a repository opens nothing either.
    packages.setPackages({PackageRow{"Kit", std::nullopt}});
    workspace_.requests.clear();
    QTest::mouseClick(packages.cell(0)->linkButton(), Qt::LeftButton);
    EXPECT_TRUE(workspace_.requests.empty());
}

TEST_F(DetailsPane, TheRepositoryTextFollowsThePreference) {
    select({"App"});
    PackagesViewController& packages = *single().packagesViewController();
    ASSERT_EQ(packages.count(), 2);
    EXPECT_FALSE(packages.cell(0)->repositoryLabel()->isHidden());

    auto& defaults = defaults::UserDefaults::standard();
    // Writes to the standard defaults, which the pane reads because the fixture gives it no
    // defaults of its own.
    defaults.set(keys::showPackageURLInSidebar, plist::Value(false));
    notifications::Center::defaultCenter().post(std::string(kLocalPreferencesChanged));
    // The labels hide only after the notification is posted and handled, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return packages.cell(0)->repositoryLabel()->isHidden(); }));
    EXPECT_TRUE(packages.cell(1)->repositoryLabel()->isHidden());

    defaults.set(keys::showPackageURLInSidebar, plist::Value(true));
    notifications::Center::defaultCenter().post(std::string(kLocalPreferencesChanged));
    ASSERT_TRUE(waitUntil([&] { return !packages.cell(1)->repositoryLabel()->isHidden(); }));
}

TEST_F(DetailsPane, ATypedCommentSurvivesAMergeAndIsSavedAsTyped) {
    select({"App"});
    // The editor belongs to the notes pane, which the single pane keeps across redraws.
    QPlainTextEdit& text = *single().commentsViewController()->textView();
    EXPECT_TRUE(text.toPlainText().isEmpty());
    text.setFocus();
    QTest::keyClicks(&text, "  first line");
    QTest::keyClick(&text, Qt::Key_Return);
    QTest::keyClicks(&text, "second");
    const QString typed = "  first line\nsecond";
    ASSERT_EQ(text.toPlainText(), typed);

    // A save elsewhere merges and the pane redraws; the same item is handed over again.
    QTest::mouseClick(single().favoritesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return single().favoritesButton()->text() == "Remove from Favorites"; }));
    select({"App"});
    EXPECT_EQ(text.toPlainText(), typed);

    QTest::mouseClick(single().commentsViewController()->saveButton(), Qt::LeftButton);
    // Saving stores the editor's text, and the editor keeps it afterwards.
    ASSERT_TRUE(waitUntil([&] { return titled("App")->comment() == typed.toStdString(); }));
    EXPECT_EQ(text.toPlainText(), typed);

    // Another item shows its own comment; coming back shows the stored one, not an unsaved edit.
    QTest::keyClicks(&text, " unsaved");
    // Switching to another item drops the unsaved " unsaved" suffix. Coming back shows the stored
    // comment.
    select({"Lib"});
    EXPECT_TRUE(text.toPlainText().isEmpty());
    select({"App"});
    EXPECT_EQ(text.toPlainText(), typed);
}

// What is typed is stored as it stands: no-break spaces, tabs and leading blanks stay. A line break
// is stored as "\n", however it came in, and the stored text shows again as it was typed.
TEST_F(DetailsPane, ACommentIsStoredExactlyAsTyped) {
    // Types the text as a keyboard or an input method hands it over, character by character.
    auto type = [](QPlainTextEdit& editor, const QString& text) {
        // Each character arrives as a KeyPress with Key_unknown and the character as text, so the
        // editor inserts exactly that character.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &press);
        }
    };
    struct Case {
        const char* what;
        std::function<void(QPlainTextEdit&)> enter;
        QString stored;
    };
    // Covers no-break and narrow no-break spaces, pasted tabs and leading blanks, Return and
    // Shift+Return, and pasted CRLF line ends. Each is stored with "\n" line breaks and nothing
    // trimmed.
    const Case cases[] = {
        {"no-break spaces", [&](QPlainTextEdit& e) { type(e, u"Prix\u00A0: 10\u202F000\u00A0\u20AC"_qs); },
         u"Prix\u00A0: 10\u202F000\u00A0\u20AC"_qs},
        {"a pasted tab and leading blanks", [](QPlainTextEdit& e) { e.insertPlainText("\tone\n  two "); },
         "\tone\n  two "},
        {"Return and Shift+Return",
         [&](QPlainTextEdit& e) {
             type(e, "a");
             QTest::keyClick(&e, Qt::Key_Return);
             type(e, "b");
             // In Qt's plain-text editor Shift+Return inserts a line separator rather than a new
             // block, yet the stored text must still hold "\n".
             QTest::keyClick(&e, Qt::Key_Return, Qt::ShiftModifier);
             type(e, "c");
         },
         "a\nb\nc"},
        {"pasted Windows line ends", [](QPlainTextEdit& e) { e.insertPlainText("one\r\ntwo\r\n"); }, "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select({"App"});
        ProjectComnentsViewController& comments = *single().commentsViewController();
        QPlainTextEdit& editor = *comments.textView();
        // Empties the editor so each case starts from nothing, whatever the previous case stored.
        editor.clear();
        editor.setFocus();
        c.enter(editor);
        QTest::mouseClick(comments.saveButton(), Qt::LeftButton);
        // On failure, prints the stored comment, or "(none)" when it is missing.
        EXPECT_TRUE(waitUntil([&] { return titled("App")->comment() == c.stored.toStdString(); }))
            << titled("App")->comment().value_or("(none)");
        // Shown again, the stored text is what the editor holds.
        select({"Lib"});
        select({"App"});
        EXPECT_EQ(comments.text().toStdString(), c.stored.toStdString());
    }
}

TEST_F(DetailsPane, SavingAnEmptyCommentStoresEmptyTextAndNoItemSavesNothing) {
    // Gives Lib a non-empty comment so that clearing it is a real change.
    write([&](ManagedObjectContext& context) { in<XcodeEntity>(context, titled("Lib"))->setComment(std::string("old")); });
    select({"Lib"});
    ProjectComnentsViewController& comments = *single().commentsViewController();
    EXPECT_EQ(comments.textView()->toPlainText(), "old");
    const int before = *saves_;
    comments.textView()->clear();
    // Saving an empty editor stores empty text, not no comment.
    comments.saveButtonClicked();
    // The view context may merge the save before the saving thread has told its observers: wait
    // for both, or the late notice would be taken for a save made without an item.
    waitForSaves(before + 1);
    ASSERT_TRUE(waitUntil([&] { return titled("Lib")->comment() == std::string(); }));

    select({});
    // With no item, saving writes nothing, so the count stays at one save.
    comments.saveButtonClicked();
    settle();
    EXPECT_EQ(*saves_, before + 1);
}

TEST_F(DetailsPane, TheSeveralItemsPopUpShowsTheCommonTag) {
    // Sets each named item's tag in one write; an empty tag name clears it.
    const auto tagAll = [&](const std::vector<std::pair<std::string, std::string>>& tags) {
        write([&](ManagedObjectContext& context) {
            for (const auto& [title, tag] : tags) {
                Tag* t = tag.empty() ? nullptr : dynamic_cast<Tag*>(context.existingObject(tagNamed(tag)->objectID()));
                in<XcodeEntity>(context, titled(title))->setTag(t);
            }
        });
    };
    struct Case {
        std::vector<std::pair<std::string, std::string>> tags;
        std::string first;
        int selected;
    };
    // Both items with the same tag show "No Tag" first and select that tag. A mixed or one-sided
    // tagging shows "Multiple Tags Selected" at 0, and no tags at all shows "No Tag" at 0.
    const Case cases[] = {
        {{{"App", "Red"}, {"Lib", "Red"}}, "No Tag", 1},
        {{{"App", "Red"}, {"Lib", ""}}, "Multiple Tags Selected", 0},
        {{{"App", "Red"}, {"Lib", "Green"}}, "Multiple Tags Selected", 0},
        {{{"App", ""}, {"Lib", ""}}, "No Tag", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " " + std::to_string(c.selected));
        tagAll(c.tags);
        select({"App", "Lib"});
        QComboBox& popup = *multiple().tagsPopupButton();
        EXPECT_EQ(items(popup), (std::vector<std::string>{c.first, "Red", "Green", "Blue"}));
        EXPECT_EQ(popup.currentIndex(), c.selected);
        // Entry 0's data is noTagIndex or multipleTagsIndex, matching its title.
        EXPECT_EQ(popup.itemData(0).toInt(), c.first == "No Tag" ? 104 : 105);
    }
}

TEST_F(DetailsPane, ChoosingInTheSeveralItemsPopUpTagsEveryItem) {
    write([&](ManagedObjectContext& context) {
        in<XcodeEntity>(context, titled("App"))->setTag(dynamic_cast<Tag*>(context.existingObject(tagNamed("Red")->objectID())));
    });
    select({"App", "Lib", "Sketch"});
    QComboBox& popup = *multiple().tagsPopupButton();
    ASSERT_EQ(popup.itemText(0), "Multiple Tags Selected");
    const int before = *saves_;

    // "Multiple Tags Selected" changes nothing.
    emit popup.activated(0);
    settle();
    EXPECT_EQ(*saves_, before);

    // Index 3 is Blue. All three items are tagged in one save, after which "No Tag" replaces the
    // first entry because they now share a tag.
    emit popup.activated(3);
    waitForSaves(before + 1);
    for (const char* title : {"App", "Lib", "Sketch"})
        EXPECT_EQ(titled(title)->tag(), tagNamed("Blue")) << title;
    ASSERT_TRUE(waitUntil([&] { return popup.currentIndex() == 3; }));
    EXPECT_EQ(popup.itemText(0), "No Tag");

    // "No Tag" clears every one of them.
    emit popup.activated(0);
    waitForSaves(before + 2);
    for (const char* title : {"App", "Lib", "Sketch"})
        EXPECT_EQ(titled(title)->tag(), nullptr) << title;
    EXPECT_EQ(popup.currentIndex(), 0);
}

TEST_F(DetailsPane, TheSeveralItemsPaneShowsTheLastThreePicturesAndMarksEveryItem) {
    select({"App", "Suite", "Sketch", "Notes"});
    MultipleProjectsDetailsViewController& pane = multiple();
    const auto picture = [](const char* kind) { return ImageReference::fileTypeIcon(kind); };
    // With four items, the pictures are those of the last three, so App's is left out.
    EXPECT_EQ(pane.images(), (std::vector<std::optional<ImageReference>>{
                                 picture("xcworkspace"), picture("playground"), picture("playground")}));
    select({"App", "Suite"});
    // With two items the third picture is none and its view stays empty.
    EXPECT_EQ(pane.images(), (std::vector<std::optional<ImageReference>>{picture("xcodeproj"),
                                                                         picture("xcworkspace"), std::nullopt}));
    EXPECT_TRUE(pane.thirdImageView()->pixmap().isNull());

    // Each bulk action applies to every selected item and to no other record, as Lib shows.
    QTest::mouseClick(pane.addToFavoritesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return titled("App")->isInFavorites() && titled("Suite")->isInFavorites(); }));
    QTest::mouseClick(pane.removeFromFavoritesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !titled("App")->isInFavorites() && !titled("Suite")->isInFavorites(); }));
    QTest::mouseClick(pane.addToIgnoreListButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return titled("App")->isIgnored() && titled("Suite")->isIgnored(); }));
    EXPECT_FALSE(titled("Lib")->isIgnored());
}

TEST_F(DetailsPane, WithoutTagsTheSeveralItemsPopUpIsEmpty) {
    write([](ManagedObjectContext& context) {
        for (Tag* tag : context.fetch(Tag::fetchRequest()))
            context.deleteObject(tag);
    });
    select({"App", "Lib"});
    // Without tags the pop-up is empty, without even a first entry.
    EXPECT_EQ(multiple().tagsPopupButton()->count(), 0);
    EXPECT_TRUE(multiple().tagsContent().empty());
}

} // namespace
} // namespace orvanta::details
