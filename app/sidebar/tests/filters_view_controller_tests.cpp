// The sidebar outline over a store with tags: its rows and heights, the filter of the chosen row,
// the tag menu, and the keys.
#include "app/sidebar/filters_view_controller.h"
#include "app/testing/store_fixture.h"
#include "platform/widgets/menu.h"

#include <QAction>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

namespace orvanta::sidebar {
namespace {

using orvanta::testing::settle;
using orvanta::testing::waitUntil;

// Store fixture with two tags added: "Client" with a colour, and a tag with an empty name and no
// colour. It builds the sidebar over the fixture's controller and records every filter the sidebar
// sends.
class FiltersSidebar : public orvanta::testing::StoreFixture {
protected:
    // The tags are added before the sidebar is built, so the first test reads them in the initial
    // rows without waiting for a rebuild.
    void SetUp() override {
        StoreFixture::SetUp();
        addTag(std::string("Client"), std::string("FF0000"), 1);
        addTag(std::string(""), std::nullopt, 2);
        sidebar_ = std::make_unique<FiltersViewController>(controller());
        // A tall outline gives the rows room, so the rows the tests click and measure get real
        // rectangles inside the viewport.
        sidebar_->resize(240, 900);
        // Only the title of each sent filter is kept, so a test can compare the whole order of
        // sends as a vector of strings.
        sidebar_->onFilterChanged = [this](const Filter& filter) { sent_.push_back(filter.title()); };
    }
    // Tears down in the reverse order of SetUp: the sidebar, built over the fixture's controller,
    // goes before the fixture does.
    void TearDown() override {
        sidebar_.reset();
        StoreFixture::TearDown();
    }

    // Walks rows from 0 until `elementAt` returns null and returns the first match, or -1. Two
    // rows share the title "" (the spacer and the unnamed tag), so `rowTitled("")` gives the
    // spacer at row 0.
    int rowTitled(const std::string& title) const {
        for (int row = 0; sidebar_->elementAt(row); ++row)
            if (sidebar_->elementAt(row)->title() == title)
                return row;
        return -1;
    }
    // The same walk as `rowTitled`, collecting every title in row order.
    std::vector<std::string> rows() const {
        std::vector<std::string> titles;
        for (int row = 0; sidebar_->elementAt(row); ++row)
            titles.push_back(sidebar_->elementAt(row)->title());
        return titles;
    }
    // Steps down from the top index with `indexBelow`, so `row` counts rows as the outline shows
    // them, children of expanded rows included. A row past the end yields an invalid index.
    QModelIndex indexAt(int row) const {
        QModelIndex index = sidebar_->model()->index(0, 0);
        for (int r = 0; r < row; ++r)
            index = sidebar_->outlineView()->indexBelow(index);
        return index;
    }
    // Height in pixels of the row as the outline draws it, which is where the row height rules
    // show.
    int visualHeight(int row) const { return sidebar_->outlineView()->visualRect(indexAt(row)).height(); }
    // Clicks the centre of the row's rectangle in the viewport, reached by the same `indexBelow`
    // walk as `indexAt`. A negative row clicks the first row, since the loop does not run.
    void click(int row) {
        QModelIndex index = sidebar_->model()->index(0, 0);
        for (int r = 0; r < row; ++r)
            index = sidebar_->outlineView()->indexBelow(index);
        const QRect rect = sidebar_->outlineView()->visualRect(index);
        QTest::mouseClick(sidebar_->outlineView()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<FiltersViewController> sidebar_;
    std::vector<std::string> sent_;
};

// Checks the section order, using the first four and last three titles, and the row heights. The
// spacer and the unnamed tag are both 8 high, while ordinary rows and named tags are 32.
TEST_F(FiltersSidebar, RowsComeInTheirSectionsWithTheirHeights) {
    sidebar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar_.get()));
    const std::vector<std::string> titles = rows();
    // Guards the two slices below from reading outside the vector.
    ASSERT_GE(titles.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
              (std::vector<std::string>{"", "All", "Favorites", "Types"}));
    EXPECT_EQ(std::vector<std::string>(titles.end() - 3, titles.end()),
              (std::vector<std::string>{"Personal Tags", "Client", ""}));
    EXPECT_EQ(visualHeight(0), 8);
    EXPECT_EQ(visualHeight(1), 32);
    EXPECT_EQ(visualHeight(rowTitled("Client")), 32);
    // The last row is the tag with the empty name. It is as short as the spacer, not as tall as
    // "Client".
    EXPECT_EQ(visualHeight(static_cast<int>(titles.size()) - 1), 8) << "a tag without name";
    EXPECT_TRUE(sidebar_->outlineView()->selectionModel()->selectedRows().isEmpty()) << "nothing chosen at start";
}

// A chosen row sends its filter once per click, in click order. Clicking a header clears the
// selection instead of choosing it.
TEST_F(FiltersSidebar, ChoosingARowSendsItsFilterAndHeadersClearTheSelection) {
    sidebar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar_.get()));
    click(rowTitled("All"));
    click(rowTitled("Applications"));
    click(rowTitled("Client"));
    EXPECT_EQ(sent_, (std::vector<std::string>{"All", "Applications", "Client"}));
    click(rowTitled("Types"));
    EXPECT_TRUE(sidebar_->outlineView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(sent_.size(), 3u) << "a header sends nothing";
}

// The menu opens on tag rows and below the rows only; deleting acts on the tag clicked, and when
// that tag was the chosen row the sidebar falls back to all items.
TEST_F(FiltersSidebar, TheTagMenuDeletesTheClickedTagAndFallsBackToAll) {
    // `menuWillOpen` takes a row number and returns null where no menu opens (a plain filter row
    // or a header). Row -1 stands for the space below the rows.
    sidebar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar_.get()));
    EXPECT_EQ(sidebar_->menuWillOpen(rowTitled("All")), nullptr);
    EXPECT_EQ(sidebar_->menuWillOpen(rowTitled("Types")), nullptr);
    QMenu* below = sidebar_->menuWillOpen(-1);
    ASSERT_NE(below, nullptr);
    int created = 0;
    // The closure is set after the menu was built and is still called, so the action reads
    // `onCreateTag` when it fires, not when the menu is made.
    sidebar_->onCreateTag = [&] { ++created; };
    widgets::actionWithTag(below, FiltersViewController::createTagTag)->trigger();
    EXPECT_EQ(created, 1);
    widgets::actionWithTag(below, FiltersViewController::deleteTagTag)->trigger();
    // Lets queued work run, so a deletion, had one been started, would already show in the rows
    // checked next.
    settle();
    EXPECT_EQ(rowTitled("Client") >= 0, true) << "deleting below the rows does nothing";

    click(rowTitled("Client"));
    ASSERT_EQ(sent_.back(), "Client");
    // The menu is opened on "Client" while it is the chosen row, which is the case where deleting
    // must fall back to "All".
    QMenu* menu = sidebar_->menuWillOpen(rowTitled("Client"));
    ASSERT_NE(menu, nullptr);
    // Another tag arrives meanwhile and the rows are rebuilt: the menu still deletes "Client".
    addTag(std::string("Aardvark"), std::string("00FF00"), 0);
    // Polls until the rebuilt rows hold the new tag, so the rebuild has happened before the delete
    // action fires.
    ASSERT_TRUE(waitUntil([&] { return rowTitled("Aardvark") >= 0; }));
    widgets::actionWithTag(menu, FiltersViewController::deleteTagTag)->trigger();
    // The deletion shows up only after the rows rebuild, hence the wait rather than an immediate
    // check.
    ASSERT_TRUE(waitUntil([&] { return rowTitled("Client") == -1; }));
    EXPECT_GE(rowTitled("Aardvark"), 0);
    // The fallback both sends the "All" filter and selects its row.
    EXPECT_EQ(sent_.back(), "All");
    EXPECT_EQ(sidebar_->elementAt(sidebar_->outlineView()->selectedRow())->title(), "All");
}

// A tag named with line feeds, a carriage return, an escape, a tab and the line and paragraph
// separators: its row shows the name on one line as the log writes it, as tall as any row, and is
// drawn as the row of a tag named with those escapes.
TEST_F(FiltersSidebar, ATagsNameShowsOnOneLineAsTheLogWritesIt) {
    // The second tag's name is the expected one-line form of the first, typed out literally, so
    // the two rows should show the same text and the same pixels.
    const std::string hostile = "Two\nLines\r\x1b[2J\tx\u2028y\u2029z";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09x\\xE2\\x80\\xA8y\\xE2\\x80\\xA9z";
    // Both tags get the same colour, so any difference between the drawn rows can only come from
    // their names.
    addTag(hostile, std::string("00FF00"), 3);
    addTag(escaped, std::string("00FF00"), 4);
    sidebar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar_.get()));
    ASSERT_TRUE(waitUntil([&] { return rowTitled(hostile) >= 0 && rowTitled(escaped) >= 0; }));
    const QModelIndex shown = indexAt(rowTitled(hostile));
    const QModelIndex written = indexAt(rowTitled(escaped));
    // `trimmed` drops any whitespace around the shown text, so only the name itself is compared.
    EXPECT_EQ(shown.data().toString().trimmed().toStdString(), escaped);
    // The raw line feeds must not make the row taller than the 32 of an ordinary tag row.
    EXPECT_EQ(visualHeight(rowTitled(hostile)), 32);
    const KeyHandlingOutlineView& outline = *sidebar_->outlineView();
    // Grabs only the row's rectangle from the viewport, so the two images cover the same size and
    // can be compared pixel for pixel.
    const auto drawn = [&](const QModelIndex& index) {
        return outline.viewport()->grab(outline.visualRect(index)).toImage();
    };
    EXPECT_TRUE(drawn(shown) == drawn(written)) << "drawn as the escapes";
}

// On an expandable row the first Right expands it and the next one hands focus to the right. On a
// row with nothing to expand, Right hands focus over at once. Return never does.
TEST_F(FiltersSidebar, TheRightArrowExpandsApplicationsThenMovesTheFocus) {
    sidebar_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar_.get()));
    int switches = 0;
    sidebar_->onSwitchToRight = [&] { ++switches; };
    // The keys are sent to the outline view, which must hold focus for the sidebar's key handling
    // to see them.
    sidebar_->acceptFirstResponder();
    ASSERT_TRUE(sidebar_->outlineView()->hasFocus());
    // Row count before expanding, so growth shows that the first Right expanded "Applications"
    // instead of switching.
    const std::size_t before = rows().size();
    sidebar_->selectRow(rowTitled("Applications"));
    QTest::keyClick(sidebar_->outlineView(), Qt::Key_Right);
    EXPECT_EQ(switches, 0);
    EXPECT_GT(rows().size(), before) << "expanded";
    QTest::keyClick(sidebar_->outlineView(), Qt::Key_Right);
    EXPECT_EQ(switches, 1);
    sidebar_->selectRow(rowTitled("Favorites"));
    QTest::keyClick(sidebar_->outlineView(), Qt::Key_Right);
    EXPECT_EQ(switches, 2);
    // The count stays at 2: Return is not one of the keys that switch focus.
    QTest::keyClick(sidebar_->outlineView(), Qt::Key_Return);
    EXPECT_EQ(switches, 2);
}

} // namespace
} // namespace orvanta::sidebar
