// The tags tab on the offscreen platform: its rows, removing tags, and the two per-row flows with
// their alerts and folder panel answered by a timer.
#include "app/tags/create_tag_view_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "app/tags/color_well.h"
#include "index/support/text.h"
#include "app/permissions/disk_permissions_panel.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace orvanta::tags {
namespace {

using testing::AlertSeen;
using testing::answerAlert;
using testing::waitUntil;

// Fixture for the tags tab. Its defaults file sits under the test's root folder, a scripted folder
// chooser stands in for the panel's dialog, and the tab is built lazily.
class TagsTab : public testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        defaults_ = std::make_unique<defaults::UserDefaults>(root_ / "tab.plist");
        // The chooser is installed process-wide. TearDown removes it so no later test reaches this
        // fixture's member after it is gone.
        permissions::DiskPermissionsPanel::setFolderChooser(&chooser_);
    }
    void TearDown() override {
        permissions::DiskPermissionsPanel::setFolderChooser(nullptr);
        // The tab holds references to the controller and the defaults, so it is destroyed before
        // the base fixture tears the store down.
        tab_.reset();
        StoreFixture::TearDown();
    }

    /// Tags by name, each given to the items at the paths listed for it.
    void addTaggedItems(const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>>& tags) {
        // One background task and one save for everything. Every tag gets "#3366FF" and an
        // insertion date of 1000 plus its index, so the rows follow the list order. Each path
        // becomes an item titled after its last component and carrying the tag.
        perform([&](persistence::ManagedObjectContext& context) {
            int order = 0;
            for (const auto& [name, paths] : tags) {
                Tag* tag = context.insert<Tag>();
                tag->setName(name);
                tag->setColor(std::string("#3366FF"));
                tag->setInsertionDate(persistence::Date(std::chrono::seconds(1000 + order++)));
                for (const std::string& path : paths) {
                    auto* item = context.insert<Project>();
                    item->setPath(path);
                    item->setTitle(lastPathComponent(path));
                    item->setTag(tag);
                }
            }
            context.save();
        });
    }
    // Items with only a path: they carry no tag and no title.
    void addItems(const std::vector<std::string>& paths) {
        perform([&](persistence::ManagedObjectContext& context) {
            for (const std::string& path : paths)
                context.insert<Project>()->setPath(path);
            context.save();
        });
    }

    // Built and shown on first call. It then waits up to 500 ms for `rows_` arranged rows, so a
    // test sets `rows_` first. A time-out is ignored and the test simply goes on.
    TagsManagementViewController& tab() {
        if (!tab_) {
            tab_ = std::make_unique<TagsManagementViewController>(controller(), *defaults_);
            tab_->resize(640, 400);
            tab_->show();
            waitUntil([&] { return int(tab_->arrayController().arrangedObjects().size()) == rows_; }, std::chrono::milliseconds(500));
        }
        return *tab_;
    }
    // One "name: count" string per arranged row, for example "Work: Items: 3".
    std::vector<std::string> counts() {
        std::vector<std::string> texts;
        for (int row = 0; row < int(tab().arrayController().arrangedObjects().size()); ++row)
            texts.push_back(tab().rowView(row)->tagTitleLabel()->text().toStdString() + ": " +
                            tab().rowView(row)->itemCountLabel()->text().toStdString());
        return texts;
    }
    /// The tags of the items by path, as the store has them now.
    std::map<std::string, std::string> tagsByPath() {
        std::map<std::string, std::string> result;
        for (XcodeEntity* item : view().fetch(XcodeEntity::fetchRequest()))
            result[item->path().value_or("-")] = item->tag() ? item->tag()->name().value_or("?") : "-";
        return result;
    }
    // For checks that nothing changed: background saves get time to arrive, the main queue runs
    // the tab's reaction, and a second pause catches anything that this queued in turn.
    void settleStore() {
        testing::settle(std::chrono::milliseconds(50));
        dispatch::runMainQueueUntilIdle();
        testing::settle(std::chrono::milliseconds(50));
    }

    widgets::testing::ScriptedFolderChooser chooser_;
    std::unique_ptr<defaults::UserDefaults> defaults_;
    std::unique_ptr<TagsManagementViewController> tab_;
    // The number of rows tab() waits for when it first builds the tab.
    int rows_ = 0;
};

TEST_F(TagsTab, RowsShowTheNameTheColourAndHowManyItemsCarryTheTag) {
    addTaggedItems({{"Work", {"/d/a", "/d/b", "/d/c"}}, {"Idle", {}}});
    rows_ = 2;
    // A tag that no item carries shows "No Items" rather than a zero count.
    EXPECT_EQ(counts(), (std::vector<std::string>{"Work: Items: 3", "Idle: No Items"}));
    EXPECT_EQ(tab().rowView(0)->fillColor(), toQColor(Color::fromHex("#3366FF")));
    EXPECT_EQ(tab().rowView(0)->tagObject()->name(), std::optional<std::string>("Work"));
}

TEST_F(TagsTab, BothHexFormsGiveTheSameFillAndARowWithoutColourGetsTheDefault) {
    TagsManagementViewController& t = tab();
    TagManagementTableCellView row(t);
    std::vector<Tag*> made;
    perform([&](persistence::ManagedObjectContext& context) {
        // The empty entry skips setColor, so that tag has no colour at all rather than an empty
        // one.
        for (const char* colour : {"#FF0000", "FF0000", ""}) {
            Tag* tag = context.insert<Tag>();
            if (*colour)
                tag->setColor(std::string(colour));
        }
        context.save();
    });
    const std::vector<Tag*> tags = controller().fetchTags();
    ASSERT_EQ(tags.size(), 3u);
    row.setObjectValue(tags[0]);
    const QColor withSign = row.fillColor();
    // Threshold checks, so the test only needs the fill to be close to red.
    EXPECT_GT(withSign.red(), 240);
    EXPECT_LT(withSign.green(), 40);
    row.setObjectValue(tags[1]);
    // The bare hex form gives exactly the same fill as the form with the number sign.
    EXPECT_EQ(row.fillColor(), withSign);
    // The same row reused for a tag without a colour: the default fill, not the red of before.
    row.setObjectValue(tags[2]);
    EXPECT_EQ(row.fillColor(), TagManagementTableCellView::defaultFill());
    EXPECT_EQ(row.tagTitleLabel()->text(), QString());
    EXPECT_EQ(row.itemCountLabel()->text(), QStringLiteral("No Items"));
    // Something that is not a tag leaves no tag behind and changes nothing shown.
    row.setObjectValue(nullptr);
    // The tag is dropped, but the labels keep the last tag's text.
    EXPECT_EQ(row.tagObject(), nullptr);
    EXPECT_EQ(row.itemCountLabel()->text(), QStringLiteral("No Items"));
}

// What the rows draw in their colour boxes, in the shown tab: the tag's colour in either hex form,
// the default fill for a tag without one, whichever row showed what before.
TEST_F(TagsTab, TheColourBoxesAreDrawnInTheTagsColoursOrTheDefaultFill) {
    // Names come from the colours, or "none". Insertion dates 1001 to 1003 put the rows in this
    // order, which `expected` below matches.
    perform([&](persistence::ManagedObjectContext& context) {
        int order = 0;
        for (const char* colour : {"#FF0000", "00FF00", ""}) {
            Tag* tag = context.insert<Tag>();
            tag->setName(std::string(*colour ? colour : "none"));
            if (*colour)
                tag->setColor(std::string(colour));
            tag->setInsertionDate(persistence::Date(std::chrono::seconds(1000 + ++order)));
        }
        context.save();
    });
    rows_ = 3;
    tab().resize(600, 300);
    tab().show();
    // Waiting for exposure makes grab return drawn pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab()));
    const QImage shot = tab().grab().toImage();
    const QColor expected[] = {QColor(255, 0, 0), QColor(0, 255, 0), TagManagementTableCellView::defaultFill()};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        QFrame* box = tab().rowView(row)->colorBox();
        // The box centre is mapped into the tab's coordinates, which are the coordinates of the
        // grabbed image.
        const QPoint centre = box->mapTo(&tab(), box->rect().center());
        EXPECT_EQ(shot.pixelColor(centre), expected[row]);
    }
}

// Cancel with the box ticked leaves both items tagged but still stores the suppression. A second
// click then removes the tag from both items without any alert.
TEST_F(TagsTab, RemovingAllItemsAsksFirstAndATickedBoxStopsAskingEvenWhenCancelled) {
    addTaggedItems({{"Work", {"/d/a", "/d/b"}}});
    rows_ = 1;
    tab();
    AlertSeen seen;
    // Armed before the click, so its timer is already polling when the alert becomes the active
    // modal window.
    answerAlert(&seen, QStringLiteral("Cancel"), true);
    tab().rowView(0)->removeAllItemsButton()->click();
    settleStore();
    EXPECT_EQ(seen.text, QStringLiteral("Do you want to remove all items from \"Work\"?"));
    EXPECT_EQ(seen.informativeText, QStringLiteral("All items from this tag will be marked as \"No Tag\""));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(seen.hadSuppressionBox);
    EXPECT_EQ(tagsByPath(), (std::map<std::string, std::string>{{"/d/a", "Work"}, {"/d/b", "Work"}}));
    EXPECT_TRUE(defaults_->boolForKey(keys::removeTagToFolderAlertSupression));
    // Declining also reloads the table, so the row still shows two items.
    EXPECT_EQ(counts(), std::vector<std::string>{"Work: Items: 2"}); // declining reloads too

    // Not asked again: the removal goes ahead at once.
    tab().rowView(0)->removeAllItemsButton()->click();
    ASSERT_TRUE(waitUntil([&] { return counts() == std::vector<std::string>{"Work: No Items"}; }));
    EXPECT_EQ(tagsByPath(), (std::map<std::string, std::string>{{"/d/a", "-"}, {"/d/b", "-"}}));
}

TEST_F(TagsTab, ContinueRemovesAllItemsWithoutStoringTheSuppression) {
    // A tag without a name: the alert quotes an empty name, and Continue with the box unticked
    // stores no suppression.
    addTaggedItems({{std::nullopt, {"/d/a"}}});
    rows_ = 1;
    tab();
    AlertSeen seen;
    answerAlert(&seen, QStringLiteral("Continue"), false);
    tab().rowView(0)->removeAllItemsButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tagsByPath().at("/d/a") == "-"; }));
    EXPECT_EQ(seen.text, QStringLiteral("Do you want to remove all items from \"\"?"));
    EXPECT_FALSE(defaults_->boolForKey(keys::removeTagToFolderAlertSupression));
}

TEST_F(TagsTab, MarkingAFolderNotesItOnceSuppressedThenOnlyAsksForTheFolder) {
    addTaggedItems({{"Home", {}}});
    // Choosing "App" tags App.xcodeproj and the nested N.xcodeproj, but not App2, so the row must
    // reach two items.
    addItems({(tree_ / "App/App.xcodeproj").string(), (tree_ / "App2/App2.xcodeproj").string(),
              (tree_ / "App/Nested/N.xcodeproj").string()});
    rows_ = 1;
    tab();
    AlertSeen seen;
    answerAlert(&seen, QStringLiteral("OK"), true);
    // First the folder for the alert-then-panel flow, then no folder, which cancels the second
    // panel.
    chooser_.answers = {tree_ / "App", std::nullopt};
    tab().rowView(0)->addFolderButton()->click();
    ASSERT_TRUE(waitUntil([&] { return counts() == std::vector<std::string>{"Home: Items: 2"}; }));
    EXPECT_EQ(seen.text, QStringLiteral("Note"));
    EXPECT_EQ(seen.informativeText,
              QStringLiteral("This action will mark all projects inside selected folder as \"Home\", including "
                             "nested folders and sub-projects. All existing tags to be overriden."));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    ASSERT_EQ(chooser_.asked.size(), 1u);
    EXPECT_EQ(chooser_.asked[0].request.prompt, "Choose");
    EXPECT_TRUE(defaults_->boolForKey(keys::addTagToFolderAlertSupression));
    EXPECT_EQ(tagsByPath().at((tree_ / "App2/App2.xcodeproj").string()), "-");

    // Suppressed: the panel opens at once; cancelling it changes nothing.
    tab().rowView(0)->addFolderButton()->click();
    // Checked right after the click with no waiting, so once suppressed the panel is requested
    // without any alert in between.
    EXPECT_EQ(chooser_.asked.size(), 2u);
    settleStore();
    EXPECT_EQ(counts(), std::vector<std::string>{"Home: Items: 2"});
    EXPECT_EQ(tagsByPath().at((tree_ / "App2/App2.xcodeproj").string()), "-");
}

TEST_F(TagsTab, TheRemoveButtonDeletesEverySelectedTagWithoutAsking) {
    addTaggedItems({{"One", {"/x/1"}}, {"Two", {}}, {"Three", {}}});
    rows_ = 3;
    // Selects "One" and "Three". No alert is armed, so the removal must go through without asking.
    tab().arrayController().setSelectionIndexes({0, 2});
    tab().removeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab().arrayController().arrangedObjects().size() == 1; }));
    EXPECT_EQ(counts(), std::vector<std::string>{"Two: No Items"});
    // Deleting a tag leaves its items without a tag.
    EXPECT_EQ(tagsByPath().at("/x/1"), "-");
}

TEST_F(TagsTab, TheCreateButtonPresentsTheNewTagSheet) {
    tab().createButton()->click();
    // The sheet is found as a dialog child of the tab's window.
    auto* sheet = dynamic_cast<CreateTagViewController*>(tab().window()->findChild<QDialog*>());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Closed through its own cancel before the fixture tears the tab down.
    sheet->cancelButtonClicked();
}

} // namespace
} // namespace orvanta::tags
