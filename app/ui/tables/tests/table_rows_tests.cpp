// The details tables' rows: how the columns share the width, finding the row of a cell's button,
// pictures that keep names in line, and the package row's layout with and without its picture.
#include "app/ui/plain_text.h"
#include "app/ui/tables/details_table_view_controller.h"
#include "app/ui/tables/table_rows.h"
#include "app/ui/testing/shown_text.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace orvanta;

// A table whose rows are cells with a button inside a frame, as the package rows are.
class ButtonsTable : public ui::DetailsTableViewController {
public:
    using DetailsTableViewController::DetailsTableViewController;
    void setTitles(std::vector<std::string> titles) {
        titles_ = std::move(titles);
        listChanged();
    }
    int count() const override { return static_cast<int>(titles_.size()); }
    // `cellWidget` is the outer cell, and `findChild` searches nested children, so it reaches the
    // button inside the frame.
    QPushButton* button(int row) const { return cellWidget(row)->findChild<QPushButton*>(); }

protected:
    void reloadData() override {
        model()->clear();
        // `clear()` also drops the column count, so the single column is set again before rows are
        // added.
        model()->setColumnCount(1);
        // The rows must exist first, because `setIndexWidget` needs a valid index for each one.
        for (int row = 0; row < count(); ++row)
            model()->appendRow(ui::tableTextItem(""));
        for (int row = 0; row < count(); ++row) {
            // The button sits two levels deep (cell, then frame, then button). `rowHolding` must
            // therefore match ancestors, not only the cell itself.
            auto* cell = new QWidget;
            auto* frame = new QWidget(cell);
            new QPushButton(QString::fromStdString(titles_[static_cast<std::size_t>(row)]), frame);
            // The view takes ownership of the index widget, so the cell is never deleted here.
            tableView()->setIndexWidget(model()->index(row, 0), cell);
        }
    }

private:
    std::vector<std::string> titles_;
};

// A table of names with their platforms, as the targets and the workspace's projects are; with
// `platformsColumn` false, names alone.
class PlatformsTable : public ui::DetailsTableViewController {
public:
    using DetailsTableViewController::DetailsTableViewController;
    void setRows(std::vector<std::pair<std::string, std::string>> rows, bool platformsColumn) {
        rows_ = std::move(rows);
        platformsColumn_ = platformsColumn;
        listChanged();
    }
    int count() const override { return static_cast<int>(rows_.size()); }

protected:
    void reloadData() override {
        model()->clear();
        // The column count is fixed before appending, so a names-only table never gets a second
        // column, even an empty one.
        model()->setColumnCount(platformsColumn_ ? 2 : 1);
        for (const auto& [name, platforms] : rows_) {
            // With no image, `tableIconItem` supplies a transparent placeholder picture, as rows
            // without a picture have in the app.
            QList<QStandardItem*> row{ui::tableIconItem(std::nullopt, name)};
            if (platformsColumn_)
                row.append(ui::tablePlatformsItem(platforms));
            model()->appendRow(row);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> rows_;
    bool platformsColumn_ = true;
};

// The names are read first: a name shows whole whenever the table is as wide as it, and the
// platforms give way (cut, their whole text in the tip) when both do not fit; with room enough the
// platforms show whole and the names take the rest. No text makes the table ask for more width.
TEST(TableRows, NamesShowWholeBeforeThePlatformsAndTakeTheFreeWidth) {
    const std::string longName = "NotificationServiceExtension";
    const std::string allPlatforms = "iOS, macOS, Mac Catalyst, tvOS, watchOS";
    // The loop repeats the 41-character "all platforms, " text 15 times, which gives 615
    // characters, the first length of at least 600.
    std::string endless;
    while (endless.size() < 600)
        endless += allPlatforms + ", ";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        bool platformsColumn;
    };
    const Case cases[] = {
        {"platforms on every row", {{longName, "iOS, watchOS"}, {"App", allPlatforms}}, true},
        {"no row names a platform", {{longName, ""}, {"App", ""}}, true},
        {"a names column alone", {{longName, ""}, {"App", ""}}, false},
        {"a platforms text wider than any window", {{longName, endless}, {"App", "iOS"}}, true},
    };
    // The minimum width of a window around a table of short texts.
    int shortTextsMinimum = 0;
    {
        // The baseline is a window around a single short row. Every case below must need exactly
        // this minimum width, however long its texts.
        QWidget window;
        auto* table = new PlatformsTable(&window);
        (new QVBoxLayout(&window))->addWidget(table);
        table->setRows({{"App", "iOS"}}, true);
        shortTextsMinimum = window.minimumSizeHint().width();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* table = new PlatformsTable(&window);
        (new QVBoxLayout(&window))->addWidget(table);
        table->setRows(c.rows, c.platformsColumn);
        // This is checked before the window is shown. The table asks for no width of its own, so
        // even the 615-character list leaves the minimum unchanged.
        EXPECT_EQ(window.minimumSizeHint().width(), shortTextsMinimum);
        window.resize(200, 120);
        // The window is shown before any size hints are read, so the view measures with real
        // geometry, fonts and icons.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QAbstractItemView& view = *table->tableView();
        const int columns = table->model()->columnCount();
        const int names = view.sizeHintForColumn(0);
        int others = 0;
        for (int column = 1; column < columns; ++column)
            others += view.sizeHintForColumn(column);

        struct Room {
            const char* what;
            int width;
        };
        // Suppose names is 200 and others is 150. The four viewport widths are then 354, 550, 275
        // and 100. Only the first two have room for every column whole.
        const Room rooms[] = {
            {"just room enough for every row whole", names + others + 4},
            {"much more", names + others + 200},
            {"room for the names and part of the platforms", names + others / 2},
            {"less than the longest name", names / 2},
        };
        for (const Room& r : rooms) {
            SCOPED_TRACE(r.what);
            // The window's width minus the viewport's width is the chrome around the viewport.
            // Adding `r.width` makes the viewport exactly that wide: with a window of 200 and a
            // viewport of 180, a width of 354 needs a window of 374.
            window.resize(window.width() - view.viewport()->width() + r.width, 120);
            // Processing events delivers the resize to the view, whose `resizeEvent` runs
            // `fitColumns` before anything is measured.
            QApplication::processEvents();
            const int room = view.viewport()->width();
            ASSERT_EQ(room, r.width);
            int given = 0;
            for (int column = 0; column < columns; ++column)
                given += table->tableView()->columnWidth(column);
            // `fitColumns` gives column 0 the names' width plus whatever the others left, so the
            // widths always add up to the viewport.
            EXPECT_EQ(given, room) << "the columns fill the table, no more";
            // With names at 200 and room at 100, column 0 gets min(200, 100) = 100 and every other
            // column is clamped to 0. The name takes all there is before anything else.
            EXPECT_GE(table->tableView()->columnWidth(0), std::min(names, room)) << "a name is cut";
            for (int column = 1; column < columns; ++column) {
                const int width = table->tableView()->columnWidth(column);
                if (room >= names + others) {
                    EXPECT_EQ(width, view.sizeHintForColumn(column)) << "as wide as its content";
                } else {
                    // With room 275 and names 200, there are 75 left, so the platforms column is
                    // clamped to at most 75.
                    EXPECT_LE(width, std::max(room - names, 0)) << "what the names leave";
                }
            }
        }
        // None of these texts holds a control character, so the one-line text the tip is built
        // from equals the raw text compared here.
        if (c.platformsColumn) {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                EXPECT_EQ(table->model()->index(row, 1).data(Qt::ToolTipRole).toString(),
                          ui::plainToolTip(QString::fromStdString(c.rows[std::size_t(row)].second)));
            }
        }
    }
}

TEST(TableRows, TheRowOfAWidgetIsFoundWhetherOrNotTheTableIsOnScreen) {
    // `rowHolding` goes by cell widgets and their ancestry, not by geometry, so it must give the
    // same rows whether or not the window was ever shown.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "never shown");
        QWidget window;
        auto* table = new ButtonsTable(&window);
        (new QVBoxLayout(&window))->addWidget(table);
        table->setRowHeight(38);
        table->setTitles({"a", "b", "c"});
        if (shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        QWidget outside;
        // The cases are: buttons in rows 0 and 2, row 1's cell itself, the frame between that cell
        // and its button, an unrelated widget, null, and the table view. The view is an ancestor
        // of the cells rather than inside one, so it has no row.
        const std::pair<const QWidget*, int> cases[] = {
            {table->button(0), 0},   {table->button(2), 2},      {table->cellWidget(1), 1},
            {table->button(1)->parentWidget(), 1}, {&outside, -1}, {nullptr, -1}, {table->tableView(), -1},
        };
        for (const auto& [widget, row] : cases)
            EXPECT_EQ(table->rowHolding(widget), row);
    }
}

TEST(TableRows, ARowOfAnEarlierListHasNoRowOnceTheListIsSetAgain) {
    ButtonsTable table;
    table.setTitles({"a", "b"});
    // A `QPointer` becomes null once the old button is deleted, so it can be checked safely
    // afterwards.
    QPointer<QPushButton> old = table.button(1);
    table.setTitles({"c", "d"});
    // This flushes deferred deletions. If setting the list again scheduled the old cells for
    // deletion, they are gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // If the old button survives, it must still map to no row, because it belongs to no cell of
    // the new list.
    if (old) {
        EXPECT_EQ(table.rowHolding(old), -1);
    }
    // The new list's second button is found in row 1.
    EXPECT_EQ(table.rowHolding(table.button(1)), 1);
}

TEST(TableRows, EveryNameCellHasAPictureOfTheSameSizeSoNamesStayInLine) {
    // The cases cover a drawn image, a name that matches no image, and no image at all. Each must
    // yield a non-null 16 by 16 icon.
    const std::pair<const char*, std::optional<ImageReference>> cases[] = {
        {"a drawn image", ImageReference::named("swiftPackage")},
        {"an unknown image", ImageReference::named("no-such-image")},
        {"no image", std::nullopt},
    };
    for (const auto& [what, image] : cases) {
        SCOPED_TRACE(what);
        std::unique_ptr<QStandardItem> item(ui::tableIconItem(image, "Name"));
        EXPECT_EQ(item->text(), QStringLiteral("Name"));
        ASSERT_FALSE(item->icon().isNull());
        EXPECT_EQ(item->icon().pixmap(QSize(ui::kTableIconSide, ui::kTableIconSide)).size(),
                  QSize(ui::kTableIconSide, ui::kTableIconSide));
    }
    std::unique_ptr<QStandardItem> none(ui::tableIconItem(std::nullopt, "Name"));
    // Pixel (8, 8) lies inside the 16-pixel square. An alpha of 0 there shows the placeholder is
    // transparent, not filled.
    EXPECT_EQ(none->icon().pixmap(QSize(ui::kTableIconSide, ui::kTableIconSide)).toImage().pixelColor(8, 8).alpha(), 0);
}

// A name or platform list with a line feed, a carriage return, an escape or a tab shows on one
// line of its row, as the log writes those, and is drawn as the row of those escapes.
TEST(TableRows, ControlCharactersInATextShowOnOneLineAsTheLogWritesThem) {
    const auto table = [](const std::string& name, const std::string& platforms) {
        auto made = std::make_unique<PlatformsTable>();
        made->setRows({{name, platforms}, {"Second", "iOS"}}, true);
        made->resize(500, 200);
        made->show();
        return made;
    };
    // The name holds a line feed, a carriage return, an escape sequence and a tab, and the
    // platforms hold a line feed.
    const auto hostile = table("Two\nLines\r\x1b[2J\tApp", "iOS\nmacOS");
    // The second table holds as plain text the escapes that `oneLine` is expected to produce for
    // the first, so the two must draw alike.
    const auto escaped = table("Two\\nLines\\x0D\\x1B[2J\\x09App", "iOS\\nmacOS");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hostile.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(escaped.get()));
    const QStandardItemModel& model = *hostile->model();
    EXPECT_EQ(model.item(0, 0)->text().toStdString(), "Two\\nLines\\x0D\\x1B[2J\\x09App");
    EXPECT_EQ(model.item(0, 1)->text().toStdString(), "iOS\\nmacOS");
    EXPECT_EQ(ui::testing::shown(model.item(0, 1)->toolTip()).toStdString(), "iOS\\nmacOS");
    // `tableTextItem` escapes on its own, without a table around it.
    EXPECT_EQ(std::unique_ptr<QStandardItem>(ui::tableTextItem("a\tb"))->text().toStdString(), "a\\x09b");
    // Both tables are 500 by 200 and are compared pixel for pixel. Equal images show that only the
    // escapes are drawn, on one line.
    EXPECT_TRUE(hostile->tableView()->grab().toImage() == escaped->tableView()->grab().toImage())
        << "drawn as the escapes";
}

// Qt breaks a line at the line and paragraph separators as at a line feed: a name holding them
// shows on one line of its row, each as the log writes it, and is drawn as the row of those escapes.
TEST(TableRows, LineAndParagraphSeparatorsInANameShowOnOneLineAsTheLogWritesThem) {
    const auto table = [](const std::string& name) {
        auto made = std::make_unique<PlatformsTable>();
        made->setRows({{name, "iOS"}, {"Second", "iOS"}}, true);
        made->resize(500, 200);
        made->show();
        return made;
    };
    const std::string escaped = "Line\\xE2\\x80\\xA8Para\\xE2\\x80\\xA9App";
    const auto separated = table("Line\u2028Para\u2029App");
    const auto written = table(escaped);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(separated.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(written.get()));
    // The model must hold the escaped form spelled out in `escaped`, not the separators
    // themselves.
    EXPECT_EQ(separated->model()->item(0, 0)->text().toStdString(), escaped);
    EXPECT_TRUE(separated->tableView()->grab().toImage() == written->tableView()->grab().toImage())
        << "drawn as the escapes";
}

TEST(TableRows, CellsCanBeNeitherEditedNorSelected) {
    // Each of the three cell builders is checked for the same two flags.
    const std::pair<const char*, std::function<QStandardItem*()>> builders[] = {
        {"text", [] { return ui::tableTextItem("x"); }},
        {"picture", [] { return ui::tableIconItem(std::nullopt, "x"); }},
        {"platforms", [] { return ui::tablePlatformsItem("iOS"); }},
    };
    for (const auto& [what, build] : builders) {
        SCOPED_TRACE(what);
        std::unique_ptr<QStandardItem> item(build());
        EXPECT_FALSE(item->isEditable());
        EXPECT_FALSE(item->isSelectable());
    }
    std::unique_ptr<QStandardItem> platforms(ui::tablePlatformsItem("iOS, macOS"));
    // Only the platforms cell is aligned to the trailing edge and centred vertically.
    EXPECT_EQ(platforms->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(TableRows, APackageRowPutsItsNameAfterThePictureWhenItHasOne) {
    const ImageReference package = ImageReference::named("swiftPackage");
    // With a picture, the name starts at 4 (margin) + 16 (picture) + 4 (the picture's extra width)
    // = 24. Without one, it starts at 4.
    const std::pair<const ImageReference*, int> cases[] = {{&package, 4 + ui::kTableIconSide + 4}, {nullptr, 4}};
    for (const auto& [picture, nameStart] : cases) {
        SCOPED_TRACE(picture ? "with a picture" : "without a picture");
        QWidget cell;
        auto* name = new QLabel(QStringLiteral("Alamofire"), &cell);
        auto* repository = new QLabel(QStringLiteral("https://github.com/Alamofire/Alamofire"), &cell);
        // A vertical margin of 1 leaves room for both labels in the 38-pixel cell.
        QPushButton* button = ui::layOutPackageCell(cell, name, repository, picture, 1);
        cell.resize(320, 38);
        cell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
        EXPECT_GE(name->x(), nameStart);
        // Up to 11 pixels of slack are allowed for the layout's spacing between the picture and
        // the labels.
        EXPECT_LT(name->x(), nameStart + 12);
        EXPECT_EQ(repository->x(), name->x());
        EXPECT_GT(repository->y(), name->y());
        // The repository label was scaled to 0.85 of its size, so it is smaller than the untouched
        // name.
        EXPECT_LT(repository->font().pointSizeF(), name->font().pointSizeF());
        // `name->x() + name->width() - 1` is the name's last pixel, so the button must start to
        // the right of it.
        EXPECT_GT(button->x(), name->x() + name->width() - 1);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Open Repository"));
        // The button is parented to the cell itself, which is what lets `rowHolding` find its row
        // through the cell.
        EXPECT_EQ(button->parentWidget(), &cell);
    }
}

} // namespace
