// The main window over a store that cannot save what the user changes: one that turned read-only
// under the running program, and one with a damaged page under the index of the items' tags. Each
// change made through the widgets is said on the statistics line, in the log and on standard
// error with the store's reason, and every control that showed it shows what the store holds.
#include "app/details/comments_view_controller.h"
#include "app/details/multiple_projects_details_view_controller.h"
#include "app/details/project_details_container_view_controller.h"
#include "app/details/project_details_view_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "app/permissions/disk_permissions_panel.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/create_tag_view_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/testing/store_fixture.h"
#include "app/ui/plain_text.h"

#include "index/preferences.h"
#include "platform/log/log.h"
#include "platform/persistence/testing/damaged_store.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"
#include "platform/workspace/testing/recording_services.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta::main_window {
namespace {

namespace fs = std::filesystem;
using lists::GlobalContentType;
using orvanta::testing::settle;
using orvanta::testing::waitUntil;
using Response = ProjectsStorage::Response;

// The reason text a store opened read-only gives when a write reaches it. Every expected sentence
// in the read-only pass is the write's own sentence, then ": ", then this text.
constexpr const char* kReadOnly = "attempt to write a readonly database";
// The reason text given when a write runs into the damaged index page. It closes each expected
// sentence in the damaged-index pass.
constexpr const char* kMalformed = "database disk image is malformed";

// The fixture indexes the examples once per test and keeps the store's bytes. Each call of open
// then writes those bytes back and reopens them in one of the two failing forms, so every pass
// starts from the same content.
class StoreThatCannotSave : public orvanta::testing::StoreFixture {
protected:
    // The steps run in this order: the fixture, then preferences, then the tags window's own
    // defaults, then the folder chooser, and only then the examples. The chooser must be installed
    // before any window can ask for a folder.
    void SetUp() override {
        StoreFixture::SetUp();
        preferences_ = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
        // The usage-data question is a modal sheet. Marking it as asked keeps it from coming over
        // the window while the writes are driven.
        preferences_->setDataUsageReportingAsked(true);
        // The tags window reads a plist of its own under root_. Its suppression flags are set
        // there, away from the process's standard defaults, which other tests share.
        tagsDefaults_ = std::make_unique<defaults::UserDefaults>(root_ / "tags-window.plist");
        // The tags window asks nothing before it writes.
        tagsDefaults_->set(keys::removeTagToFolderAlertSupression, plist::Value(true));
        tagsDefaults_->set(keys::addTagToFolderAlertSupression, plist::Value(true));
        // The scripted chooser answers folder panels from its answers queue. The folder-tag write
        // pushes tree_ onto that queue just before its click.
        permissions::DiskPermissionsPanel::setFolderChooser(&chooser_);
        // The examples as Orvanta indexes them: every item with the tag "Client" and a note, the
        // project a favourite, the playground on the ignore list; a second tag carried by none.
        ASSERT_NO_FATAL_FAILURE(indexExamples());
        // Two tags are inserted with distinct insertion dates, 1000 s and 1001 s, so Client is the
        // earlier of the two. Client is then given to every fetched item.
        perform([](persistence::ManagedObjectContext& context) {
            Tag* client = context.insert<Tag>();
            client->setName(std::string("Client"));
            client->setColor(std::string("#336699"));
            client->setInsertionDate(persistence::Date(std::chrono::seconds(1000)));
            Tag* spare = context.insert<Tag>();
            spare->setName(std::string("Spare"));
            spare->setColor(std::string("#993366"));
            spare->setInsertionDate(persistence::Date(std::chrono::seconds(1001)));
            for (XcodeEntity* item : context.fetch(XcodeEntity::fetchRequest())) {
                item->setTag(client);
                item->setComment(std::string("Kept note"));
                // The dynamic_cast test makes only projects favourites and only playgrounds
                // ignored. The all list therefore shows every item except the playground, and the
                // ignore list holds one entry.
                item->setIsInFavorites(dynamic_cast<Project*>(item) != nullptr);
                item->setIsIgnored(dynamic_cast<Playground*>(item) != nullptr);
            }
            // The save commits everything before the controller is dropped and the file's bytes
            // are taken.
            context.save();
        });
        // The controller is dropped and foldLogIn is run on the file before the file is read.
        // pristine_ is therefore exactly what open writes back for each store.
        dropController();
        persistence::testing::foldLogIn(storeFile_.native());
        pristine_ = storeFile_.read();
        // The sink appends under logMutex_, and log() copies under the same lock, so lines can
        // arrive while the test reads. setSink returns the sink it replaces, and TearDown puts
        // that sink back.
        logSink_ = systemlog::setSink([this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        });
    }
    // The sink is restored first. Both windows go before the chooser is cleared and before the
    // fixture tears down the store, and the settle lets main-queue work already queued by the
    // closed windows run first.
    void TearDown() override {
        systemlog::setSink(logSink_);
        tagsWindow_.reset();
        window_.reset();
        permissions::DiskPermissionsPanel::setFolderChooser(nullptr);
        settle(std::chrono::milliseconds(20));
        StoreFixture::TearDown();
    }

    /// The store as indexed, then with the root page of the named index damaged, or read-only
    /// once it has opened (as a disk remounted read-only leaves it); the window over it, with its
    /// first run held, and the tags window.
    void open(const char* damaged) {
        // Windows and controller are released first so that nothing holds the store while its
        // files are replaced. The -wal and -shm files are removed so that a log left by the
        // previous pass cannot be replayed over the pristine bytes.
        tagsWindow_.reset();
        window_.reset();
        dropController();
        fs::remove(storeFile_.string() + "-wal");
        fs::remove(storeFile_.string() + "-shm");
        storeFile_.write(pristine_);
        // With an index name given, rootPage finds that index's root page in the file and
        // damagePage overwrites it, before any controller opens the file.
        if (damaged)
            persistence::testing::damagePage(storeFile_.native(),
                                             persistence::testing::rootPage(storeFile_.native(), damaged));
        // controller() is reached again after dropController, and the store is reloaded through
        // this container. In the read-only case the description is loaded writable first, then
        // switched to readOnly and reloaded, so the store opens fine and only later writes fail.
        persistence::PersistentContainer& container = controller().storage().persistentContainer();
        if (!damaged) {
            persistence::StoreDescription readOnly = container.storeDescription();
            readOnly.readOnly = true;
            container.setStoreDescription(readOnly);
            container.loadPersistentStores(nullptr);
            ASSERT_TRUE(container.isLoaded());
        }
        coordinator_ = new CoordinatorViewController(
            CoordinatorContext{controller(), *preferences_, center_, workspace_});
        // The first indexing run, started when the window loads, gets a promise that never
        // settles. No run therefore writes to the store or takes the statistics line while the
        // writes are checked.
        coordinator_->indexingRun = [] { return promise::Promise<Response>::pending().first; };
        window_ = std::make_unique<MainWindowController>(coordinator_, center_, workspace_);
        window_->resize(1200, 720);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        tagsWindow_ = std::make_unique<tags::TagsManagementViewController>(controller(), *tagsDefaults_);
        tagsWindow_->resize(600, 300);
        tagsWindow_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tagsWindow_.get()));
        // opened_ is read after both windows have shown and settled. The final comparison is
        // against what opening left on disk, not against pristine_.
        settle(std::chrono::milliseconds(20));
        opened_ = storeFile_.read();
    }

    // Each content type has its own list controller inside the content view. Every helper below
    // goes through the all list.
    lists::XcodeEntityViewController& list(GlobalContentType type) {
        return coordinator_->contentViewController()->contentController(type);
    }
    /// Selects these rows of the list of all items and lets the details pane draw them.
    void select(std::vector<int> rows) {
        // The all list is shown before its selection changes, so the details pane follows that
        // list and not another one.
        window_->switchToContent(GlobalContentType::all);
        list(GlobalContentType::all).arrayController().setSelectionIndexes(rows);
        settle(std::chrono::milliseconds(20));
    }
    // The index counts rows in the all list's arranged (shown) order, and at() throws when the
    // index is past the end.
    XcodeEntity* row(int at) {
        return dynamic_cast<XcodeEntity*>(
            list(GlobalContentType::all).arrayController().arrangedObjects().at(at));
    }
    // A missing title becomes the empty string, so the quoted name in an expected sentence still
    // builds.
    std::string title(int at) { return row(at)->title().value_or(""); }
    details::ProjectDetailsViewController& single() {
        return *coordinator_->projectDetailsViewController()->singleProjectDetailsViewController();
    }
    details::MultipleProjectsDetailsViewController& multiple() {
        return *coordinator_->projectDetailsViewController()->multipleProjectDetailsViewController();
    }
    /// The row of the tags window or of the sidebar with this tag.
    tags::TagManagementTableCellView* tagRow(const std::string& name) {
        // Rows are probed from 0 up to the first null. The first row whose label matches is
        // returned, and the null result is how a check tells that a tag's row is gone.
        for (int at = 0; tagsWindow_->rowView(at) != nullptr; ++at)
            if (tagsWindow_->rowView(at)->tagTitleLabel()->text().toStdString() == name)
                return tagsWindow_->rowView(at);
        return nullptr;
    }
    /// The button of the tags window's row with this tag, once the list has laid it out in that row:
    /// a button's row is told by where it lies, as a click's would be.
    QWidget* laidOutButton(const std::string& name, QWidget* (*button)(tags::TagManagementTableCellView&)) {
        // Unlike tagRow, this helper keeps the last matching row. It then waits until the button's
        // centre, mapped into the viewport, falls on that row, because the click handlers work out
        // the row from the position. If the layout never gets there, it returns null.
        QListView& list = *tagsWindow_->tableView();
        int row = -1;
        for (int at = 0; tagsWindow_->rowView(at) != nullptr; ++at)
            if (tagsWindow_->rowView(at)->tagTitleLabel()->text().toStdString() == name)
                row = at;
        if (row < 0)
            return nullptr;
        QWidget* found = button(*tagsWindow_->rowView(row));
        const bool laidOut = waitUntil([&] {
            return list.indexAt(found->mapTo(list.viewport(), found->rect().center())).row() == row;
        });
        return laidOut ? found : nullptr;
    }
    // expandAll runs first, so tags under a collapsed group also get element indexes. The index is
    // the first element whose title matches, or -1 when there is none.
    int sidebarRow(const std::string& name) {
        sidebar::FiltersViewController& sidebar = *coordinator_->filtersViewController();
        sidebar.outlineView()->expandAll();
        for (int at = 0; sidebar.elementAt(at) != nullptr; ++at)
            if (sidebar.elementAt(at)->title() == name)
                return at;
        return -1;
    }
    /// The pop-up's entry chosen as a user chooses it.
    static void choose(QComboBox& popup, const QString& entry) {
        // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for a
        // user's choice. The signal is emitted by hand so the controller's handler runs. A failed
        // ASSERT leaves only this helper.
        const int at = popup.findText(entry);
        ASSERT_GE(at, 0) << entry.toStdString();
        popup.setCurrentIndex(at);
        emit popup.activated(at);
    }
    QString statisticsLine() const {
        return coordinator_->statisticsViewController()->progressLabel()->text();
    }
    // The copy is made under the lock, so the caller can search it while the sink keeps appending.
    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    void clearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }

    // pristine_ holds the bytes as indexed in SetUp. opened_ holds the bytes of the current pass,
    // taken once its windows have settled.
    std::string pristine_;
    std::string opened_;
    std::unique_ptr<PreferencesImpl> preferences_;
    std::unique_ptr<defaults::UserDefaults> tagsDefaults_;
    notifications::Center center_;
    workspace::testing::RecordingServices workspace_;
    widgets::testing::ScriptedFolderChooser chooser_;
    CoordinatorViewController* coordinator_ = nullptr;
    std::unique_ptr<MainWindowController> window_;
    std::unique_ptr<tags::TagsManagementViewController> tagsWindow_;
    // The sink that SetUp replaced, put back in TearDown.
    systemlog::Sink logSink_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// Each change as the user makes it, what is said of it, and the controls that must show the store.
// The store turned read-only refuses every change; the one with a damaged page under the items'
// tag index refuses those that change an item's tag.
TEST_F(StoreThatCannotSave, EveryRefusedChangeIsSaidWithItsReasonAndTheControlsShowTheStore) {
    // said is built before change runs because several sentences depend on the state before the
    // click, such as whether the item is a favourite. showsTheStore runs once the refusal has
    // settled.
    struct Write {
        const char* what;
        bool changesTags; // refused by the damaged tag index too
        std::function<void()> select;
        std::function<void()> change;
        std::function<std::string()> said; // without ": REASON"
        std::function<void()> showsTheStore;
    };
    // Names in the sentences sit between U+201C and U+201D quotation marks, and quoted() builds
    // any name the same way.
    const std::string client = "\u201cClient\u201d";
    const auto quoted = [](const std::string& name) { return "\u201c" + name + "\u201d"; };
    // The first seven writes change tags and run against both stores. The other eight run only
    // against the read-only one.
    const Write writes[] = {
        {"a tag from the details pop-up", true, [&] { select({0}); },
         [&] { choose(*single().tagsPopupButton(), QStringLiteral("Spare")); },
         [&] { return "Could not save the tag of " + quoted(title(0)); },
         [&] {
             // After the refusal, both the pop-up and the item read the tag the store still holds.
             EXPECT_EQ(single().tagsPopupButton()->currentText().toStdString(), "Client");
             EXPECT_EQ(row(0)->tag()->name(), "Client");
         }},
        {"no tag from the details pop-up", true, [&] { select({0}); },
         [&] { choose(*single().tagsPopupButton(), QStringLiteral("No Tag")); },
         [&] { return "Could not save the tag of " + quoted(title(0)); },
         [&] { EXPECT_EQ(single().tagsPopupButton()->currentText().toStdString(), "Client"); }},
        {"a tag on several items", true,
         [&] {
             // Three rows select the multiple-items pane. Its sentence names the first item and
             // counts the rest as "2 more".
             select({0, 1, 2});
         },
         [&] { choose(*multiple().tagsPopupButton(), QStringLiteral("Spare")); },
         [&] { return "Could not save the tag of " + quoted(title(0)) + " and 2 more"; },
         [&] { EXPECT_EQ(multiple().tagsPopupButton()->currentText().toStdString(), "Client"); }},
        {"a tag on a folder's items", true, [] {},
         [&] {
             // This answer is taken by the folder panel that the add button opens.
             chooser_.answers.push_back(tree_);
             QWidget* add = laidOutButton("Spare", [](tags::TagManagementTableCellView& row) -> QWidget* {
                 return row.addFolderButton();
             });
             ASSERT_NE(add, nullptr);
             // The handler gets the button widget itself and finds its row from where it lies.
             tagsWindow_->addFolderButtonClicked(add);
         },
         [&] { return "Could not give the tag \u201cSpare\u201d to the items in " + tree_.string(); },
         [&] { EXPECT_NE(tagRow("Spare"), nullptr); }},
        {"a tag removed from all items", true, [] {},
         [&] {
             QWidget* remove = laidOutButton("Client", [](tags::TagManagementTableCellView& row) -> QWidget* {
                 return row.removeAllItemsButton();
             });
             ASSERT_NE(remove, nullptr);
             tagsWindow_->removeAllItemsButtonClicked(remove);
         },
         [&] { return "Could not remove the tag " + client + " from its items"; },
         [&] { EXPECT_NE(tagRow("Client"), nullptr); }},
        {"a tag deleted in the sidebar", true, [] {},
         [&] {
             // menuWillOpen builds the sidebar's context menu for that row. The delete action is
             // found in it by its tag and triggered as a menu pick would be.
             QMenu* menu = coordinator_->filtersViewController()->menuWillOpen(sidebarRow("Client"));
             ASSERT_NE(menu, nullptr);
             widgets::actionWithTag(menu, sidebar::FiltersViewController::deleteTagTag)->trigger();
         },
         [&] { return "Could not delete the tag " + client; },
         [&] {
             EXPECT_GE(sidebarRow("Client"), 0);
             EXPECT_NE(tagRow("Client"), nullptr);
         }},
        {"tags deleted in the tags window", true, [] {},
         [&] {
             // Selecting rows 0 and 1 of the tags window selects both tags, so one button asks to
             // delete the pair.
             tagsWindow_->arrayController().setSelectionIndexes({0, 1});
             tagsWindow_->removeTagButtonClicked();
         },
         [&] { return "Could not delete the tags " + client + " and \u201cSpare\u201d"; },
         [&] {
             EXPECT_NE(tagRow("Client"), nullptr);
             EXPECT_NE(tagRow("Spare"), nullptr);
             // The single-item pop-up still has three entries: No Tag and the two tags that were
             // kept.
             EXPECT_EQ(single().tagsPopupButton()->count(), 3);
         }},
        {"the favourite button", false, [&] { select({0}); }, [&] { single().favoritesButtonClicked(); },
         [&] {
             // The sentence depends on the favourite flag before the click. For row 0 that flag is
             // set only when the row is a project, and after the refusal the button's title
             // follows the same unchanged flag.
             return (row(0)->isInFavorites() ? "Could not remove " + quoted(title(0)) + " from the favorites"
                                             : "Could not add " + quoted(title(0)) + " to the favorites");
         },
         [&] {
             EXPECT_EQ(single().favoritesButton()->text().toStdString(),
                       row(0)->isInFavorites() ? "Remove from Favorites" : "Add to Favorites");
         }},
        {"the list's favourite item", false, [&] { select({1}); },
         [&] { list(GlobalContentType::all).toggleFavorites(1); },
         [&] {
             return (row(1)->isInFavorites() ? "Could not remove " + quoted(title(1)) + " from the favorites"
                                             : "Could not add " + quoted(title(1)) + " to the favorites");
         },
         [] {}},
        {"favourites of several items", false,
         [&] {
             // With two items the sentence names both of them, where three items give the first
             // name and "2 more".
             select({0, 1});
         },
         [&] { multiple().addToFavoritesButtonClicked(); },
         [&] {
             return "Could not add " + quoted(title(0)) + " and " + quoted(title(1)) + " to the favorites";
         },
         [] {}},
        {"the ignore button", false, [&] { select({0}); }, [&] { single().ignoreButtonClicked(); },
         [&] { return "Could not add " + quoted(title(0)) + " to the ignore list"; },
         [&] { EXPECT_EQ(list(GlobalContentType::all).arrayController().arrangedObjects().size(), 3u); }},
        {"the list's ignore item", false, [&] { select({}); },
         [&] { list(GlobalContentType::all).addToIgnoreList(2); },
         [&] { return "Could not add " + quoted(title(2)) + " to the ignore list"; },
         [&] { EXPECT_EQ(list(GlobalContentType::all).arrayController().arrangedObjects().size(), 3u); }},
        {"the ignore list's restore", false,
         [&] {
             // The preferences window lists the ignored items. The test waits until the one entry
             // from SetUp appears before selecting it.
             coordinator_->showPreferences();
             preferences::IgnoreListViewController& ignored =
                 *coordinator_->preferencesWindowController()->ignoreList();
             ASSERT_TRUE(waitUntil([&] { return ignored.arrayController().arrangedObjects().size() == 1; }));
             ignored.arrayController().setSelectionIndexes({0});
         },
         [&] {
             coordinator_->preferencesWindowController()->ignoreList()->removeFromIgnoreListButtonClicked();
         },
         [&] { return std::string("Could not remove \u201cSketch\u201d from the ignore list"); },
         [&] {
             EXPECT_EQ(coordinator_->preferencesWindowController()
                           ->ignoreList()
                           ->arrayController()
                           .arrangedObjects()
                           .size(),
                       1u);
             // The preferences window is closed so the following writes run with only the main and
             // tags windows open.
             coordinator_->preferencesWindowController()->close();
         }},
        {"a note", false,
         [&] {
             // Ctrl+End moves the caret to the end of the stored note, so the typed words are
             // appended and the editor holds a changed note when save is clicked.
             select({0});
             QPlainTextEdit& editor = *single().commentsViewController()->textView();
             editor.setFocus();
             QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(&editor, " and more");
         },
         [&] { QTest::mouseClick(single().commentsViewController()->saveButton(), Qt::LeftButton); },
         [&] { return "Could not save the note of " + quoted(title(0)); },
         [&] { EXPECT_EQ(single().commentsViewController()->text().toStdString(), "Kept note"); }},
        {"a new tag", false, [] {},
         [&] {
             // The new-tag sheet opens as the active modal widget, which is how it is found again
             // here and in the check below.
             coordinator_->showCreateTag();
             auto* sheet = dynamic_cast<tags::CreateTagViewController*>(QApplication::activeModalWidget());
             ASSERT_NE(sheet, nullptr);
             QTest::keyClicks(sheet->titleTextField(), "Fresh");
             QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
         },
         [&] { return std::string("Could not save the new tag \u201cFresh\u201d"); },
         [&] {
             auto* sheet = dynamic_cast<tags::CreateTagViewController*>(QApplication::activeModalWidget());
             ASSERT_NE(sheet, nullptr);
             // After a refused save the sheet stays open with a message. Cancelling it must leave
             // the new tag in neither the sidebar nor the tags window.
             EXPECT_FALSE(sheet->messageLabel()->text().isEmpty());
             sheet->cancelButtonClicked();
             EXPECT_EQ(sidebarRow("Fresh"), -1);
             EXPECT_EQ(tagRow("Fresh"), nullptr);
         }},
    };
    struct Store {
        const char* damaged; // the index whose root page holds random bytes; none: read-only
        const char* reason;
    };
    // The read-only pass runs first, then the damaged-index pass. Each one starts from the
    // pristine bytes through open.
    for (const Store store : {Store{nullptr, kReadOnly}, Store{"XcodeEntity_tag", kMalformed}}) {
        SCOPED_TRACE(store.damaged ? store.damaged : "read-only");
        open(store.damaged);
        for (const Write& write : writes) {
            // The damaged index lies only under the items' tags, so writes that leave tags alone
            // would succeed there and are skipped.
            if (store.damaged && !write.changesTags)
                continue;
            SCOPED_TRACE(write.what);
            write.select();
            // The reason is appended after the write's own sentence, for example "Could not delete
            // the tag “Client”" followed by ": " and kReadOnly.
            const std::string said = write.said() + ": " + store.reason;
            // The log is cleared per write, so the search below can only find this write's line.
            clearLog();
            // The line may still show the last write's sentence, which may read as this one's.
            coordinator_->statisticsViewController()->setState(
                statistics::StatisticsViewController::State::empty());
            ::testing::internal::CaptureStderr();
            write.change();
            // Nothing but the exact sentence ends the wait. A line still showing another write's
            // sentence, or the statistics counts, keeps it waiting for up to 20 s.
            const bool shown =
                waitUntil([&] { return statisticsLine().toStdString() == said; }, std::chrono::seconds(20));
            // The controls draw the store a turn or two of the main queue after the sentence shows,
            // however few turns the settling below gets on a loaded machine.
            for (int turn = 0; turn < 4; ++turn)
                dispatch::drainMainQueue();
            settle(std::chrono::milliseconds(20));
            // Standard error is read only after the queue has drained and settled, so lines
            // printed during those turns are captured too.
            const std::string printed = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(shown) << statisticsLine().toStdString();
            // The tooltip holds the same sentence, passed through plainToolTip.
            EXPECT_EQ(coordinator_->statisticsViewController()->progressLabel()->toolTip(),
                      ui::plainToolTip(QString::fromStdString(said)));
            const std::vector<std::string> logged = log();
            EXPECT_NE(std::find(logged.begin(), logged.end(), said), logged.end());
            // The sentence must appear on standard error as a whole line, ended by a newline.
            EXPECT_NE(printed.find(said + "\n"), std::string::npos) << printed;
            write.showsTheStore();
        }
        // Windows and controller are released before the file is read, so the bytes compared are
        // the ones on disk. Equality with opened_ shows that no refused write reached the file.
        window_.reset();
        tagsWindow_.reset();
        dropController();
        EXPECT_EQ(storeFile_.read(), opened_) << "nothing was saved";
    }
}

} // namespace
} // namespace orvanta::main_window
