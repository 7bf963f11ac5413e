// Menus from descriptions, alerts with a suppression box, folder choice and split-view collapse,
// driven offscreen.
#include "platform/widgets/alert.h"
#include "platform/widgets/folder_chooser.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/split_view.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"

#include "platform/defaults/defaults.h"
#include "platform/fs/testing/test_folder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using widgets::MenuItem;

// Builds an item with a title, tag and action, leaving the other fields at their defaults.
MenuItem item(std::string title, int tag = 0, std::function<void()> action = {}) {
    MenuItem made;
    made.title = std::move(title);
    made.tag = tag;
    made.action = std::move(action);
    return made;
}

TEST(Menus, DescribedItemsBecomeActionsWhoseTitlesShowAmpersandsLiterally) {
    std::vector<std::string> chosen;
    const MenuItem open = item("Open in Xcode", 101, [&] { chosen.push_back("open"); });
    MenuItem favourite = item("Add To Favorites", 104, [&] { chosen.push_back("favourite"); });
    // A checked value of false gives a checkable action without a check mark; an item with no
    // checked value, such as the first, is not checkable.
    favourite.checked = false;
    MenuItem disabled = item("Tom & Jerry && Co", 7);
    disabled.enabled = false;
    MenuItem recent = item("Recent");
    recent.submenu = {item("R&D App", 1)};
    QWidget window;
    // The window owns the menu, so it is deleted together with the window at the end of the test.
    QMenu* menu = widgets::makeMenu({open, MenuItem::separatorItem(), favourite, disabled, recent}, &window);

    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open in Xcode"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->isCheckable());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_FALSE(actions[0]->isCheckable());
    // Every "&" is doubled: "Tom & Jerry && Co" becomes "Tom && Jerry &&&& Co".
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Tom && Jerry &&&& Co"));
    EXPECT_FALSE(actions[3]->isEnabled());
    // What the menu shows has no mnemonic: the ampersands are all there, none underlined.
    EXPECT_EQ(actions[3]->iconText(), QStringLiteral("Tom & Jerry && Co"));
    ASSERT_NE(actions[4]->menu(), nullptr);
    // Titles in a submenu are made the same way, so "R&D App" becomes "R&&D App".
    EXPECT_EQ(actions[4]->menu()->actions().at(0)->text(), QStringLiteral("R&&D App"));

    EXPECT_EQ(widgets::actionWithTag(menu, 104), actions[2]);
    // Tag 1 exists only in the submenu, and actionWithTag does not look into submenus.
    EXPECT_EQ(widgets::actionWithTag(menu, 1), nullptr); // only the menu's own items
    actions[0]->trigger();
    widgets::actionWithTag(menu, 104)->trigger();
    EXPECT_EQ(chosen, (std::vector<std::string>{"open", "favourite"}));

    // Filling again replaces the items.
    widgets::fillMenu(menu, {item("Only")});
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Only"));
}

// A name with a line feed, a carriage return, an escape or a tab is one row of the menu as tall as
// any other, with those shown as the log writes them; a tab would move the rest of the title to
// the shortcut's column.
TEST(Menus, TitlesStayOnOneLineWithTheirControlCharactersEscaped) {
    // This item repeats the second item's title and adds a submenu, so the check below can compare
    // a submenu's title with a plain item's text.
    MenuItem hostile = item("App\nforged\r\x1b[2J\tshortcut & co");
    hostile.submenu = {item("Tag\tname")};
    QWidget window;
    QMenu* menu =
        widgets::makeMenu({item("App"), item("App\nforged\r\x1b[2J\tshortcut & co"), hostile}, &window);
    menu->show();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    // The line feed shows as \n and the other controls as \x escapes, and the ampersand is doubled
    // as in any title.
    EXPECT_EQ(actions[1]->text().toStdString(), "App\\nforged\\x0D\\x1B[2J\\x09shortcut && co");
    // A submenu's title goes through the same one-line treatment as an item's text.
    EXPECT_EQ(actions[2]->menu()->title(), actions[1]->text());
    EXPECT_EQ(actions[2]->menu()->actions().at(0)->text().toStdString(), "Tag\\x09name");
    // Every row has the height of the plain "App" row, so no title breaks onto a second line.
    for (QAction* action : {actions[1], actions[2]})
        EXPECT_EQ(menu->actionGeometry(action).height(), menu->actionGeometry(actions[0]).height());
}

// Each alert test keeps its defaults in a fresh plist file, and the window is shown so the alert
// can be window-modal to it.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("alert");
        defaults_ = std::make_unique<defaults::UserDefaults>(files::Path(folder_ / "test.plist"));
        window_.resize(400, 300);
        window_.show();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Answers the alert once it shows: ticks the box when asked, then presses the titled button.
    void answerWith(const QString& button, bool tick) {
        // runModal blocks in its own event loop. This zero-delay timer fires inside that loop,
        // once the message box exists as a child of the window.
        QTimer::singleShot(0, &window_, [this, button, tick] {
            auto* box = window_.findChild<QMessageBox*>();
            ASSERT_NE(box, nullptr);
            seenModality_ = box->windowModality();
            for (QAbstractButton* b : box->buttons())
                seenButtons_ << b->text();
            seenText_ = box->text();
            if (box->checkBox() != nullptr) {
                seenSuppression_ = box->checkBox()->text();
                box->checkBox()->setChecked(tick);
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
    }

    std::filesystem::path folder_;
    std::unique_ptr<defaults::UserDefaults> defaults_;
    QWidget window_;
    Qt::WindowModality seenModality_ = Qt::NonModal;
    QStringList seenButtons_;
    QString seenText_;
    QString seenSuppression_;
};

TEST_F(AlertTest, AnsweredWithTheSecondButtonAndTheBoxTickedItStoresTheSuppression) {
    widgets::Alert alert;
    alert.messageText = "Do you want to remove all items from \"<b>Work</b>\"?";
    alert.informativeText = "All items from this tag will be marked as \"No Tag\"";
    alert.buttons = {"Continue", "Cancel"};
    alert.showsSuppressionButton = true;
    // The answer is stored under this key in the given defaults.
    alert.suppressionKey = "removeTagToFolderAlertSupression";
    alert.defaults = defaults_.get();
    EXPECT_FALSE(alert.isSuppressed());

    answerWith(QStringLiteral("Cancel"), true);
    // "Cancel" is the second button, so runModal returns its position, 1.
    EXPECT_EQ(alert.runModal(&window_), 1);
    EXPECT_EQ(seenModality_, Qt::WindowModal);
    EXPECT_EQ(seenButtons_.size(), 2);
    EXPECT_EQ(seenText_, QStringLiteral("Do you want to remove all items from \"<b>Work</b>\"?"));
    EXPECT_EQ(seenSuppression_, QStringLiteral("Do not show this message again"));
    EXPECT_TRUE(alert.suppressionChecked());
    // A ticked box stores true under the key, and isSuppressed then reads that stored value.
    EXPECT_TRUE(defaults_->boolForKey("removeTagToFolderAlertSupression"));
    EXPECT_TRUE(alert.isSuppressed());
}

TEST_F(AlertTest, AnsweredWithTheFirstButtonAndTheBoxLeftStoresNothing) {
    widgets::Alert alert;
    alert.messageText = "Note";
    alert.showsSuppressionButton = true;
    alert.suppressionKey = "addTagToFolderAlertSupression";
    alert.defaults = defaults_.get();
    answerWith(QStringLiteral("OK"), false);
    // With no buttons given, the alert shows a single "OK" button, at index 0.
    EXPECT_EQ(alert.runModal(&window_), 0);
    EXPECT_EQ(seenButtons_, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(alert.suppressionChecked());
    // Leaving the box unticked writes no value at all, not even false.
    EXPECT_FALSE(defaults_->objectForKey("addTagToFolderAlertSupression").has_value());
}

TEST(FolderChooser, TheDialogStartsInTheGivenFolderShowsThePromptAndGivesTheChosenFolder) {
    const auto folder = files::testing::freshTestFolder("folder-chooser");
    std::filesystem::create_directories(folder / "Projects");
    QWidget window;
    window.show();
    QString acceptTitle;
    QString startedIn;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        // The dialog's accept button shows the request's prompt as its label.
        acceptTitle = dialog->labelText(QFileDialog::Accept);
        startedIn = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdString((folder / "Projects").string()));
        // accept is called through QDialog, where it is public, and still reaches the file
        // dialog's own override virtually.
        static_cast<QDialog*>(dialog)->accept();
    });
    widgets::DialogFolderChooser chooser;
    const auto chosen = chooser.chooseFolder(&window, {"Grant Access", files::Path(folder)});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->string(), (folder / "Projects").string());
    EXPECT_EQ(acceptTitle, QStringLiteral("Grant Access"));
    EXPECT_EQ(startedIn.toStdString(), folder.string());

    QTimer::singleShot(0, &window, [&] { static_cast<QDialog*>(window.findChild<QFileDialog*>())->reject(); });
    // A rejected dialog gives no folder, and a request without a start folder is accepted too.
    EXPECT_FALSE(chooser.chooseFolder(&window, {"Choose", std::nullopt}).has_value());
    std::filesystem::remove_all(folder);
}

TEST(FolderChooser, TheScriptedStandInAnswersInOrderAndRecordsTheRequests) {
    widgets::testing::ScriptedFolderChooser chooser;
    // One folder answer, then one cancel; after that the script is empty.
    chooser.answers = {files::Path("/home/dev/Projects"), std::nullopt};
    widgets::FolderChooser& asked = chooser;
    EXPECT_EQ(asked.chooseFolder(nullptr, {"Choose", files::Path("/home/dev")})->string(), "/home/dev/Projects");
    EXPECT_FALSE(asked.chooseFolder(nullptr, {"Choose", std::nullopt}).has_value());
    // With the answers used up, the third request is cancelled and still recorded.
    EXPECT_FALSE(asked.chooseFolder(nullptr, {"Grant Access", std::nullopt}).has_value()); // ran out
    ASSERT_EQ(chooser.asked.size(), 3u);
    EXPECT_EQ(chooser.asked[0].request.startFolder->string(), "/home/dev");
    EXPECT_EQ(chooser.asked[2].request.prompt, "Grant Access");
}

TEST(SplitView, CollapsingKeepsThePaneSizeForExpandingAndTellsEveryChange) {
    QSplitter splitter(Qt::Horizontal);
    auto* sidebar = new QLabel(QStringLiteral("filters"));
    auto* content = new QLabel(QStringLiteral("content"));
    auto* details = new QLabel(QStringLiteral("details"));
    splitter.addWidget(sidebar);
    splitter.addWidget(content);
    splitter.addWidget(details);
    splitter.resize(900, 400);
    splitter.show();
    splitter.setSizes({200, 500, 200});
    // The handles take some of the width, so every later check compares against the sizes actually
    // laid out, not the ones asked for.
    const QList<int> start = splitter.sizes(); // the handles take a little of the width
    ASSERT_GT(start[0], 0);
    std::vector<bool> told;
    // The watcher is added after the layout, so it reports only changes from here on, starting
    // with the collapse below.
    widgets::onPaneCollapseChange(&splitter, 2, [&](bool collapsed) { told.push_back(collapsed); });

    widgets::setPaneCollapsed(&splitter, 2, true);
    EXPECT_TRUE(widgets::isPaneCollapsed(&splitter, 2));
    // Pane 1 takes all of pane 2's room.
    EXPECT_EQ(splitter.sizes()[1], start[1] + start[2]);
    widgets::setPaneCollapsed(&splitter, 2, true); // already collapsed: nothing
    widgets::setPaneCollapsed(&splitter, 2, false);
    // Expanding gives back the kept size, so all three sizes equal the start.
    EXPECT_EQ(splitter.sizes(), start);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // The first pane's room goes to the next pane. The watcher follows only pane 2, so nothing is
    // added to told.
    widgets::setPaneCollapsed(&splitter, 0, true);
    EXPECT_EQ(splitter.sizes()[0], 0);
    EXPECT_EQ(splitter.sizes()[1], start[0] + start[1]);
    widgets::setPaneCollapsed(&splitter, 0, false);
    EXPECT_EQ(splitter.sizes(), start);
    // The user drags the details pane shut: the watcher hears it too.
    splitter.setSizes({start[0], start[1] + start[2], 0});
    // setSizes alone stands for the drag; the emitted signal is what the user's drag would send,
    // and it reaches the watcher through its connection.
    emit splitter.splitterMoved(start[0] + start[1] + start[2], 2);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
}

} // namespace
