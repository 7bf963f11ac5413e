/*
 * Shows the sidebar outline and reports the chosen row's filter. FiltersBuilder's elements are
 * kept in filterElements_, and each model item holds a raw pointer to its element under
 * ElementRole. FilterRowDelegate draws rows from those elements. An ArrayController over the
 * stored tags calls rebuild on every change. The chosen row is saved as a tag identifier or a
 * title, so a rebuild can select it again. Rows are addressed as "visible rows": the count of
 * indexBelow steps from the top, which skips the children of collapsed rows.
 */
#include "app/sidebar/filters_view_controller.h"

#include "app/ui/images.h"
#include "index/controller/projects_controller.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/one_line.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvanta::sidebar {

namespace {

// Reads back the pointer that append stored; an index without that data gives a null pointer.
const FilterElement* elementOf(const QModelIndex& index) {
    return static_cast<const FilterElement*>(index.data(FiltersViewController::ElementRole).value<void*>());
}

class FilterRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the default width and takes the height from rowHeight. An index without an element
    // gets height 0.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const FilterElement* element = elementOf(index);
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                element ? FiltersViewController::rowHeight(*element) : 0};
    }
    // Headers and tag rows are drawn here; every other row is painted by the base class alone.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const FilterElement* element = elementOf(index);
        if (element == nullptr)
            return;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // A header gets no base paint, so it never shows a selection background. Its text is bold,
        // dimmed to 55% alpha and 0.85 of the point size (13pt becomes 11.05pt), set 4 px in from
        // the left and 4 px up from the bottom.
        if (element->cellIdentifier() == FilterElement::headerCellIdentifier) {
            QFont font = item.font;
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            painter->save();
            painter->setFont(font);
            QColor color = option.palette.color(QPalette::Text);
            color.setAlphaF(0.55f);
            painter->setPen(color);
            painter->drawText(option.rect.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom, item.text);
            painter->restore();
            return;
        }
        // The base paint draws the tag's name after the five spaces append puts before it. The
        // 12×12 dot then fills that gap, 4 px from the left and centred on the row.
        if (element->color()) {
            QStyledItemDelegate::paint(painter, item, index);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(ui::qColor(*element->color()));
            const QRect dot(option.rect.left() + 4, option.rect.center().y() - 6, 12, 12);
            painter->drawEllipse(dot);
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, item, index);
    }
};

// Builds items recursively, children under their parent. The stored pointer is only valid while
// filterElements_ holds the element, which is why rebuild clears the model before replacing the
// vector.
void append(QStandardItem* parent, const FilterElement& element) {
    // A tag's name is the user's: a line feed in it would draw the row on two lines.
    auto* item = new QStandardItem(widgets::oneLine(element.title()));
    item->setData(QVariant::fromValue(static_cast<void*>(const_cast<FilterElement*>(&element))),
                  FiltersViewController::ElementRole);
    if (element.tooltip())
        item->setToolTip(QString::fromStdString(*element.tooltip()));
    if (!element.image().isNull())
        item->setIcon(element.image());
    // Room for the colour dot the delegate paints over the start of a tag row.
    if (element.color())
        item->setText(QStringLiteral("     ") + item->text());
    item->setEditable(false);
    // Headers cannot be chosen: a click on one clears the selection.
    item->setSelectable(element.isUserInteractive());
    for (const FilterElement& child : element.children())
        append(item, child);
    parent->appendRow(item);
}

} // namespace

KeyHandlingOutlineView::KeyHandlingOutlineView(QWidget* parent) : QTreeView(parent) {}

// Counts down the visible rows to the first selected index, so the number means the same as in
// elementAt and selectRow. With "Applications" collapsed, "Frameworks" is row 5; expanded, it is
// row 10.
int KeyHandlingOutlineView::selectedRow() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return -1;
    int row = 0;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row)
        if (index == rows.front())
            return row;
    return -1;
}

// Keys are routed only while the outline has focus. The row passed to a closure may be -1.
void KeyHandlingOutlineView::keyPressEvent(QKeyEvent* event) {
    if (!hasFocus()) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const int row = selectedRow();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onReturnKeyDown)
            onReturnKeyDown(row);
        event->accept();
        return;
    case Qt::Key_Left:
        // A closure that answers false leaves the key to QTreeView, which expands or collapses the
        // row or moves the current row.
        if (!onLeftKeyDown || onLeftKeyDown(row)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
        if (!onRightKeyDown || onRightKeyDown(row)) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

// The rebuild connection is made before the first fetch, so the first fetch can build the rows. If
// it builds nothing, they are built explicitly.
FiltersViewController::FiltersViewController(ProjectsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), tags_(std::make_unique<widgets::ArrayController>()) {
    outlineView_ = new KeyHandlingOutlineView(this);
    model_ = new QStandardItemModel(this);
    outlineView_->setModel(model_);
    outlineView_->setHeaderHidden(true);
    outlineView_->setRootIsDecorated(true);
    outlineView_->setUniformRowHeights(false);
    outlineView_->setItemDelegate(new FilterRowDelegate(outlineView_));
    outlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView_->setContextMenuPolicy(Qt::CustomContextMenu);
    outlineView_->setFrameShape(QFrame::NoFrame);
    // Left always falls through to the tree view. Right goes through rightKey.
    outlineView_->onLeftKeyDown = [](int) { return false; };
    outlineView_->onRightKeyDown = [this](int row) { return rightKey(row); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outlineView_);
    menu_ = new QMenu(this);

    connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    // Turns the click point into a visible row with the same counting; a click below the rows
    // gives -1.
    connect(outlineView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = outlineView_->indexAt(point);
        int row = -1;
        if (index.isValid()) {
            row = 0;
            for (QModelIndex i = model_->index(0, 0); i.isValid() && i != index; i = outlineView_->indexBelow(i))
                ++row;
        }
        if (QMenu* menu = menuWillOpen(row))
            menu->popup(outlineView_->viewport()->mapToGlobal(point));
    });

    // The tags as the store has them: every change of them rebuilds the rows.
    tags_->setEntityName(Tag::entityName);
    tags_->setSortDescriptors({persistence::SortDescriptor{"insertionDate", true}});
    tags_->setManagedObjectContext(&controller_.storage().persistentContainer().viewContext());
    connect(tags_.get(), &widgets::ArrayController::arrangedObjectsChanged, this, [this] { rebuild(); });
    tags_->fetch();
    if (filterElements_.empty())
        rebuild();
}

// Detaches the array controller from the view context before the controller is destroyed.
FiltersViewController::~FiltersViewController() { tags_->setManagedObjectContext(nullptr); }

// Among the builder's rows, only the first section's header has no title, so only it gets the
// short 8 px spacer height.
int FiltersViewController::rowHeight(const FilterElement& element) { return element.title().empty() ? 8 : 32; }

// Walks every item with an explicit stack, collapsed children included, so expanding a row never
// needs a wider pane. Depth starts at 1 for the indentation taken by the root decoration. With
// indentation 20, a child row needs 40 plus its own width.
QSize FiltersViewController::minimumSizeHint() const {
    ensurePolished();
    const QAbstractItemView& rows = *outlineView_;
    int widest = 0;
    // Each row with its depth; the outline indents the top rows once for their disclosure marks.
    std::vector<std::pair<QModelIndex, int>> pending;
    for (int row = 0; row < model_->rowCount(); ++row)
        pending.emplace_back(model_->index(row, 0), 1);
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const FilterElement* element = elementOf(index);
        if (element != nullptr && element->tag() == nullptr)
            widest = std::max(widest, depth * outlineView_->indentation() + rows.sizeHintForIndex(index).width());
        for (int row = 0; row < model_->rowCount(index); ++row)
            pending.emplace_back(model_->index(row, 0, index), depth + 1);
    }
    const int scrollBar = outlineView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, outlineView_);
    return {widest + scrollBar + 2 * outlineView_->frameWidth(), QWidget::minimumSizeHint().height()};
}

// The elements are built before the model is touched. rebuilding_ mutes selectionChanged while
// clear() drops the selection, which would otherwise erase the saved choice.
void FiltersViewController::rebuild() {
    FiltersBuilder builder([this] { return controller_.fetchTags(); });
    std::vector<FilterElement> elements = builder.allFilters();
    rebuilding_ = true;
    model_->clear();
    filterElements_ = std::move(elements);
    for (const FilterElement& element : filterElements_)
        append(model_->invisibleRootItem(), element);
    rebuilding_ = false;

    if (!selectedTag_ && !selectedTitle_)
        return;
    const std::optional<persistence::ObjectID> selectedTag = selectedTag_;
    const std::optional<std::string> selectedTitle = selectedTitle_;
    int row = -1;
    // Tags match by object identifier. Other rows match by title, but only selectable non-tag rows
    // count, so neither a header nor a tag that shares a fixed row's title matches. Only visible
    // rows are searched.
    for (int r = 0; elementAt(r) != nullptr; ++r) {
        const FilterElement* element = elementAt(r);
        if ((selectedTag && element->tag() && element->tag()->objectID() == *selectedTag) ||
            (selectedTitle && !element->tag() && element->isUserInteractive() && element->title() == *selectedTitle)) {
            row = r;
            break;
        }
    }
    // Reselecting with rebuilding_ set does not call onFilterChanged again. The fallback to row 1,
    // which is always "All", runs unmuted, so the lists get the "All" filter and the saved choice
    // becomes "All".
    if (row >= 0) {
        rebuilding_ = true;
        selectRow(row);
        rebuilding_ = false;
    } else if (selectedTag) {
        // The chosen tag is gone: its items can no longer be listed, so show all of them.
        selectRow(1);
    }
}

// Walks visibleRow steps down; a negative row or one past the end gives null.
const FilterElement* FiltersViewController::elementAt(int visibleRow) const {
    if (visibleRow < 0)
        return nullptr;
    QModelIndex index = model_->index(0, 0);
    for (int row = 0; index.isValid() && row < visibleRow; ++row)
        index = outlineView_->indexBelow(index);
    return index.isValid() ? elementOf(index) : nullptr;
}

// Setting the current index as well lets keyboard movement continue from the chosen row. An
// out-of-range row does nothing. Outside rebuild, the selection change reaches selectionChanged
// and onFilterChanged.
void FiltersViewController::selectRow(int visibleRow) {
    QModelIndex index = model_->index(0, 0);
    for (int row = 0; index.isValid() && row < visibleRow; ++row)
        index = outlineView_->indexBelow(index);
    if (!index.isValid())
        return;
    outlineView_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    outlineView_->setCurrentIndex(index);
}

// Both saved fields are reset first, so at most one of them is set. An empty selection leaves
// neither set.
void FiltersViewController::selectionChanged() {
    if (rebuilding_)
        return;
    const QModelIndexList rows = outlineView_->selectionModel()->selectedRows();
    selectedTag_.reset();
    selectedTitle_.reset();
    if (rows.isEmpty())
        return;
    const FilterElement* element = elementOf(rows.front());
    // What was chosen, to choose it again in rebuilt rows: a tag by its identifier, any other row
    // by its title.
    if (element && element->tag())
        selectedTag_ = element->tag()->objectID();
    else if (element)
        selectedTitle_ = element->title();
    if (element && element->filter() && onFilterChanged)
        onFilterChanged(*element->filter());
}

// A collapsed row with children answers false, so the tree view expands it; the next Right hands
// focus to the right. With no selection (-1), the first row is checked; it has no children, so
// focus moves on.
bool FiltersViewController::rightKey(int selectedRow) {
    QModelIndex index = model_->index(0, 0);
    for (int row = 0; index.isValid() && row < selectedRow; ++row)
        index = outlineView_->indexBelow(index);
    if (index.isValid() && model_->hasChildren(index) && !outlineView_->isExpanded(index))
        return false;
    if (onSwitchToRight)
        onSwitchToRight();
    return true;
}

void FiltersViewController::acceptFirstResponder() {
    if (window() != nullptr)
        outlineView_->setFocus(Qt::OtherFocusReason);
}

// Rows other than tags give no menu. A click below the rows still gives both items, but then tagID
// stays empty and Delete does nothing. The one menu_ is refilled on each call.
QMenu* FiltersViewController::menuWillOpen(int clickedRow) {
    const FilterElement* element = elementAt(clickedRow);
    if (clickedRow >= 0 && (element == nullptr || !element->isTagFilter()))
        return nullptr;
    std::optional<persistence::ObjectID> tagID;
    if (element && element->tag())
        tagID = element->tag()->objectID();
    widgets::MenuItem create;
    create.title = "Create New Tag";
    create.tag = createTagTag;
    create.action = [this] {
        if (onCreateTag)
            onCreateTag();
    };
    widgets::MenuItem remove;
    remove.title = "Delete Tag";
    remove.tag = deleteTagTag;
    // The tag is held by its identifier: the rows may be rebuilt while the menu is open.
    remove.action = [this, tagID] {
        if (!tagID)
            return;
        // Looks up the tag again by identifier in a fresh fetch; if no fetched tag has it any
        // more, nothing is deleted.
        for (Tag* tag : controller_.fetchTags())
            if (tag->objectID() == *tagID) {
                controller_.storage().deleteObjects({tag});
                return;
            }
    };
    widgets::fillMenu(menu_, {create, remove});
    return menu_;
}

} // namespace orvanta::sidebar
