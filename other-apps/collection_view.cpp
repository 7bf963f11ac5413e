// Item registration and reloading of the collection view.
#include "other-apps/collection_view.h"

#include <QBoxLayout>

namespace kithbay {

// The layout runs left to right for a horizontal view and top to bottom for any other orientation.
CollectionView::CollectionView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      layout_(new QBoxLayout(
          orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // This trailing stretch keeps the items packed at the start. Because reloadData inserts each
    // item at its own index, the stretch always stays after the last item.
    layout_->addStretch(1);
}

void CollectionView::registerItem(const QString& identifier, ItemFactory factory) {
    // Registering the same identifier again replaces the earlier factory.
    factories_[identifier] = std::move(factory);
}

QWidget* CollectionView::makeItemWidget(const QString& identifier, int) {
    // The index is not used. Each call runs the factory once and returns a new widget.
    const auto found = factories_.find(identifier);
    if (found == factories_.end())
        qFatal("No item is registered for the identifier %s", qPrintable(identifier));
    return found->second();
}

void CollectionView::failWrongClass(const QString& identifier) {
    qFatal("The item registered for the identifier %s is of another class", qPrintable(identifier));
}

void CollectionView::reloadData() {
    // The old items are deleted before the data source is asked for new ones, so they are never
    // shown beside the new set.
    for (QWidget* item : items_)
        delete item;
    items_.clear();
    // Without a data source, the view reloads to empty.
    const int count = dataSource_ ? dataSource_->numberOfItems(*this) : 0;
    items_.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        QWidget* item = dataSource_->itemForRepresentedObjectAt(*this, index);
        items_.push_back(item);
        layout_->insertWidget(index, item);
    }
}

} // namespace kithbay
