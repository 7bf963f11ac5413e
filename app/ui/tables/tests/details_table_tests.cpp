// The details tables' base: height from the rows, hiding with its container, no selection.
#include "app/ui/tables/details_table_view_controller.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A minimal subclass: it keeps a list of names and fills one plain item per name, which is enough
// to exercise sizing and hiding.
class NamesTable : public orvanta::ui::DetailsTableViewController {
public:
    using DetailsTableViewController::DetailsTableViewController;
    void setNames(std::vector<std::string> names) {
        names_ = std::move(names);
        // `listChanged` reloads and then refreshes, so the height and the hidden state follow each
        // new list at once.
        listChanged();
    }
    int count() const override { return static_cast<int>(names_.size()); }

protected:
    void reloadData() override {
        // Clearing first makes the model hold exactly the new list instead of adding to the
        // previous rows.
        model()->clear();
        for (const std::string& name : names_)
            model()->appendRow(new QStandardItem(QString::fromStdString(name)));
    }

private:
    std::vector<std::string> names_;
};

TEST(DetailsTable, IsAsTallAsItsRowsAndHidesWithItsContainerWhenEmpty) {
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    auto* table = new NamesTable(&container);
    layout->addWidget(table);
    container.show();
    // `setRowHeight` refreshes as well. With no names yet, this hides the table and the container
    // until the first list arrives.
    table->setRowHeight(24);

    table->setNames({"a", "b", "c"});
    // Three rows of 24 give 72, with nothing added for frame or header.
    EXPECT_EQ(table->heightConstraint(), 72);
    EXPECT_EQ(table->tableView()->height(), 72);
    EXPECT_FALSE(table->isHidden());
    EXPECT_FALSE(container.isHidden());
    EXPECT_EQ(table->model()->rowCount(), 3);

    table->setNames({});
    EXPECT_EQ(table->heightConstraint(), 0);
    // An empty list sets the fixed height to 0 and hides both the table and the container it sits
    // in.
    EXPECT_TRUE(table->isHidden());
    EXPECT_TRUE(container.isHidden());

    table->setNames({"d"});
    EXPECT_EQ(table->heightConstraint(), 24);
    // Hiding is undone as soon as rows come back: one row gives 24.
    EXPECT_FALSE(table->isHidden());
    EXPECT_FALSE(container.isHidden());
}

TEST(DetailsTable, WithoutAContainerOnlyTheTableHides) {
    NamesTable table;
    table.setNames({});
    EXPECT_TRUE(table.isHidden());
    // With no parent widget, `refresh` has no container to hide, so only the table hides.
    EXPECT_EQ(table.parentWidget(), nullptr);
}

TEST(DetailsTable, ClickingOrKeyingIntoARowSelectsNothing) {
    NamesTable table;
    table.resize(300, 200);
    table.setNames({"a", "b"});
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QTableView* view = table.tableView();
    const QRect row = view->visualRect(table.model()->index(1, 0));
    // Every route is tried in turn: a click on the centre of the second row, the Down arrow,
    // Ctrl+A, and `selectAll()` from code. None may leave a selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    view->selectAll();
    EXPECT_FALSE(view->selectionModel()->hasSelection());
    EXPECT_FALSE(table.shouldSelectRow(0));
}

TEST(DetailsTable, HeaderAndInsetAreAdjustable) {
    NamesTable table;
    table.setHeaderHeight(16);
    table.setLeftOffset(8);
    EXPECT_EQ(table.headerHeight(), 16);
    EXPECT_EQ(table.leftOffset(), 8);
}

} // namespace
