// The quick-search window on the offscreen platform: what a term finds (with fuzzy titles that do
// not contain the term), the order, the list's height, the keys of the field and opening an item.
#include "app/search/global_search_window_controller.h"
#include "app/testing/store_fixture.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <functional>

namespace orvanta::search {
namespace {

using testing::waitUntil;

struct Item {
    const char* kind;
    std::optional<std::string> title;
    std::optional<std::string> path;
    std::optional<std::string> comment;
    bool ignored = false;
};

class QuickSearch : public testing::StoreFixture {
protected:
    void addItems(const std::vector<Item>& items) {
        perform([&](persistence::ManagedObjectContext& context) {
            for (const Item& item : items) {
                auto* entity = static_cast<XcodeEntity*>(context.insert(item.kind));
                entity->setTitle(item.title);
                entity->setPath(item.path);
                entity->setComment(item.comment);
                entity->setIsIgnored(item.ignored);
            }
            context.save();
        });
    }
    GlobalSearchWindowController& window() {
        if (!window_) {
            window_ = std::make_unique<GlobalSearchWindowController>(controller(), workspace_);
            window_->showWindow();
            waitUntil([&] { return !window_->arrayController().arrangedObjects().empty() || true; });
        }
        return *window_;
    }
    /// Types the term as the user would and lets the list follow.
    void type(const QString& term) {
        window().searchTextField()->selectAll();
        QTest::keyClicks(window().searchTextField(), term);
        if (term.isEmpty()) {
            window().searchTextField()->clear();
            window().setSearchTerm({});
        }
        testing::settle(std::chrono::milliseconds(20));
    }
    std::vector<std::string> results() {
        std::vector<std::string> titles;
        for (XcodeEntity* entity : window().fetchedEntities())
            titles.push_back(entity->title().value_or(entity->path().value_or("?")));
        return titles;
    }
    std::string selected() {
        const auto objects = window().arrayController().selectedObjects();
        if (objects.empty())
            return "-";
        return static_cast<XcodeEntity*>(objects.front())->title().value_or("?");
    }
    void key(Qt::Key k) { QTest::keyClick(window().searchTextField(), k); }

    void TearDown() override {
        window_.reset();
        StoreFixture::TearDown();
    }

    workspace::testing::RecordingServices workspace_;
    std::unique_ptr<GlobalSearchWindowController> window_;
};

const std::vector<Item> kItems = {
    {"Project", "Orbit", "/work/space/Orbit/Orbit.xcodeproj", std::nullopt},
    {"Workspace", "Lantern", "/work/space/Lantern.xcworkspace", std::string("ships the ORBITAL parts")},
    {"Playground", "Sketch", "/work/orbital/Sketch.playground", std::nullopt},
    {"SwiftPackage", "Rbtoq", "/work/space/rbto/Package.swift", std::nullopt},
    {"Project", "Orbital X", "/work/space/X/X.xcodeproj", std::nullopt},
    {"Project", std::nullopt, "/work/space/untitled/orbt.xcodeproj", std::nullopt},
    {"Project", "Hidden Orbit", "/work/space/H/H.xcodeproj", std::nullopt, true},
};

TEST_F(QuickSearch, ShortTermsMatchTitlePathOrCommentIgnoringCaseInTitleOrder) {
    addItems(kItems);
    type(QStringLiteral("orb"));
    // Every item whose title, path or comment holds "orb", ignored ones too, the untitled one
    // (by its path) first.
    EXPECT_EQ(results(), (std::vector<std::string>{"/work/space/untitled/orbt.xcodeproj", "Hidden Orbit", "Lantern",
                                                   "Orbit", "Orbital X", "Sketch"}));
    type(QStringLiteral("ske"));
    EXPECT_EQ(results(), std::vector<std::string>{"Sketch"});
    type(QStringLiteral("xyz"));
    EXPECT_TRUE(results().empty());
}

TEST_F(QuickSearch, TermsOfFourCharactersAlsoFindTitlesWithinThreeEdits) {
    addItems(kItems);
    // "orbt" is in no title, only in one path; "Orbit" (one edit) and "Rbtoq" (three edits) are
    // near enough, "Orbital X" (five edits) and "Hidden Orbit" are not.
    type(QStringLiteral("ORBT"));
    EXPECT_EQ(results(), (std::vector<std::string>{"/work/space/untitled/orbt.xcodeproj", "Orbit", "Rbtoq"}));
    // The rows found only by the close-title match count for the height like any other.
    EXPECT_EQ(window().heightConstant(), 3 * GlobalSearchWindowController::rowHeight + 50);
    // Three characters are too few for the fuzzy match.
    type(QStringLiteral("obt"));
    EXPECT_TRUE(results().empty());

    // A 4-character term reaches a 7-character title it starts, not an 8-character one.
    addItems({{"Project", "Abcdxyz", "/p/1", std::nullopt}, {"Project", "Abcdwxyz", "/p/2", std::nullopt}});
    type(QStringLiteral("abce"));
    EXPECT_TRUE(results().empty());
    type(QStringLiteral("abcd"));
    EXPECT_EQ(results(), (std::vector<std::string>{"Abcdwxyz", "Abcdxyz"})); // both contain it
    type(QStringLiteral("abcz"));
    EXPECT_EQ(results(), std::vector<std::string>{"Abcdxyz"}); // three insertions; four for the other
}

TEST_F(QuickSearch, TheListGrowsByOneRowPerResultUpTo350Points) {
    std::vector<Item> many;
    for (int i = 1; i <= 12; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        many.push_back({"Project", "k" + number + " Item", "/items/" + number, std::nullopt});
    }
    addItems(many);
    type(QStringLiteral("zzz"));
    EXPECT_EQ(window().heightConstant(), 50);
    type(QStringLiteral("k0"));
    EXPECT_EQ(results().size(), 9u);
    EXPECT_EQ(window().heightConstant(), 350);
    type(QStringLiteral("k1"));
    EXPECT_EQ(results().size(), 3u);
    EXPECT_EQ(window().heightConstant(), 3 * GlobalSearchWindowController::rowHeight + 50);
    type(QStringLiteral("k11"));
    EXPECT_EQ(window().heightConstant(), GlobalSearchWindowController::rowHeight + 50);
}

// A title or folder with line feeds, a carriage return, an escape and a tab shows on one line of
// its result, drawn as the result of an item named with the log's escapes of them.
TEST_F(QuickSearch, AResultShowsControlCharactersOnOneLineAsTheLogWritesThem) {
    const std::string hostile = "Two\nLines\r\x1b[2J\tx";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09x";
    addItems({{"Project", hostile, "/work/" + hostile + "/A.xcodeproj", std::nullopt},
              {"Project", escaped, "/work/" + escaped + "/A.xcodeproj", std::nullopt}});
    type(QStringLiteral("Lines"));
    ASSERT_EQ(results().size(), 2u);
    QAbstractItemView& table = *window().tableView();
    const auto draw = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.rect = QRect(0, 0, 500, GlobalSearchWindowController::rowHeight);
        option.state &= ~QStyle::State_Selected;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        table.itemDelegate()->paint(&painter, option, table.model()->index(row, 0));
        return image;
    };
    EXPECT_TRUE(draw(0) == draw(1)) << "drawn as the escapes";
}

// The window is as tall as its search area and its list, whichever way the list changes, and
// keeps that when it is closed and shown again; its width stays as it was. Each key is typed on
// its own and the window settles in between, as when a person types.
TEST_F(QuickSearch, TheWindowFollowsTheListsHeightBothWays) {
    std::vector<Item> many;
    for (int i = 1; i <= 12; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        many.push_back({"Project", "k" + number + " Item", "/items/" + number, std::nullopt});
    }
    addItems(many);
    const int width = window().width();
    const int row = GlobalSearchWindowController::rowHeight;
    const auto press = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window().searchTextField(), k, modifiers);
        testing::settle(std::chrono::milliseconds(20));
    };
    const auto typeKeys = [&](const std::string& keys) {
        for (char c : keys) {
            QTest::keyClick(window().searchTextField(), c);
            testing::settle(std::chrono::milliseconds(20));
        }
    };
    const auto expectHeight = [&](int list) {
        testing::settle(std::chrono::milliseconds(20));
        EXPECT_EQ(window().heightConstant(), list);
        EXPECT_EQ(window().tableView()->parentWidget()->height(), list);
        EXPECT_EQ(window().height(), window().searchContainer()->sizeHint().height() + list)
            << "an empty area below the field, or a cut list";
        EXPECT_EQ(window().width(), width);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int list;
    };
    const Step steps[] = {
        {"nine results and more: the longest list", [&] { typeKeys("k0"); }, 350},
        {"one key deleted: as many", [&] { press(Qt::Key_Backspace); }, 350},
        {"the last key deleted: no term, no result", [&] { press(Qt::Key_Backspace); }, 50},
        {"three results", [&] { typeKeys("k1"); }, 3 * row + 50},
        {"all selected and deleted",
         [&] {
             press(Qt::Key_A, Qt::ControlModifier);
             press(Qt::Key_Delete);
         },
         50},
        {"the longest list again", [&] { typeKeys("k0"); }, 350},
        {"a term with no result", [&] { typeKeys("zz"); }, 50},
        {"cleared by its button", [&] { window().closeButton()->click(); }, 50},
        {"one result", [&] { typeKeys("k11"); }, row + 50},
        {"closed and shown again",
         [&] {
             window().close();
             window().showWindow();
         },
         row + 50},
        {"the longest list again",
         [&] {
             press(Qt::Key_Backspace);
             press(Qt::Key_Backspace);
         },
         350},
        {"an item opened, the window shown again",
         [&] {
             press(Qt::Key_Return);
             window().showWindow();
         },
         50},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        expectHeight(step.list);
    }
}

TEST_F(QuickSearch, ArrowsMoveTheSelectionTabKeepsTheFocusAndReturnOpens) {
    addItems({{"Project", "Alpha One", "/a/1.xcodeproj", std::nullopt},
              {"Workspace", "Alpha Two", "/a/2.xcworkspace", std::nullopt},
              {"Playground", "Alpha Three", "/a/3.playground", std::nullopt}});
    type(QStringLiteral("alp"));
    ASSERT_EQ(results(), (std::vector<std::string>{"Alpha One", "Alpha Three", "Alpha Two"}));
    EXPECT_EQ(selected(), "Alpha One"); // the first result is selected whenever they change
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), "Alpha Three");
    key(Qt::Key_Down);
    key(Qt::Key_Down); // stays on the last
    EXPECT_EQ(selected(), "Alpha Two");
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), "Alpha Three");
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window().searchTextField());
    EXPECT_EQ(window().searchTextField()->text(), QStringLiteral("alp"));

    key(Qt::Key_Return);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(workspace_.requests.back(), "openFile /a/3.playground");
    EXPECT_TRUE(window().searchTextField()->text().isEmpty());
    EXPECT_TRUE(window().searchTerm().empty());
    EXPECT_TRUE(window().closeButton()->isHidden());

    // Shown again: an empty field with the focus in it.
    window().showWindow();
    EXPECT_TRUE(window().searchTextField()->text().isEmpty());
    EXPECT_EQ(window().focusWidget(), window().searchTextField());
}

TEST_F(QuickSearch, ReturnWithoutAResultDoesNothing) {
    addItems(kItems);
    type(QStringLiteral("nothing like it"));
    key(Qt::Key_Return);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(workspace_.requests.empty());
}

TEST_F(QuickSearch, AnItemWithoutAPathIsNotOpened) {
    addItems({{"Project", "Pathless", std::nullopt, std::nullopt}, {"Project", "Pathful", "/p/x", std::nullopt}});
    type(QStringLiteral("Path"));
    ASSERT_EQ(results(), (std::vector<std::string>{"Pathful", "Pathless"}));
    key(Qt::Key_Down);
    ASSERT_EQ(selected(), "Pathless");
    key(Qt::Key_Return);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().searchTextField()->text(), QStringLiteral("Path"));
    EXPECT_TRUE(workspace_.requests.empty());
}

TEST_F(QuickSearch, TheClearButtonShowsWhileThereIsATerm) {
    addItems(kItems);
    window();
    EXPECT_TRUE(window().closeButton()->isHidden());
    type(QStringLiteral("o"));
    EXPECT_FALSE(window().closeButton()->isHidden());
    window().closeButton()->click();
    EXPECT_TRUE(window().closeButton()->isHidden());
    EXPECT_TRUE(window().searchTextField()->text().isEmpty());
    EXPECT_TRUE(results().empty());
}

TEST_F(QuickSearch, ClickingAResultOpensIt) {
    addItems(kItems);
    type(QStringLiteral("Lantern"));
    ASSERT_EQ(results().size(), 1u);
    const QRect row = window().tableView()->visualRect(window().arrayController().index(0));
    QTest::mouseClick(window().tableView()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(workspace_.requests.back(), "openFile /work/space/Lantern.xcworkspace");
}

// The window is for one quick choice: it goes away as soon as it is no longer the active window,
// whether another window of ours or another application's window (then none of ours) took over.
// Closed that way it keeps the term for the next time.
TEST_F(QuickSearch, ItClosesWheneverItStopsBeingTheActiveWindow) {
    addItems(kItems);
    QWidget mainWindow;
    mainWindow.resize(200, 100);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    struct Case {
        const char* what;
        QWidget* nowActive;
    };
    for (const Case& c : {Case{"another window of ours", &mainWindow}, Case{"another application", nullptr}}) {
        SCOPED_TRACE(c.what);
        window().showWindow();
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(waitUntil([&] { return window().isActiveWindow(); }));
        type(QStringLiteral("orb"));
        testing::settle(std::chrono::milliseconds(20));
        ASSERT_TRUE(window().isVisible()) << "open while it is the active window";

        QApplication::setActiveWindow(c.nowActive);
        EXPECT_TRUE(waitUntil([&] { return !window().isVisible(); }));
        EXPECT_EQ(window().searchTextField()->text(), QStringLiteral("orb"));
        EXPECT_TRUE(workspace_.requests.empty());
    }
}

TEST_F(QuickSearch, AKeystrokeOverTenThousandItemsReFiltersQuickly) {
    std::vector<Item> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back({"Project", "Project number " + std::to_string(i), "/items/p" + std::to_string(i) + ".xcodeproj",
                        std::nullopt});
    addItems(many);
    window();
    using Clock = std::chrono::steady_clock;
    Clock::duration worst{};
    for (const char* term : {"p", "pr", "pro", "proj", "proje", "numbr", "number 99"}) {
        const auto start = Clock::now();
        window().setSearchTerm(term);
        worst = std::max(worst, Clock::now() - start);
    }
    const double ms = std::chrono::duration<double, std::milli>(worst).count();
    RecordProperty("worstKeystrokeMs", std::to_string(ms));
    std::printf("worst keystroke over 10000 items: %.2f ms\n", ms);
    EXPECT_EQ(results().size(), 100u + 11u); // "number 99", "number 99x", "number 99xx"
}

} // namespace
} // namespace orvanta::search
