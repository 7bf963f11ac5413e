// The status menu rendered as Qt actions: literal titles, keys, Option twins, images and tag
// dots, submenus, and the choices reaching the controller; the opened menu is also drawn.
#include "menu-companion/tray/status_item.h"

#include "index/preferences.h"
#include "menu-companion/testing/menu_fixture.h"
#include "app/ui/testing/shown_text.h"
#include "platform/bookmark/bookmark.h"
#include "platform/log/log.h"
#include "platform/workspace/testing/scripted_opener.h"

#include <QMenu>
#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace orvanta;
using namespace orvanta::traybell;

class TrayMenu : public orvanta::testing::MenuFixture {
protected:
    void TearDown() override {
        statusItem_.reset();
        MenuFixture::TearDown();
    }
    StatusItem& statusItem() {
        statusItem_ = std::make_unique<StatusItem>(controller());
        return *statusItem_;
    }
    static std::vector<std::string> visibleTitles(const QMenu& menu) {
        std::vector<std::string> titles;
        for (const QAction* a : menu.actions())
            if (a->isVisible())
                titles.push_back(a->isSeparator() ? "---" : a->text().toStdString());
        return titles;
    }

    std::unique_ptr<StatusItem> statusItem_;
};

TEST_F(TrayMenu, OpeningRebuildsTheMenuWithLiteralTitlesAndOptionTwins) {
    item<Project>("Tom & Jerry", 9, true);
    item<SwiftPackage>("Kit", 8, true);
    Tag* tag = this->tag("R&D", 1, "#00FF00");
    item<Workspace>("Lab", 5)->setTag(tag);
    save();
    StatusItem& status = statusItem();
    QMenu& menu = *status.menu();
    status.menuNeedsUpdate();
    EXPECT_EQ(visibleTitles(menu),
              (std::vector<std::string>{"Open Orvanta", "---", "Favorite Projects:", "Tom && Jerry", "Kit", "---",
                                        "Recent Items:", "Tom && Jerry", "Kit", "Lab", "---", "R&&D", "---",
                                        "Quit Menu"}));
    const QList<QAction*> actions = menu.actions();
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_FALSE(actions[4]->isVisible());
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_1));
    EXPECT_EQ(actions.back()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[3]->icon().isNull());

    showAlternates(menu, true);
    EXPECT_FALSE(actions[3]->isVisible());
    EXPECT_TRUE(actions[4]->isVisible());
    showAlternates(menu, false);
    EXPECT_TRUE(actions[3]->isVisible());

    actions[3]->trigger();
    actions[4]->trigger();
    actions[0]->trigger();
    actions[2]->trigger(); // a header does nothing
    ASSERT_NE(actions[13]->menu(), nullptr);
    QMenu* submenu = actions[13]->menu();
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions()[0]->text(), "Lab");
    submenu->actions()[0]->trigger();
    EXPECT_EQ(workspace_.requests,
              (std::vector<std::string>{"open /apps/Xcode /work/items/Tom & Jerry",
                                        "selectFile /work/items/Tom & Jerry in /work/items",
                                        "launchApplication com.dunmorrow.Orvanta", "open /apps/Xcode /work/items/Lab"}));

    // Rebuilt on the next opening, from the store as it is then, without stacking.
    status.menuNeedsUpdate();
    EXPECT_EQ(menu.actions().size(), actions.size());

    if (const char* folder = std::getenv("ORVANTA_SCREENSHOT_DIR")) {
        menu.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        menu.grab().save(QString::fromUtf8(folder) + "/traybell-menu.png");
        menu.hide();
    }
}

// The menu has no place to show a failure: an item the desktop's opener takes but then fails to
// open or show (xdg-open finding no application for it) is said on standard error and in the log
// once the opener ends, in the same sentence as one that could not be handed over, with how the
// opener ended in words.
TEST_F(TrayMenu, AnOpenerThatFailsOnceItRunsIsSaidOnStandardErrorAndInTheLog) {
    item<Project>("A", 1, true);
    save();
    const ::workspace::testing::ScriptedOpener opener(dir_ / "desktop");
    desktop_ = &::workspace::Services::shared();
    StatusItem& status = statusItem();
    status.menuNeedsUpdate();
    const QList<QAction*> actions = status.menu()->actions();
    ASSERT_EQ(actions[3]->text(), "A");

    const auto& endings = ::workspace::testing::kFailedOpenerEndings;
    // Revealing falls back to opening the folder (no session bus here), which the sentence says
    // before how the opener ended.
    struct Request {
        const char* name;
        QAction* action;
        std::string beginning;
        std::string beforeEnding;
    };
    const Request requests[] = {
        {"the row", actions[3], "Could not open /work/items/A: ", ""},
        {"its Option twin", actions[4],
         "Could not show /work/items/A in a file manager: ", ", and its folder could not be opened: "},
    };
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    for (const auto& ending : endings) {
        opener.runs(ending.script);
        for (const Request& request : requests) {
            SCOPED_TRACE(std::string(request.name) + ", " + ending.script);
            log.clear();
            ::testing::internal::CaptureStderr();
            request.action->trigger();
            EXPECT_TRUE(log.empty()) << "the request returned before its opener ended";
            for (int i = 0; i < 5000 && log.empty(); ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::string printed = ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_TRUE(log[0].starts_with(request.beginning)) << log[0];
            EXPECT_TRUE(log[0].ends_with(request.beforeEnding + ending.said)) << log[0];
            if (request.beforeEnding.empty()) {
                EXPECT_EQ(log[0], request.beginning + ending.said);
            }
            EXPECT_EQ(printed, log[0] + "\n");
        }
    }
    systemlog::setSink(previous);
}

// A sentence too long for a menu is cut at a fixed width, however long, in the middle: its start and
// the reason at its end show; its tool tip holds it whole.
TEST_F(TrayMenu, ALongNoticeIsCutAndWholeInItsToolTip) {
    StatusMenuItem notice;
    notice.title = unreadableStoreSentence("/somewhere/" + std::string(400, 'x') + "/Orvanta.sqlite",
                                           "file is not a database");
    notice.enabled = false;
    notice.toolTip = "The store at /somewhere could not be opened: " + std::string(400, 'x') + " & more";
    StatusMenuItem open, empty, quit;
    open.title = "Open Orvanta";
    open.action = MenuAction::launchMainApp;
    empty.title = "No Favorites";
    empty.enabled = false;
    quit.title = "Quit Menu";
    quit.action = MenuAction::quit;
    QMenu menu;
    renderMenu(menu, {open, StatusMenuItem::separator(), notice, empty, StatusMenuItem::separator(), quit},
               [](const StatusMenuItem&) {});
    ASSERT_EQ(menu.actions().size(), 6);
    const QAction* action = menu.actions()[2];
    EXPECT_TRUE(action->text().startsWith(QStringLiteral("The store at \u201c/somewhere/xxx")))
        << action->text().toStdString();
    EXPECT_TRUE(action->text().endsWith(QStringLiteral(": file is not a database")))
        << action->text().toStdString();
    EXPECT_TRUE(action->text().contains(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(menu.font()).horizontalAdvance(action->text()), 480);
    EXPECT_TRUE(action->toolTip().contains(QStringLiteral("could not be opened: xxx")));
    EXPECT_TRUE(action->toolTip().contains(QStringLiteral("&amp; more")) ||
                action->toolTip().contains(QStringLiteral("& more")));
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_LT(menu.sizeHint().width(), 640);
    if (const char* folder = std::getenv("ORVANTA_SCREENSHOT_DIR")) {
        menu.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        menu.grab().save(QString::fromUtf8(folder) + "/traybell-menu-notice.png");
        menu.hide();
    }
}

// An item, a tag or a store's reason named with line feeds, a carriage return, an escape and a
// tab: each entry shows it on one line as the log writes it, as tall as any other entry; a tab does
// not move the rest of a title to the shortcut's column.
TEST_F(TrayMenu, NamesWithControlCharactersShowOnOneLineAsTheLogWritesThem) {
    const std::string hostile = "Two\nLines\r\x1b[2J\tx";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09x";
    item<Project>(hostile, 9, true);
    Tag* tag = this->tag("Tag " + hostile, 1, "#00FF00");
    item<Workspace>("Lab " + hostile, 5)->setTag(tag);
    save();
    StatusItem& status = statusItem();
    QMenu& menu = *status.menu();
    status.menuNeedsUpdate();
    EXPECT_EQ(visibleTitles(menu),
              (std::vector<std::string>{"Open Orvanta", "---", "Favorite Projects:", escaped, "---",
                                        "Recent Items:", escaped, "Lab " + escaped, "---", "Tag " + escaped,
                                        "---", "Quit Menu"}));
    const QList<QAction*> actions = menu.actions();
    ASSERT_NE(actions[10]->menu(), nullptr);
    EXPECT_EQ(actions[10]->menu()->actions().at(0)->text().toStdString(), "Lab " + escaped);
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // As shown: opening the menu may have built its entries anew.
    const QList<QAction*> shown = menu.actions();
    ASSERT_EQ(shown.size(), actions.size());
    for (QAction* action : {shown[3], shown[7], shown[8], shown[10]})
        EXPECT_EQ(menu.actionGeometry(action).height(), menu.actionGeometry(shown[0]).height())
            << action->text().toStdString();
    menu.hide();

    // The line that says why the store cannot be read, and its tool tip.
    StatusMenuItem notice;
    notice.title = "The store cannot be read: " + hostile;
    notice.enabled = false;
    notice.toolTip = "The store at /p/" + hostile + " could not be read: " + hostile;
    QMenu noticeMenu;
    renderMenu(noticeMenu, {notice}, [](const StatusMenuItem&) {});
    ASSERT_EQ(noticeMenu.actions().size(), 1);
    EXPECT_EQ(noticeMenu.actions()[0]->text().toStdString(), "The store cannot be read: " + escaped);
    EXPECT_EQ(ui::testing::shown(noticeMenu.actions()[0]->toolTip()).toStdString(),
              "The store at /p/" + escaped + " could not be read: " + escaped);
}

TEST_F(TrayMenu, ATagRowShowsItsDotInTheTagsColourInTheMiddle) {
    StatusMenuItem row;
    row.image = ImageReference::named("tagDotTemplate");
    row.tagColor = Color::fromHex("#FF0000");
    const QImage image = tagImage(row).toImage();
    ASSERT_EQ(image.size(), QSize(22, 22));
    const QColor middle = image.pixelColor(11, 11);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(5, 11).alpha(), 0); // the dot is 10 wide, from 6 to 16
}

TEST_F(TrayMenu, ClosingStopsAccessAfterTheChosenAction) {
    std::filesystem::create_directories(dir_ / "root");
    const files::Path root((dir_ / "root").string());
    shared_->set(keys::sharedBookmark, bookmark::createBookmarkData(root, bookmark::kMinimalBookmark));
    StatusItem& status = statusItem();
    status.menuNeedsUpdate();
    EXPECT_EQ(bookmark::accessCount(root), 1);
    status.menuDidClose();
    EXPECT_EQ(bookmark::accessCount(root), 1); // scheduled, not yet run
    QCoreApplication::processEvents();
    EXPECT_EQ(bookmark::accessCount(root), 0);
}

TEST_F(TrayMenu, FavouritesPastTheNinthHaveNoShortcut) {
    for (int i = 1; i <= 12; ++i)
        item<Project>("F" + std::to_string(i), 100 - i, true);
    save();
    StatusItem& status = statusItem();
    status.menuNeedsUpdate();
    // The favourites' rows, without their Option twins, down to the separator.
    std::vector<QKeySequence> keys;
    const QList<QAction*> actions = status.menu()->actions();
    for (qsizetype i = 3; i < actions.size() && !actions[i]->isSeparator(); ++i)
        if (actions[i]->isVisible())
            keys.push_back(actions[i]->shortcut());
    ASSERT_EQ(keys.size(), 12u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(keys[i], QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i))) << i;
    for (int i = 9; i < 12; ++i)
        EXPECT_TRUE(keys[i].isEmpty()) << i << ": " << keys[i].toString().toStdString();
}

// A key equivalent is one key: a longer one is not turned into some other key.
TEST_F(TrayMenu, AKeyEquivalentOfMoreThanOneKeyIsNoShortcut) {
    QMenu menu;
    std::vector<StatusMenuItem> items(3);
    items[0].title = "Ten";
    items[0].keyEquivalent = "10";
    items[1].title = "Q";
    items[1].keyEquivalent = "q";
    items[2].title = "None";
    renderMenu(menu, items, [](const StatusMenuItem&) {});
    EXPECT_TRUE(menu.actions()[0]->shortcut().isEmpty())
        << menu.actions()[0]->shortcut().toString().toStdString();
    EXPECT_EQ(menu.actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(menu.actions()[2]->shortcut().isEmpty());
}

// Orvanta's about window asks a running companion to show itself: the menu opens, read afresh.
TEST_F(TrayMenu, ShowingOpensTheMenuReadFromTheStoreAsItIsNow) {
    StatusItem& status = statusItem();
    status.setupStatusItem();
    item<Project>("Later", 3, true);
    save();
    status.showMenu();
    QMenu& menu = *status.menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.actions()[3]->text(), "Later");
    menu.hide();
}

} // namespace
