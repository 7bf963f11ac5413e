// Kithbay's "More Applications" screen: looks bundle identifiers up in the App Store and lists what it finds.
#pragma once

#include "other-apps/collection_view.h"
#include "other-apps/lookup_result.h"
#include "other-apps/services.h"
#include "other-apps/store_applications_loader.h"

#include <QWidget>

#include <string>
#include <vector>

class QFrame;
class QScrollArea;

namespace kithbay {

class FeaturedAppllicationsViewController;

/// Shows the applications found for its bundle identifiers: the first two in a featured strip, all
/// of them in a list. Each entry's action opens the application's store page and then dismisses
/// the screen. The view is built, and the one lookup started, when the screen is first shown or
/// `loadViewIfNeeded` is called; the window that shows it is styled at every appearance.
class ApplicationsViewController : public QWidget, private CollectionView::DataSource {
    Q_OBJECT
public:
    explicit ApplicationsViewController(std::vector<std::string> bundleIdentifiers,
                                        Environment environment = {}, QWidget* parent = nullptr);
    /// As an interface file makes it: no bundle identifiers.
    explicit ApplicationsViewController(QWidget* parent = nullptr);
    ~ApplicationsViewController() override;

    const std::vector<std::string>& bundleIdenifiers() const { return bundleIdenifiers_; }
    /// "More Applications" once the view is loaded; the window shows no title.
    const QString& title() const { return title_; }

    CollectionView* collectionView() const { return collectionView_; }
    QFrame* featuredApplicationsContainer() const { return featuredApplicationsContainer_; }
    QScrollArea* scrollView() const { return scrollView_; }
    const std::vector<LookupResult::StoreApplication>& applications() const { return applications_; }
    FeaturedAppllicationsViewController* featuredApplicationsViewController() const {
        return featuredApplicationsViewController_;
    }

    bool isViewLoaded() const { return viewLoaded_; }
    void loadViewIfNeeded();

    /// Opens the application's store page when its address is https; dismisses the screen when
    /// the page was opened.
    void downloadApplication(const LookupResult::StoreApplication& application);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void viewDidAppear();
    void setupView();
    void embedFeaturedView();
    void showApplications(std::vector<LookupResult::StoreApplication> applications);
    void dismiss();

    int numberOfItems(const CollectionView& collectionView) const override;
    QWidget* itemForRepresentedObjectAt(CollectionView& collectionView, int index) override;

    const std::vector<std::string> bundleIdenifiers_;
    Environment environment_;
    const StoreApplicationsLoader storeLookup_;
    std::vector<LookupResult::StoreApplication> applications_;
    FeaturedAppllicationsViewController* featuredApplicationsViewController_ = nullptr;
    CollectionView* collectionView_ = nullptr;
    QFrame* featuredApplicationsContainer_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QString title_;
    bool viewLoaded_ = false;
};

} // namespace kithbay
