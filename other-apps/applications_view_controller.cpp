// The applications window: building its view, the one lookup, the list's items, the window's style
// and opening a store page.
#include "other-apps/applications_view_controller.h"

#include "other-apps/application_items.h"
#include "other-apps/featured_applications_view_controller.h"
#include "platform/log/log.h"
#include "platform/widgets/widgets.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kithbay {

namespace {

// The screen is fixed at 560 wide. The featured strip is exactly 260 high, and the list below it
// is at least 300 high and takes all the remaining height.
constexpr int kWidth = 560;
constexpr int kFeaturedHeight = 260;
constexpr int kListHeight = 300;
// The items show a separator line under the first three entries only.
constexpr int kEntriesWithSeparator = 3;

} // namespace

// storeLookup_ is initialised from the member environment_, not from the parameter, which has
// already been moved from. This works only because environment_ is declared before storeLookup_.
ApplicationsViewController::ApplicationsViewController(std::vector<std::string> bundleIdentifiers,
                                                       Environment environment, QWidget* parent)
    : QWidget(parent), bundleIdenifiers_(std::move(bundleIdentifiers)), environment_(std::move(environment)),
      storeLookup_(environment_.lookup) {}

ApplicationsViewController::ApplicationsViewController(QWidget* parent)
    : ApplicationsViewController({}, Environment{}, parent) {}

ApplicationsViewController::~ApplicationsViewController() = default;

// The view is built before Qt shows the widget, so the showEvent that follows finds scrollView_
// and the other children already in place.
void ApplicationsViewController::setVisible(bool visible) {
    if (visible)
        loadViewIfNeeded();
    QWidget::setVisible(visible);
}

void ApplicationsViewController::loadViewIfNeeded() {
    // The guard makes both building the view and starting the lookup happen once per controller,
    // however often it is shown.
    if (viewLoaded_)
        return;
    viewLoaded_ = true;

    featuredApplicationsContainer_ = new QFrame(this);
    featuredApplicationsContainer_->setFixedHeight(kFeaturedHeight);
    // The collection view is created without a parent; setWidget gives it to the scroll area,
    // which then owns it.
    collectionView_ = new CollectionView(Qt::Vertical);
    scrollView_ = new QScrollArea(this);
    scrollView_->setWidget(collectionView_);
    scrollView_->setWidgetResizable(true);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setMinimumHeight(kListHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(featuredApplicationsContainer_);
    layout->addWidget(scrollView_, 1);
    setFixedWidth(kWidth);
    // This must follow the layout, because setupView uses collectionView_ and
    // featuredApplicationsContainer_.
    viewDidLoad();
}

void ApplicationsViewController::viewDidLoad() {
    setupView();
    QPointer<ApplicationsViewController> controller(this);
    // Results reach the widgets only through onMainThread. The QPointer is checked there, so
    // results are dropped if the controller was destroyed in the meantime.
    storeLookup_.loadApplications(bundleIdenifiers_, [controller](StoreApplicationsLoader::Result result) {
        // On failure the list stays empty and the featured strip is never filled.
        if (auto* error = std::get_if<StoreApplicationsLoader::Error>(&result)) {
            // Said as the other programs say a failure: escaped, on standard error and in the log.
            systemlog::writeAndPrint(StoreApplicationsLoader::describe(*error));
            return;
        }
        auto applications = std::get<std::vector<LookupResult::StoreApplication>>(std::move(result));
        onMainThread([controller, applications = std::move(applications)]() mutable {
            if (controller)
                controller->showApplications(std::move(applications));
        });
    });
}

void ApplicationsViewController::setupView() {
    // Every list item is made through this factory, each one given the same contents reader.
    collectionView_->registerItem(
        applicationCollectionViewItem,
        [reader = &environment_.contentsReaderOrShared()] { return new ApplicationTableViewItem(*reader); });
    collectionView_->setDataSource(this);
    title_ = QStringLiteral("More Applications");
    embedFeaturedView();
}

void ApplicationsViewController::embedFeaturedView() {
    auto* featured = new FeaturedAppllicationsViewController(environment_.contentsReaderOrShared(), this);
    QPointer<ApplicationsViewController> controller(this);
    // A download from the featured strip takes the same path as one from the list: open the page,
    // then dismiss on success.
    featured->onDownload = [controller](const LookupResult::StoreApplication& application) {
        if (controller)
            controller->downloadApplication(application);
    };
    widgets::embed(featuredApplicationsContainer_, featured);
    featuredApplicationsViewController_ = featured;
}

void ApplicationsViewController::showApplications(std::vector<LookupResult::StoreApplication> applications) {
    applications_ = std::move(applications);
    collectionView_->reloadData();
    if (featuredApplicationsViewController_) {
        // The strip takes at most the first two applications: 5 found gives 2, 1 gives 1, and 0
        // leaves the strip empty. The min keeps begin() + featured from running past the end.
        const std::size_t featured = std::min<std::size_t>(2, applications_.size());
        featuredApplicationsViewController_->applications.assign(applications_.begin(),
                                                                 applications_.begin() + featured);
        featuredApplicationsViewController_->collectionView()->reloadData();
    }
}

void ApplicationsViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are skipped, so the window is restyled only when the application itself shows
    // it.
    if (!event->spontaneous())
        viewDidAppear();
}

void ApplicationsViewController::viewDidAppear() {
    QWidget* shown = window();
    if (!shown)
        return;
    QPalette palette = shown->palette();
    // The window's background takes the list viewport's background colour, so the area behind the
    // transparent title bar matches the list.
    palette.setColor(QPalette::Window,
                     scrollView_->viewport()->palette().color(scrollView_->viewport()->backgroundRole()));
    shown->setPalette(palette);
    shown->setAutoFillBackground(true);
    widgets::setStyleMask(shown, widgets::titled | widgets::closable | widgets::miniaturizable |
                                     widgets::texturedBackground | widgets::fullSizeContentView);
    widgets::setTitlebarAppearsTransparent(shown, true);
    shown->setWindowTitle(QString());
    widgets::setMovableByWindowBackground(shown, true);
}

int ApplicationsViewController::numberOfItems(const CollectionView&) const {
    // This stays zero until the lookup's results arrive; the count then drives reloadData.
    return static_cast<int>(applications_.size());
}

QWidget* ApplicationsViewController::itemForRepresentedObjectAt(CollectionView& collectionView, int index) {
    auto* item = collectionView.makeItem<ApplicationTableViewItem>(applicationCollectionViewItem, index);
    item->setApplication(applications_.at(static_cast<std::size_t>(index)));
    // Indices 0, 1 and 2 keep their separator line; index 3 and every later one hide it.
    item->lineView()->setHidden(index >= kEntriesWithSeparator);
    // The item owns the callback, so the item is alive whenever it runs.
    QPointer<ApplicationsViewController> controller(this);
    // The application is read from the item when it is clicked, not captured here, so a reused
    // item opens whatever application it shows at that moment.
    item->onDownload = [controller, item] {
        if (controller && item->application())
            controller->downloadApplication(*item->application());
    };
    return item;
}

void ApplicationsViewController::downloadApplication(const LookupResult::StoreApplication& application) {
    const std::optional<QUrl> url = secureURL(application.storeURL);
    // If the address is rejected, nothing is opened and the screen stays.
    if (!url)
        return;
    // The screen is dismissed only when the open call reports success; a failed open leaves it up.
    if (environment_.workspaceOrShared().open(*url))
        dismiss();
}

// Closes the screen when it was presented as a window of its own.
void ApplicationsViewController::dismiss() {
    if (isWindow())
        close();
}

} // namespace kithbay
