// A header and a table without scrolling, selection or focus, sized to its rows.
#include "app/ui/tables/details_table_view_controller.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::ui {

namespace {

constexpr int kDefaultRowHeight = 24;
constexpr int kDefaultHeaderHeight = 22;
constexpr int kDefaultLeftOffset = 0;

// Names are cut in the middle, keeping both ends; the columns after them hold lists (platforms),
// cut at the end so that what shows reads from the start.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = index.column() == 0 ? Qt::ElideMiddle : Qt::ElideRight;
    }
};

// A table whose every attempt to select a row is refused, by mouse and by keyboard alike, and
// whose columns share its width with the names first (`fitColumns`).
class UnselectableTableView : public QTableView {
public:
    UnselectableTableView(const DetailsTableViewController& owner, QWidget* parent)
        : QTableView(parent), owner_(owner) {}

    // The names are what the table is read for: the first column gets the width of its longest
    // name (the whole width at most), then each other column as much of its content's width as is
    // left, and the first column whatever remains after them. So with room enough every column
    // shows whole and the names take the free width; with too little, the other columns are cut
    // before any name is.
    void fitColumns() {
        const int columns = model() ? model()->columnCount() : 0;
        if (columns == 0)
            return;
        const int room = std::max(viewport()->width(), 0);
        const int names = std::min(sizeHintForColumn(0), room);
        int left = room - names;
        for (int column = 1; column < columns; ++column) {
            const int width = std::clamp(sizeHintForColumn(column), 0, left);
            setColumnWidth(column, width);
            left -= width;
        }
        setColumnWidth(0, names + left);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        fitColumns();
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (index.isValid() && !owner_.shouldSelectRow(index.row()))
            return QItemSelectionModel::NoUpdate;
        return QTableView::selectionCommand(index, event);
    }

private:
    const DetailsTableViewController& owner_;
};

} // namespace

DetailsTableViewController::DetailsTableViewController(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(kDefaultLeftOffset, 0, 0, 0);
    layout_->setSpacing(0);

    header_ = new QWidget(this);
    header_->setFixedHeight(kDefaultHeaderHeight);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLabel_ = new QLabel(header_);
    headerLabel_->setTextFormat(Qt::PlainText);
    QFont bold = headerLabel_->font();
    bold.setBold(true);
    headerLabel_->setFont(bold);
    headerLayout->addWidget(headerLabel_);
    layout_->addWidget(header_);

    model_ = new QStandardItemModel(this);
    tableView_ = new UnselectableTableView(*this, this);
    tableView_->setModel(model_);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    tableView_->setFocusPolicy(Qt::NoFocus);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setShowGrid(false);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setWordWrap(false);
    tableView_->setItemDelegate(new CellDelegate(tableView_));
    // The table sizes its columns itself (`fitColumns`): the hidden header's own sizing would
    // count its section titles and keep a minimum width for every column.
    tableView_->horizontalHeader()->hide();
    tableView_->horizontalHeader()->setMinimumSectionSize(0);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->verticalHeader()->setMinimumSectionSize(1);
    tableView_->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    tableView_->setFixedHeight(0);
    tableView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_->addWidget(tableView_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int DetailsTableViewController::heightConstraint() const {
    return tableView_->minimumHeight();
}

int DetailsTableViewController::headerHeight() const {
    return header_->minimumHeight();
}

void DetailsTableViewController::setHeaderHeight(int height) {
    header_->setFixedHeight(height);
}

int DetailsTableViewController::leftOffset() const {
    return layout_->contentsMargins().left();
}

void DetailsTableViewController::setLeftOffset(int offset) {
    QMargins margins = layout_->contentsMargins();
    margins.setLeft(offset);
    layout_->setContentsMargins(margins);
}

int DetailsTableViewController::rowHeight() const {
    return tableView_->verticalHeader()->defaultSectionSize();
}

void DetailsTableViewController::setRowHeight(int height) {
    tableView_->verticalHeader()->setDefaultSectionSize(height);
    refresh();
}

void DetailsTableViewController::refresh() {
    static_cast<UnselectableTableView*>(tableView_)->fitColumns();
    tableView_->setFixedHeight(rowHeight() * count());
    const bool empty = count() == 0;
    setHidden(empty);
    if (QWidget* container = parentWidget())
        container->setHidden(empty);
}

bool DetailsTableViewController::shouldSelectRow(int) const {
    return false;
}

QWidget* DetailsTableViewController::cellWidget(int row) const {
    return tableView_->indexWidget(model_->index(row, 0));
}

int DetailsTableViewController::rowHolding(const QWidget* widget) const {
    if (widget == nullptr)
        return -1;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const QWidget* cell = cellWidget(row); cell != nullptr && (cell == widget || cell->isAncestorOf(widget)))
            return row;
    return -1;
}

void DetailsTableViewController::listChanged() {
    reloadData();
    refresh();
}

} // namespace orvanta::ui
