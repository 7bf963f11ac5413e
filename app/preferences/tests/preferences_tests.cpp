// The preferences tabs on the offscreen platform: the general options and their announcement, the
// companion's boxes, the projects folder (chosen, cancelled, not offered during a run) and the
// ignore list.
#include "app/preferences/preferences_window_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "app/ui/plain_text.h"
#include "index/support/text.h"
#include "platform/widgets/array_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>

namespace orvanta::preferences {
namespace {

using testing::answerFolderPanel;
using testing::settle;
using testing::waitUntil;

/// Records what the tab asks of the companion, with the companion box's stored value at the time.
class RecordingMenuController : public MenuController {
public:
    explicit RecordingMenuController(defaults::UserDefaults& defaults) : defaults_(defaults) {}
    std::vector<std::string> calls;
    // Records the companion box's stored value at the moment the call arrives, which shows whether
    // the tab stored the box before calling.
    void launchTraybell() override {
        calls.push_back(std::string("launch ") + (defaults_.boolForKey(keys::launchTraybellWithMainApp) ? "on" : "off"));
    }
    void stopTraybell() override {
        calls.push_back(std::string("stop ") + (defaults_.boolForKey(keys::launchTraybellWithMainApp) ? "on" : "off"));
    }
    void mainAppWillTerminate() override { calls.push_back("terminate"); }
    void showTraybell() override { calls.push_back("show"); }

private:
    defaults::UserDefaults& defaults_;
};

// Each test gets user defaults in a file under the fixture's folder with the registered values, a
// recording menu controller, a shared suite and a centre of its own.
class PreferencesTabs : public testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        defaults_ = std::make_unique<defaults::UserDefaults>(root_ / "standard.plist");
        // Registers the defaults the boxes start from; all of the General tab's options come out
        // on.
        PreferencesImpl(*defaults_).registerDefaults();
        menu_ = std::make_unique<RecordingMenuController>(*defaults_);
        // A group name the suite accepts, so preferences() is available. A test may replace
        // shared_ before the window is built.
        shared_ = std::make_unique<SharedPreferences>("group.orvanta.tests");
    }
    void TearDown() override {
        // The window is destroyed first, before StoreFixture tears down the store its tabs use.
        window_.reset();
        StoreFixture::TearDown();
    }
    // controller(withFolder) decides whether the projects controller starts with a root folder.
    PreferencesContext context(bool withFolder = true) {
        return PreferencesContext{controller(withFolder), *menu_, *defaults_, *shared_, center_};
    }
    // Built and shown on the first call only. Later calls ignore withFolder and return the same
    // window.
    PreferencesWindowController& window(bool withFolder = true) {
        if (!window_) {
            window_ = std::make_unique<PreferencesWindowController>(context(withFolder));
            window_->showWindow();
        }
        return *window_;
    }

    std::unique_ptr<defaults::UserDefaults> defaults_;
    std::unique_ptr<RecordingMenuController> menu_;
    std::unique_ptr<SharedPreferences> shared_;
    notifications::Center center_;
    std::unique_ptr<PreferencesWindowController> window_;
};

TEST_F(PreferencesTabs, TheWindowHoldsTheFiveTabs) {
    QTabWidget* tabs = window().tabView();
    // Five tabs, with General first, Tags fourth and Ignore List last.
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->widget(0), window().general());
    EXPECT_EQ(tabs->widget(3), window().tags());
    EXPECT_EQ(tabs->widget(4), window().ignoreList());
}

TEST_F(PreferencesTabs, EveryGeneralOptionIsStoredBeforeTheListsHearOfIt) {
    std::vector<bool> seenAtPost;
    // The observer reads the stored value at each post. Reading false after clicking a box that
    // was on proves the value was stored first.
    const notifications::Observation observing(
        center_, center_.addObserver(std::string(kLocalPreferencesChanged), nullptr, nullptr,
                                     [&](const notifications::Notification& n) {
                                         EXPECT_EQ(n.object, nullptr);
                                         seenAtPost.push_back(defaults_->boolForKey(keys::ignoreCarthage));
                                     }));
    GeneralPreferencesViewConroller* general = window().general();
    for (const auto& [key, title] : GeneralPreferencesViewConroller::options())
        EXPECT_TRUE(general->checkbox(key)->isChecked()) << key; // all registered on
    general->checkbox(keys::ignoreCarthage)->click();
    // One post, and at that moment the stored value was already false.
    EXPECT_EQ(seenAtPost, std::vector<bool>{false});
    EXPECT_FALSE(defaults_->boolForKey(keys::ignoreCarthage));
    general->checkbox(keys::showSupportedPlatforms)->click();
    // A second box posts a second time.
    EXPECT_EQ(seenAtPost.size(), 2u);
    EXPECT_FALSE(defaults_->boolForKey(keys::showSupportedPlatforms));
}

TEST_F(PreferencesTabs, TheCompanionBoxStoresItsValueThenStartsOrStopsTheCompanion) {
    MenuPreferencesViewController* menu = window().menu();
    // Starts enabled, from the registered default.
    EXPECT_TRUE(menu->isTraybellEnabled());
    menu->traybellEnableCheckbox()->click();
    EXPECT_FALSE(menu->isTraybellEnabled());
    menu->traybellEnableCheckbox()->click();
    EXPECT_TRUE(menu->isTraybellEnabled());
    // Each call saw the value already stored: off when stopping and on when launching.
    EXPECT_EQ(menu_->calls, (std::vector<std::string>{"stop off", "launch on"}));
    menu->launchAtLoginCheckbox()->click();
    // The launch-at-login box only stores its value.
    EXPECT_FALSE(defaults_->boolForKey(keys::launchTraybellAtLogin));
}

TEST_F(PreferencesTabs, TheRecentsBoxFollowsTheGroupSuite) {
    defaults::UserDefaults* suite = shared_->preferences();
    ASSERT_NE(suite, nullptr);
    // Set before the window exists, so the tab reads false when it builds the box.
    suite->set(keys::showRecentsInMenu, plist::Value(false));
    MenuPreferencesViewController* menu = window().menu();
    EXPECT_FALSE(menu->showRecentsCheckbox()->isChecked());
    menu->showRecentsCheckbox()->click();
    // The click turns the box on, and the tab copies that into the suite.
    EXPECT_TRUE(suite->boolForKey(keys::showRecentsInMenu));
}

TEST_F(PreferencesTabs, WithoutTheGroupSuiteTheRecentsBoxShowsOnAndStoresNothing) {
    // A name the suite refuses, so preferences() is null. It is replaced before window() builds
    // the tab.
    shared_ = std::make_unique<SharedPreferences>("bad/name");
    ASSERT_EQ(shared_->preferences(), nullptr);
    MenuPreferencesViewController* menu = window().menu();
    EXPECT_TRUE(menu->showRecentsCheckbox()->isChecked());
    menu->showRecentsCheckbox()->click(); // nothing to store into; nothing breaks
    EXPECT_FALSE(menu->showRecentsCheckbox()->isChecked());
}

// The folder panel of the real dialog, answered from a timer: each folder granted is stored (by its
// real path) and asks for a run, the same folder again too; a cancelled panel does neither.
TEST_F(PreferencesTabs, AChosenFolderIsStoredAndAnIndexingRunRequested) {
    // Counts the tab's indexing requests.
    int requests = 0;
    const notifications::Observation observing(
        center_, center_.addObserver(std::string(kIndexingRequestNotificationName), nullptr, nullptr,
                                     [&](const notifications::Notification&) { ++requests; }));
    window().tabView()->setCurrentWidget(window().permissions());
    PermissionsViewController* tab = window().permissions();
    // The fixture's folder is shown before anything is chosen.
    EXPECT_EQ(tab->locationLabel()->text().toStdString(), folderDisplayName(tree_));

    // Other is a real folder and Linked is a symbolic link to it, so granting the link can be
    // checked to land as the folder it points to.
    const files::Path other = root_ / "Other";
    const files::Path linked = root_ / "Linked";
    other.mkpath();
    std::filesystem::create_directory_symlink(other.string(), linked.string());
    struct Step {
        const char* what;
        std::optional<files::Path> answer;
        files::Path root;
        int requests;
    };
    // The steps run in order on the same tab, and the counts carry over. For example, a cancel
    // leaves the root and the request count at the previous step's values.
    const Step steps[] = {
        {"a sibling of the folder", other, other, 1},
        {"the same folder again", other, other, 2},
        {"a cancelled panel", std::nullopt, other, 2},
        {"the folder the panel shows first", tree_, tree_, 3},
        {"a link to a folder, stored as the folder", linked, other, 4},
        {"a cancelled panel once more", std::nullopt, other, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QString prompt;
        // Arms the real dialog's answer before the click that opens it. nullopt cancels the
        // dialog, and the prompt it showed is written back.
        answerFolderPanel(step.answer ? std::optional<std::string>(step.answer->string()) : std::nullopt, &prompt);
        tab->changeLocationButton()->click();
        EXPECT_EQ(prompt, QStringLiteral("Grant Access"));
        // The stored root and the label are compared with links resolved, so Linked gives Other.
        EXPECT_EQ(controller().rootURL(), std::optional<files::Path>(step.root.resolvingLinks()));
        EXPECT_EQ(requests, step.requests);
        EXPECT_EQ(tab->locationLabel()->text().toStdString(), folderDisplayName(step.root.resolvingLinks()));
    }
}

// However long the granted folder's path, the window asks for no more width than with a short
// one: the path is shortened in the middle to the room it has (both ends showing) and stands
// whole in its tool tip, and "Change…" stays whole inside the window.
TEST_F(PreferencesTabs, ALongFolderPathIsShortenedInTheMiddleAndNeverWidensTheWindow) {
    window().tabView()->setCurrentWidget(window().permissions());
    PermissionsViewController* tab = window().permissions();
    settle();
    // The minimum width with the fixture's short path, used as the yardstick for the long paths
    // below.
    const int shortPathMinimum = window().minimumSizeHint().width();
    ASSERT_LE(shortPathMinimum, 1920);

    for (const std::size_t length : {std::size_t(186), std::size_t(600)}) {
        SCOPED_TRACE(length);
        // Folders of 100 letters, one shorter, then "End": a path of exactly that length.
        files::Path folder = root_;
        // Adds 100-letter folders (a, then b, and so on) while more than 105 characters are still
        // missing. Example: with a 20-character root_ and a length of 186, one folder brings the
        // path to 121 characters; 121 + 105 is not below 186, so the loop stops.
        for (char letter = 'a'; folder.string().size() + 105 < length; ++letter)
            folder = folder / std::string(100, letter);
        // The last folder fills the gap minus five characters, for its separator and "/End". With
        // 121 characters and a length of 186, 60 z's give 121 + 1 + 60 + 4 = 186.
        folder = folder / std::string(length - folder.string().size() - 5, 'z') / "End";
        folder.mkpath();
        const std::string path = folder.resolvingLinks().string();
        // Resolving links can change the path built above, so only a lower bound is required.
        ASSERT_GE(path.size(), length);

        answerFolderPanel(path);
        tab->changeLocationButton()->click();
        settle();
        ASSERT_EQ(controller().rootURL(), std::optional<files::Path>(folder.resolvingLinks()));
        const QString whole = QString::fromStdString(folderDisplayName(folder.resolvingLinks()));
        EXPECT_EQ(tab->locationLabel()->text().toStdString(), whole.toStdString());
        // The label's text holds the whole name; only what is drawn is shortened.
        EXPECT_EQ(tab->locationLabel()->toolTip().toStdString(), ui::plainToolTip(whole).toStdString());

        // The long path asks for no more width than the short one did.
        EXPECT_EQ(window().minimumSizeHint().width(), shortPathMinimum);
        EXPECT_LE(window().width(), 1920);
        QPushButton* change = tab->changeLocationButton();
        EXPECT_GE(change->width(), change->sizeHint().width());
        // The right edge of "Change…" must map inside the window.
        EXPECT_LE(change->mapTo(&window(), QPoint(change->width(), 0)).x(), window().width())
            << "off the window";

        const auto* label = dynamic_cast<ui::ElidedPlainLabel*>(tab->locationLabel());
        ASSERT_NE(label, nullptr);
        const QString drawn = label->shownText();
        // The shortened text fits the room inside the label's margins.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(drawn), label->contentsRect().width());
        // U+2026 is the ellipsis placed in the middle. The first three characters and "/End" show
        // that both ends survive.
        EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
        EXPECT_TRUE(drawn.startsWith(whole.left(3))) << drawn.toStdString();
        EXPECT_TRUE(drawn.endsWith(QStringLiteral("/End"))) << drawn.toStdString();
    }
}

TEST_F(PreferencesTabs, TheFolderCannotBeChangedWhileAnIndexingRunIsUnderWay) {
    window().tabView()->setCurrentWidget(window().permissions());
    PermissionsViewController* tab = window().permissions();
    bool finished = false;
    // Starts an indexing run. The callback given to ensure sets finished when the run ends.
    controller().update().ensure([&] { finished = true; });
    // The isUpdating observer has already run, without any wait, and turned the button off.
    EXPECT_TRUE(tab->isContentUpdating());
    EXPECT_FALSE(tab->changeLocationButton()->isEnabled());
    tab->changeLocationButtonClicked(); // asked in another way: still nothing, no panel
    // No modal dialog is open, so no panel was asked for.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Waits up to 30 seconds for the run to end, after which the observer enables the button
    // again.
    ASSERT_TRUE(waitUntil([&] { return finished; }, std::chrono::seconds(30)));
    EXPECT_FALSE(tab->isContentUpdating());
    EXPECT_TRUE(tab->changeLocationButton()->isEnabled());
}

TEST_F(PreferencesTabs, WithoutAFolderTheLocationKeepsItsLayoutAndShowsTheFolderOnceGranted) {
    // window(false) builds the window on a controller without a root folder; the second window()
    // call returns that same window.
    window(false).tabView()->setCurrentWidget(window().permissions());
    PermissionsViewController* tab = window().permissions();
    EXPECT_EQ(tab->locationLabel()->text(), QStringLiteral("No folder chosen"));
    // Setting the root makes the controller ready. The tab stores this at once but refreshes the
    // label from the main queue, hence the wait below.
    controller().setRootURL(tree_);
    EXPECT_TRUE(tab->isContentReady());
    ASSERT_TRUE(waitUntil([&] { return tab->locationLabel()->text().toStdString() == folderDisplayName(tree_); }));
}

TEST_F(PreferencesTabs, TheIgnoreListShowsIgnoredItemsNewestFirstAndRestoresTheSelected) {
    // Three projects: /old and /new are ignored and /kept is not. The dates come from ++second, so
    // /old gets 1001 seconds and /new gets 1002.
    perform([&](persistence::ManagedObjectContext& context) {
        int second = 0;
        for (const char* path : {"/old", "/kept", "/new"}) {
            auto* item = context.insert<Project>();
            item->setPath(std::string(path));
            const bool ignored = std::string(path) != "/kept";
            item->setIsIgnored(ignored);
            if (ignored)
                item->setIgnoredDate(persistence::Date(std::chrono::seconds(1000 + ++second)));
        }
        context.save();
    });
    IgnoreListViewController* tab = window().ignoreList();
    // Only the two ignored items are listed, and the test waits for the fetch.
    ASSERT_TRUE(waitUntil([&] { return tab->arrayController().arrangedObjects().size() == 2; }));
    const auto pathAt = [&](int row) {
        return static_cast<XcodeEntity*>(tab->arrayController().arrangedObjects()[std::size_t(row)])->path().value();
    };
    // Newest ignore date first: /new (1002) comes before /old (1001).
    EXPECT_EQ(pathAt(0), "/new");
    EXPECT_EQ(pathAt(1), "/old");
    // The presenter's display text is the path.
    EXPECT_EQ(tab->arrayController().data(tab->arrayController().index(0), Qt::DisplayRole).toString(),
              QStringLiteral("/new"));

    tab->arrayController().setSelectionIndexes({0, 1});
    tab->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->arrayController().arrangedObjects().empty(); }));
    // Every project, /kept included, ends up not ignored and with no ignore date.
    for (XcodeEntity* item : view().fetch(XcodeEntity::fetchRequest())) {
        EXPECT_FALSE(item->isIgnored());
        EXPECT_FALSE(item->ignoredDate().has_value());
    }
    tab->restoreButton()->click(); // nothing selected: nothing changes
    testing::settle();
}

} // namespace
} // namespace orvanta::preferences
