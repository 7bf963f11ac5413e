// The single-item details pane.
#include "app/details/project_details_view_controller.h"

#include "app/details/comments_view_controller.h"
#include "app/details/details_tables.h"
#include "app/details/eliding_label.h"
#include "app/details/records.h"
#include "app/lists/item_path.h"
#include "app/lists/store_browser.h"
#include "app/ui/images.h"
#include "app/ui/plain_text.h"
#include "index/preferences.h"
#include "index/presentation/cover.h"
#include "index/support/date_time.h"
#include "index/support/xcode_launcher.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/one_line.h"
#include "platform/widgets/widgets.h"
#include "platform/workspace/workspace.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta::details {

namespace {

// kIconSide is the side of the item's header picture and kButtonIconSide is the icon size of every
// action button.
constexpr int kIconSide = 64;
constexpr int kButtonIconSide = 18;

// The cover with the pane's App Store cache, which tests replace.
class PaneCover final : public CoverRepresentable {
public:
    // A null provider falls back to the base class's App Store provider.
    PaneCover(const XcodeEntity& entity, const AppStoreInfoProvider* provider)
        : CoverRepresentable(entity), provider_(provider) {}
    const AppStoreInfoProvider& appStoreInfoProvider() const override {
        return provider_ ? *provider_ : CoverRepresentable::appStoreInfoProvider();
    }

private:
    const AppStoreInfoProvider* provider_;
};

// Grey secondary text with a minimum width of 90, so the captions of the tag and date rows line
// up.
QLabel* caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
    label->setMinimumWidth(90);
    return label;
}

// A row of the dates: a caption and the date.
QWidget* dateRow(const char* title, QLabel*& value, QWidget* parent) {
    // The date label is returned through `value`, so the caller keeps it and refresh can set its
    // text later.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(title, row));
    value = ui::plainTextLabel(QString(), row);
    layout->addWidget(value, 1);
    return row;
}

// `image` may be null, giving a button without an icon. The favorites button is built this way,
// and refreshFavorites sets its icon.
QPushButton* button(const char* title, const ImageReference* image, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(title), parent);
    if (image)
        b->setIcon(ui::icon(*image));
    b->setIconSize(QSize(kButtonIconSide, kButtonIconSide));
    return b;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

ProjectDetailsViewController::ProjectDetailsViewController(ProjectsController& projectsController,
                                                           DetailsServices services, QWidget* parent)
    : QWidget(parent), projectsController_(projectsController), services_(services) {
    // The view must exist before the observers and refresh() run, because both touch the widgets.
    buildView();

    auto& center = notifications::Center::defaultCenter();
    // One QPointer is shared by both callbacks, so callbacks delivered after the pane is destroyed
    // do nothing.
    const QPointer<ProjectDetailsViewController> self(this);
    // Merges come once per save; a few in one turn of the main queue draw once.
    mergeObservation_ = notifications::Observation(
        center, center.addObserver(persistence::objectsDidChangeNotification,
                                   &projectsController_.storage().persistentContainer().viewContext(),
                                   &dispatch::Queue::main(), [self](const notifications::Notification&) {
                                       if (self)
                                           self->storeChanged();
                                   }));
    // A preference change only rechecks whether the App Store button shows; it does not redraw the
    // whole pane.
    preferencesObservation_ = notifications::Observation(
        center, center.addObserver(std::string(kLocalPreferencesChanged), nullptr, &dispatch::Queue::main(),
                                   [self](const notifications::Notification&) {
                                       if (self)
                                           self->refreshAppStore();
                                   }));
    // cover_ is empty here, so this shows the placeholder until setCover and refresh follow.
    refresh();
}

ProjectDetailsViewController::~ProjectDetailsViewController() = default;

void ProjectDetailsViewController::buildView() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The placeholder and contentView_ take turns: refresh shows exactly one of them.
    placeholderLabel_ = new QLabel(QStringLiteral("No Selection"), this);
    placeholderLabel_->setAlignment(Qt::AlignCenter);
    QFont large = placeholderLabel_->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    placeholderLabel_->setFont(large);
    placeholderLabel_->setEnabled(false);
    outer->addWidget(placeholderLabel_);

    // The content follows the pane's width with no horizontal scroll bar, so the eliding name and
    // path labels shorten instead of widening the pane.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentView_ = scroll;
    outer->addWidget(contentView_);

    // The content widget has no parent until setWidget hands it to the scroll area below.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    // The item: picture, name and path.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    iconImageView_ = new QLabel(content);
    iconImageView_->setFixedSize(kIconSide, kIconSide);
    iconImageView_->setAlignment(Qt::AlignCenter);
    header->addWidget(iconImageView_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    titleLabel_ = caption("Details", content);
    names->addWidget(titleLabel_);
    nameLabel_ = new ElidingLabel(content);
    QFont bold = nameLabel_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    nameLabel_->setFont(bold);
    names->addWidget(nameLabel_);
    pathLabel_ = new ElidingLabel(content);
    QPalette grey = pathLabel_->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    pathLabel_->setPalette(grey);
    names->addWidget(pathLabel_);
    names->addStretch(1);
    header->addLayout(names, 1);
    layout->addLayout(header);

    // The actions, one above the other, so that a narrow pane shows every title whole.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    xcodeButton_ = button("Open in Xcode", &xcodeIcon(), content);
    finderButton_ = button("Show in Finder", &finderIcon(), content);
    favoritesButton_ = button("Add to Favorites", nullptr, content);
    ignoreListButton_ = button("Add to Ignore List", &ignoreListIcon(), content);
    for (QPushButton* action : {xcodeButton_, finderButton_, favoritesButton_, ignoreListButton_})
        actions->addWidget(action);
    // The separator and the App Store button are always hidden or shown together by
    // refreshAppStore.
    viewInAppStoreSeparator_ = separator(content);
    actions->addWidget(viewInAppStoreSeparator_);
    viewInAppStoreButton_ = button("View in App Store", &appStoreIcon(), content);
    actions->addWidget(viewInAppStoreButton_);
    layout->addLayout(actions);

    layout->addWidget(separator(content));

    // Tag and dates.
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(caption("Tag", content));
    tagsPopupButton_ = new QComboBox(content);
    tagsPopupButton_->setMinimumWidth(160);
    tagRow->addWidget(tagsPopupButton_);
    tagRow->addStretch(1);
    layout->addLayout(tagRow);
    // dateRow fills in createdDateLabel_, modifiedDateLabel_ and lastOpenedLabel_ through its
    // reference parameter.
    createStackView_ = dateRow("Created", createdDateLabel_, content);
    modifiedStackView_ = dateRow("Modified", modifiedDateLabel_, content);
    lastOpenedStackView_ = dateRow("Last Opened", lastOpenedLabel_, content);
    layout->addWidget(createStackView_);
    layout->addWidget(modifiedStackView_);
    layout->addWidget(lastOpenedStackView_);

    // The tables and the notes.
    targetsContainer_ = new QWidget(content);
    packagesContainer_ = new QWidget(content);
    projectsContainer_ = new QWidget(content);
    notesContainerView_ = new QWidget(content);
    layout->addWidget(targetsContainer_);
    layout->addWidget(packagesContainer_);
    layout->addWidget(projectsContainer_);
    // The notes get stretch factor 1, so they take any leftover height.
    layout->addWidget(notesContainerView_, 1);
    scroll->setWidget(content);

    // The sub-controllers are created without a parent and placed into their containers by
    // widgets::embed.
    targetsViewController_ = new TargetsViewController;
    widgets::embed(targetsContainer_, targetsViewController_);
    // The packages table starts empty and receives the pane's user defaults and workspace
    // services.
    packagesViewController_ = new PackagesViewController({}, services_.userDefaults, services_.workspace);
    widgets::embed(packagesContainer_, packagesViewController_);
    projectsViewController_ = new WorkspaceProjectsViewController;
    widgets::embed(projectsContainer_, projectsViewController_);
    commentsViewController_ = new ProjectComnentsViewController(projectsController_);
    widgets::embed(notesContainerView_, commentsViewController_);

    // Only the user's own actions write; the pop-up is rebuilt silently.
    connect(favoritesButton_, &QPushButton::clicked, this, [this] { favoritesButtonClicked(); });
    connect(finderButton_, &QPushButton::clicked, this, [this] { showInFinderButtonClicked(); });
    connect(xcodeButton_, &QPushButton::clicked, this, [this] { launchButtonClicked(); });
    connect(ignoreListButton_, &QPushButton::clicked, this, [this] { ignoreButtonClicked(); });
    connect(viewInAppStoreButton_, &QPushButton::clicked, this, [this] { viewInAppStoreButtonClicked(); });
    connect(tagsPopupButton_, &QComboBox::activated, this, [this](int index) { tagIndexChanged(index); });
}

void ProjectDetailsViewController::setCover(std::optional<persistence::ObjectID> cover) {
    cover_ = std::move(cover);
}

// Looks the record up again on every call. It returns null when nothing is selected or the
// selected record has been removed.
XcodeEntity* ProjectDetailsViewController::entity() const {
    return record<XcodeEntity>(projectsController_, cover_);
}

void ProjectDetailsViewController::refresh() {
    // Clearing the flag makes an already queued deferred refresh skip, since this call draws now.
    refreshScheduled_ = false;
    XcodeEntity* item = entity();
    // A missing item shows the placeholder and resets the tag state.
    if (item == nullptr) {
        placeholderLabel_->show();
        contentView_->hide();
        // A removed item leaves nothing behind to be saved or shown.
        commentsViewController_->setEntity(std::nullopt);
        tagsContent_.clear();
        selectedTagIndex_ = 0;
        return;
    }
    contentView_->show();
    placeholderLabel_->hide();

    // The pane's App Store provider is passed in, so the cover and appStoreInfos read from the
    // same source.
    const PaneCover cover(*item, services_.appStoreInfo);
    nameLabel_->setFullText(QString::fromStdString(cover.coverTitle()));
    pathLabel_->setFullText(QString::fromStdString(cover.coverPath()));
    const std::optional<ImageReference> image = cover.coverDetailedImage();
    iconImageView_->setPixmap(image ? ui::pixmap(*image, QSize(kIconSide, kIconSide)) : QPixmap());

    // All three tables are rebuilt from scratch on each refresh.
    std::vector<TargetRow> targets;
    for (const Target* target : cover.coverTargets())
        targets.push_back(TargetRow::of(*target));
    targetsViewController_->setTargets(std::move(targets));
    std::vector<PackageRow> packages;
    for (const Package* package : cover.coverPackages())
        packages.push_back(PackageRow::of(*package));
    packagesViewController_->setPackages(std::move(packages));
    std::vector<ProjectRow> projects;
    for (const Project* project : cover.coverProjects())
        projects.push_back(ProjectRow::of(*project));
    projectsViewController_->setProjects(std::move(projects));
    // The comments controller is given the identifier rather than the record.
    commentsViewController_->setEntity(cover_);

    // A row whose date is absent is hidden, and its label keeps whatever text it had before.
    const auto showDate = [](const std::optional<persistence::Date>& date, QWidget* row, QLabel* label) {
        row->setVisible(date.has_value());
        if (date)
            ui::setPlainText(*label, dateTimeFormatter().string(*date));
    };
    showDate(item->creationDate(), createStackView_, createdDateLabel_);
    showDate(item->modificationDate(), modifiedStackView_, modifiedDateLabel_);
    showDate(item->lastUsedDate(), lastOpenedStackView_, lastOpenedLabel_);

    // Each of these calls entity() again rather than reusing `item`.
    refreshFavorites();
    refreshAppStore();
    refreshTags();
}

void ProjectDetailsViewController::storeChanged() {
    // Ignored while nothing is selected. Several merges in one turn of the main queue schedule one
    // refresh, through refreshScheduled_.
    if (!cover_ || refreshScheduled_)
        return;
    refreshScheduled_ = true;
    dispatch::Queue::main().async([self = QPointer<ProjectDetailsViewController>(this)] {
        if (self && self->refreshScheduled_)
            self->refresh();
    });
}

void ProjectDetailsViewController::refreshFavorites() {
    const std::optional<std::string> title = favoritesButtonTitle();
    // Without an item the title is empty. refresh returns before calling this in that case, but
    // other callers may not.
    favoritesButton_->setText(QString::fromStdString(title.value_or("")));
    const std::optional<ImageReference> image = favoritesButtonImage();
    favoritesButton_->setIcon(image ? ui::icon(*image) : QIcon());
}

void ProjectDetailsViewController::refreshAppStore() {
    const XcodeEntity* item = entity();
    // The button and separator are hidden when no item is selected or it has no App Store infos.
    // The preferences observer also calls this.
    const bool hidden = item == nullptr || appStoreInfos(*item).empty();
    viewInAppStoreButton_->setHidden(hidden);
    viewInAppStoreSeparator_->setHidden(hidden);
}

void ProjectDetailsViewController::refreshTags() {
    const XcodeEntity* item = entity();
    const Tag* selected = item ? item->tag() : nullptr;
    // The first entry is always "No Tag", followed by the fetched tags in fetch order.
    tagsContent_ = {TagItem::noTag()};
    for (const Tag* tag : projectsController_.fetchTags())
        tagsContent_.push_back(TagItem::of(*tag));
    selectedTagIndex_ = 0;
    // An untagged item matches the first entry without a tag identifier. If nothing matches, the
    // index stays 0.
    for (std::size_t i = 0; i < tagsContent_.size(); ++i) {
        const std::optional<persistence::ObjectID> id = selected ? std::optional(selected->objectID()) : std::nullopt;
        if (tagsContent_[i].tag == id) {
            selectedTagIndex_ = static_cast<int>(i);
            break;
        }
    }
    widgets::updateSilently(tagsPopupButton_, [this](QComboBox* box) {
        box->clear();
        for (const TagItem& entry : tagsContent_)
            box->addItem(entry.image ? ui::icon(*entry.image) : QIcon(), widgets::oneLine(entry.title));
        box->setCurrentIndex(selectedTagIndex_);
    });
}

std::vector<AppStoreInfo> ProjectDetailsViewController::appStoreInfos(const XcodeEntity& item) const {
    return PaneCover(item, services_.appStoreInfo).appStoreInfos();
}

std::optional<std::string> ProjectDetailsViewController::favoritesButtonTitle() const {
    const XcodeEntity* item = entity();
    if (item == nullptr)
        return std::nullopt;
    // The title offers the opposite of the current state: an item in favorites gets "Remove from
    // Favorites".
    return item->isInFavorites() ? "Remove from Favorites" : "Add to Favorites";
}

std::optional<ImageReference> ProjectDetailsViewController::favoritesButtonImage() const {
    const XcodeEntity* item = entity();
    if (item == nullptr)
        return std::nullopt;
    return ImageReference::named(item->isInFavorites() ? "removeFromFavorites" : "addToFavorites");
}

void ProjectDetailsViewController::favoritesButtonClicked() {
    const XcodeEntity* item = entity();
    if (item == nullptr)
        return;
    // Writes the opposite of the current state, through projectsController_ rather than through
    // its storage as the other actions do.
    projectsController_.setFavorite(!item->isInFavorites(), *item);
}

void ProjectDetailsViewController::showInFinderButtonClicked() {
    const XcodeEntity* item = entity();
    // Does nothing when no item is selected or it has no openable path.
    const std::optional<files::Path> path = item ? lists::openablePath(*item) : std::nullopt;
    if (!path)
        return;
    // Uses the injected workspace services if there are any, otherwise the shared ones. The file's
    // parent folder is passed along with its path.
    workspace::Services& services = services_.workspace ? *services_.workspace : workspace::Services::shared();
    workspace::selectFileOrReport(services, *path, path->parent());
}

void ProjectDetailsViewController::launchButtonClicked() {
    const XcodeEntity* item = entity();
    const std::optional<files::Path> path = item ? lists::openablePath(*item) : std::nullopt;
    if (!path)
        return;
    openInXcodeOrReport(*path, services_.workspace ? *services_.workspace : workspace::Services::shared());
}

void ProjectDetailsViewController::tagIndexChanged(int index) {
    XcodeEntity* item = entity();
    // Ignores clicks when nothing is selected or the index is outside the current menu.
    if (item == nullptr || index < 0 || index >= static_cast<int>(tagsContent_.size()))
        return;
    const TagItem& entry = tagsContent_[static_cast<std::size_t>(index)];
    Tag* tag = nullptr;
    // Any entry without a tag identifier leaves tag null, so the write clears the item's tag.
    if (entry.tag) {
        tag = record<Tag>(projectsController_, entry.tag);
        // The tag went away after the menu was built; the merge that removed it rebuilds the menu.
        if (tag == nullptr)
            return;
    }
    projectsController_.storage().setTag(tag, item);
}

void ProjectDetailsViewController::ignoreButtonClicked() {
    XcodeEntity* item = entity();
    if (item == nullptr)
        return;
    // The single item is wrapped in a one-element list for the bulk setter.
    projectsController_.storage().setIgnored(true, {item});
}

void ProjectDetailsViewController::viewInAppStoreButtonClicked() {
    const XcodeEntity* item = entity();
    if (item == nullptr)
        return;
    // Uses the injected browser if there is one, otherwise the shared one. It is handed the item's
    // infos and the button itself.
    lists::StoreBrowser& browser = services_.storeBrowser ? *services_.storeBrowser : lists::StoreBrowser::shared();
    browser.open(appStoreInfos(*item), viewInAppStoreButton_);
}

} // namespace orvanta::details
