// The main window's left pane: the sidebar rows in an outline, the filter of the chosen row, the
// tag menu, and the right arrow that hands the focus to the item list.
#pragma once

#include "app/sidebar/filters.h"

#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QStandardItemModel;

namespace widgets {
class ArrayController;
}
namespace orvanta {
class ProjectsController;
}

namespace orvanta::sidebar {

/// The outline of the sidebar: while it has the focus, Return and keypad Enter call
/// `onReturnKeyDown` (handled even when unset); the arrows call their closure, which answers
/// whether it handled the key (handled when unset), else the outline handles them itself.
class KeyHandlingOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit KeyHandlingOutlineView(QWidget* parent = nullptr);

    std::function<void(int selectedRow)> onReturnKeyDown;
    std::function<bool(int selectedRow)> onLeftKeyDown;
    std::function<bool(int selectedRow)> onRightKeyDown;

    /// The row of the selection in the outline's visible rows; -1 without one.
    int selectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class FiltersViewController : public QWidget {
    Q_OBJECT
public:
    /// The role under which a row gives its element, as a `const FilterElement*`.
    static constexpr int ElementRole = Qt::UserRole + 30;
    static constexpr int createTagTag = 1;
    static constexpr int deleteTagTag = 2;

    explicit FiltersViewController(ProjectsController& controller, QWidget* parent = nullptr);
    ~FiltersViewController() override;

    std::function<void()> onSwitchToRight;
    std::function<void(const Filter&)> onFilterChanged;
    std::function<void()> onCreateTag;

    const std::vector<FilterElement>& filterElements() const { return filterElements_; }
    KeyHandlingOutlineView* outlineView() const { return outlineView_; }
    QStandardItemModel* model() const { return model_; }

    /// 32 for a titled row, 8 for an untitled one.
    static int rowHeight(const FilterElement& element);
    /// Wide enough for each of its own rows whole (those under a closed row too) beside a scroll
    /// bar. A personal tag's name, the user's, is cut instead: no tag widens the window.
    QSize minimumSizeHint() const override;
    /// The outline takes the focus when the sidebar is in a window.
    void acceptFirstResponder();

    /// The tag menu for the row clicked (-1: below the rows); none on rows other than tags. Its
    /// delete item acts on the tag clicked, by its identifier, even when the rows are rebuilt.
    QMenu* menuWillOpen(int clickedRow);
    /// The element of a visible row; null for none.
    const FilterElement* elementAt(int visibleRow) const;
    /// Selects the visible row as a click does.
    void selectRow(int visibleRow);

private:
    void rebuild();
    void selectionChanged();
    bool rightKey(int selectedRow);

    ProjectsController& controller_;
    std::vector<FilterElement> filterElements_;
    std::unique_ptr<widgets::ArrayController> tags_;
    KeyHandlingOutlineView* outlineView_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QMenu* menu_ = nullptr;
    bool rebuilding_ = false;
    std::optional<persistence::ObjectID> selectedTag_;
    std::optional<std::string> selectedTitle_;
};

} // namespace orvanta::sidebar
