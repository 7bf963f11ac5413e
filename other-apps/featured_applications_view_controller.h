// The featured strip of the applications window: the first applications found, as cards in a row.
#pragma once

#include "other-apps/collection_view.h"
#include "other-apps/lookup_result.h"

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace kithbay {

class ContentsReader;

class FeaturedAppllicationsViewController : public QWidget, private CollectionView::DataSource {
    Q_OBJECT
public:
    /// Made in code only, by the applications window.
    explicit FeaturedAppllicationsViewController(ContentsReader& reader, QWidget* parent = nullptr);

    /// Called with the application whose card's action was clicked.
    std::function<void(const LookupResult::StoreApplication&)> onDownload;
    std::vector<LookupResult::StoreApplication> applications;

    CollectionView* collectionView() const { return collectionView_; }
    QScrollArea* scrollView() const { return scrollView_; }

private:
    int numberOfItems(const CollectionView& collectionView) const override;
    QWidget* itemForRepresentedObjectAt(CollectionView& collectionView, int index) override;

    CollectionView* collectionView_;
    QScrollArea* scrollView_;
};

} // namespace kithbay
