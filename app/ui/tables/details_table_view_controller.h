// The shape of the small details tables (targets, package dependencies, a workspace's projects):
// a header above a table that is exactly as tall as its rows, whose rows cannot be selected, whose
// first column (the name) is served first and takes the width the others leave, and that hides
// itself and its container when it has no rows.
#pragma once

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

namespace orvanta::ui {

/// The base of the details tables of the main window and of the preview. A subclass keeps the
/// list, fills `model()` from it in `reloadData()` and calls `listChanged()` when the list is set.
/// The first column gets the width of its longest text first; every other column as much of the
/// width of its content as is left; the first column takes what remains. The table asks for no
/// width of its own, however long its texts.
class DetailsTableViewController : public QWidget {
    Q_OBJECT
public:
    explicit DetailsTableViewController(QWidget* parent = nullptr);

    QTableView* tableView() const { return tableView_; }
    QLabel* headerLabel() const { return headerLabel_; }
    QStandardItemModel* model() const { return model_; }

    /// The table's fixed height, set by `refresh()`.
    int heightConstraint() const;
    /// The height of the header area above the table.
    int headerHeight() const;
    void setHeaderHeight(int height);
    /// The leading inset of the table and its header.
    int leftOffset() const;
    void setLeftOffset(int offset);
    /// Every row's height.
    int rowHeight() const;
    void setRowHeight(int height);

    /// Sizes the table to its rows (row height × count, nothing added) and hides this view, and the
    /// container it sits in, exactly when there are no rows.
    virtual void refresh();

    /// Rows are never selected.
    virtual bool shouldSelectRow(int row) const;

    /// The number of elements in the list.
    virtual int count() const = 0;

    /// The widget that stands in the row's first cell, if any.
    QWidget* cellWidget(int row) const;
    /// The row whose cell widget is or holds `widget` (a row's button, say); -1 when none does.
    int rowHolding(const QWidget* widget) const;

protected:
    /// Fills the model from the list, one row per element in list order.
    virtual void reloadData() = 0;
    /// To be called by a subclass after it stored a new list: reloads, then refreshes.
    void listChanged();

private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QTableView* tableView_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};

} // namespace orvanta::ui
