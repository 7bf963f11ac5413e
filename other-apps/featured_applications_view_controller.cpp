// The featured strip's view and its items.
#include "other-apps/featured_applications_view_controller.h"

#include "other-apps/application_items.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kithbay {

FeaturedAppllicationsViewController::FeaturedAppllicationsViewController(ContentsReader& reader,
                                                                         QWidget* parent)
    : QWidget(parent), collectionView_(new CollectionView(Qt::Horizontal)),
      scrollView_(new QScrollArea(this)) {
    scrollView_->setWidget(collectionView_);
    // The scroll area resizes the collection view to fit itself, instead of keeping the view at
    // its own size.
    scrollView_->setWidgetResizable(true);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView_);

    // The factory captures the reader by reference, so the reader must outlive every item made
    // later by reloadData.
    collectionView_->registerItem(favoriteApplicationCollectionViewItem,
                                  [&reader] { return new FeaturedApplicationCollectionViewItem(reader); });
    // From here on, the collection view's reloadData pulls its count and items through the two
    // overrides below.
    collectionView_->setDataSource(this);
}

int FeaturedAppllicationsViewController::numberOfItems(const CollectionView&) const {
    // The count is read when reloadData runs. Later changes to the applications vector show only
    // after the next reload.
    return static_cast<int>(applications.size());
}

QWidget* FeaturedAppllicationsViewController::itemForRepresentedObjectAt(CollectionView& collectionView,
                                                                         int index) {
    auto* item = collectionView.makeItem<FeaturedApplicationCollectionViewItem>(
        favoriteApplicationCollectionViewItem, index);
    // In a reload, the index is always below the size that numberOfItems has just returned, so
    // at() stays in range.
    item->setApplication(applications.at(static_cast<std::size_t>(index)));
    // The item owns the callback, so the item is alive whenever it runs.
    QPointer<FeaturedAppllicationsViewController> controller(this);
    item->onDownload = [controller, item] {
        // A click also does nothing when no one has set onDownload, or when the item holds no
        // application.
        if (controller && controller->onDownload && item->application())
            controller->onDownload(*item->application());
    };
    return item;
}

} // namespace kithbay
