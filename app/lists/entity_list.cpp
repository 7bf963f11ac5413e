/*
 * Combines the sidebar filter, the ignore preferences and the search text into one predicate, and
 * implements the list widget that shows the records matching it. Each list drives a table through
 * an array controller bound to the storage's view context and sorted by last used date. Whenever
 * the filter, the search text or the preferences change, the predicate is rebuilt and the
 * placeholder text is refreshed. A stacked layout shows either the table or a placeholder,
 * depending on whether there is content and whether the projects controller is updating. Row
 * actions from keys, double clicks and the context menu resolve a row to an entity and hand it to
 * the storage, the projects controller or the workspace services.
 */
#include "app/lists/entity_list.h"

#include "app/lists/item_path.h"
#include "app/lists/rows.h"
#include "app/sidebar/filters.h"
#include "app/ui/plain_text.h"
#include "app/ui/views.h"
#include "index/controller/projects_controller.h"
#include "index/preferences.h"
#include "index/support/text.h"
#include "index/support/xcode_launcher.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/one_line.h"
#include "platform/workspace/workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::lists {

using persistence::key;
using persistence::ManagedObject;
using persistence::Predicate;

namespace {

/// Folders whose items the ignore options hide. Whole path components, so that a project folder
/// that merely starts with one of these names ("PodSync") stays listed.
constexpr const char* carthageComponent = "/Carthage/";
constexpr const char* podsComponent = "/Pods/";
constexpr const char* derivedDataComponent = "/DerivedData/";

// This excludes any record whose path holds the component anywhere. For example,
// /Users/a/App/Pods/Lib/Lib.xcodeproj is excluded, while /Users/a/PodSync/PodSync.xcodeproj is
// not.
Predicate notUnder(const char* component) { return !key("path").contains(component, true); }

/// True when the title is within edit distance 3 of the search text, ignoring case. Texts shorter
/// than four characters never match this way.
Predicate fuzzyTitle(const std::string& text) {
    // The search text is lowered once here, and each title is lowered at match time.
    const std::string lowered = lowercased(text);
    const bool longEnough = characterCount(text) >= 4;
    // The block runs once per candidate object, so the length check and the lowered text are
    // captured instead of recomputed.
    return Predicate::block([lowered, longEnough](const ManagedObject& object) {
        if (!longEnough)
            return false;
        const auto* entity = dynamic_cast<const XcodeEntity*>(&object);
        if (entity == nullptr)
            return false;
        const std::optional<std::string> title = entity->title();
        // A record without a title never matches. For example, "proejct" against "Project" has
        // distance 2, which is below 4, so it matches.
        return title && levenshteinDistance(lowered, lowercased(*title)) < 4;
    });
}

} // namespace

// Every part must hold. The isIgnored test is always included, so the result is never an empty
// conjunction.
Predicate entityListPredicate(const std::optional<Predicate>& category, IgnoredFolders ignored,
                              const std::optional<std::string>& searchText) {
    std::vector<Predicate> parts;
    parts.push_back(key("isIgnored") == false);
    if (category)
        parts.push_back(*category);
    if (ignored.carthage)
        parts.push_back(notUnder(carthageComponent));
    if (ignored.pods)
        parts.push_back(notUnder(podsComponent));
    if (ignored.derivedData)
        parts.push_back(notUnder(derivedDataComponent));
    // An absent or empty search text adds no search part, so the list shows everything else the
    // predicate allows.
    if (searchText && !searchText->empty()) {
        const std::string& text = *searchText;
        // A record matches the search if any one of its title, path or comment contains the text,
        // or if its title is close enough to it.
        parts.push_back(Predicate::anyOf({key("title").contains(text, true), key("path").contains(text, true),
                                          key("comment").contains(text, true), fuzzyTitle(text)}));
    }
    return Predicate::all(std::move(parts));
}

XcodeEntityViewController::XcodeEntityViewController(ProjectsController& projectsController,
                                                     Preferences& preferences, std::string title,
                                                     XcodeEntityViewProvider provider, QWidget* parent,
                                                     workspace::Services* workspace)
    : QWidget(parent), projectsController_(projectsController), preferences_(preferences),
      workspace_(workspace ? *workspace : workspace::Services::shared()), currentEntityType_(std::move(title)),
      provider_(std::move(provider)), arrayController_(std::make_unique<widgets::ArrayController>()) {
    arrayController_->setEntityName(provider_.entityName);
    arrayController_->setSortDescriptors({persistence::SortDescriptor{"lastUsedDate", false}});
    // Only records that are XcodeEntity get a title or a tooltip. A missing title or path is shown
    // as an empty string.
    arrayController_->setPresenter([](const ManagedObject& object, int role) -> QVariant {
        const auto* entity = dynamic_cast<const XcodeEntity*>(&object);
        if (entity == nullptr)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(entity->title().value_or(""));
        if (role == Qt::ToolTipRole)
            return ui::plainToolTip(widgets::oneLine(entity->path().value_or("")));
        return {};
    });
    // The controller fetches its rows from this context. The destructor detaches it again.
    arrayController_->setManagedObjectContext(&projectsController_.storage().persistentContainer().viewContext());

    tableView_ = new ui::KeyHandlingTableView(this);
    tableView_->setModel(arrayController_.get());
    // Sharing the array controller's selection model makes selectionIndexes and selectedObjects
    // reflect the table's selection.
    tableView_->setSelectionModel(arrayController_->selectionModel());
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->horizontalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->verticalHeader()->hide();
    tableView_->setShowGrid(false);
    tableView_->verticalHeader()->setDefaultSectionSize(EntityRowDelegate::rowHeight);
    // The delegate asks this list for each row's cell identifier. An empty identifier marks a row
    // whose record is not of this list's kind.
    tableView_->setItemDelegate(
        new EntityRowDelegate([this](int row) { return cellIdentifier(row); }, preferences_, tableView_));
    tableView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Return acts on the first selected row only, even when several rows are selected.
    tableView_->onReturnKeyDown = [this] { openSelectedEntityInXcode(); };
    tableView_->onLeftKeyDown = [this] {
        if (onSwitchToLeft)
            onSwitchToLeft();
    };
    connect(tableView_, &QAbstractItemView::doubleClicked, this, [this] { tableViewDoubleClicked(); });
    connect(tableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // Outside every row, indexAt gives an invalid index whose row is -1. The menu is still
        // built, but its actions have no record to act on.
        QMenu* menu = menuWillOpen(tableView_->indexAt(point).row());
        menu->popup(tableView_->viewport()->mapToGlobal(point));
    });

    auto* placeholder = new QWidget(this);
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch();
    progress_ = new QProgressBar(placeholder);
    // A range of 0 to 0 makes the bar show busy motion instead of a fraction.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(120);
    placeholderLayout->addWidget(progress_, 0, Qt::AlignHCenter);
    // The subtitle holds the search term and the filter's title as they stand: both labels wrap
    // anywhere rather than widen the window.
    placeholderLabel_ = new ui::WrappingLabel(placeholder);
    QFont big = placeholderLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    placeholderLabel_->setFont(big);
    placeholderLabel_->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(placeholderLabel_);
    subtitleLabel_ = new ui::WrappingLabel(placeholder);
    subtitleLabel_->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(subtitleLabel_);
    placeholderLayout->addStretch();

    // The table is index 0 and the placeholder is index 1. refreshPlaceholderViews switches
    // between them by these numbers.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(tableView_);
    stack_->addWidget(placeholder);

    menu_ = new QMenu(this);

    // Every change of the table selection is reported to onEntitySelect, hidden or not. The owner
    // decides whether to pass it on.
    connect(arrayController_.get(), &widgets::ArrayController::selectedObjectsChanged, this,
            [this] { notifySelection(); });
    connect(arrayController_.get(), &widgets::ArrayController::arrangedObjectsChanged, this,
            [this] { refreshPlaceholderViews(); });

    auto& main = dispatch::Queue::main();
    preferencesToken_ = notifications::Center::defaultCenter().addObserver(
        std::string(kLocalPreferencesChanged), nullptr, &main, [this](const notifications::Notification&) {
            preferencesChanged();
        });
    // When the projects controller starts or stops updating, the progress bar, the labels and the
    // stacked page are brought in line with it.
    updatingToken_ = projectsController_.keyPathObservers().addObserver(
        ProjectsController::isUpdatingKeyPath, nullptr, nullptr,
        [this](const notifications::Notification&) { refreshPlaceholderViews(); });
    // This sets the subtitle for no filter and no search text, and picks the initial page.
    updatePlaceholder();
}

XcodeEntityViewController::~XcodeEntityViewController() {
    // The observers are removed before the members go, so that no notification reaches this object
    // after destruction.
    notifications::Center::defaultCenter().removeObserver(preferencesToken_);
    projectsController_.keyPathObservers().removeObserver(updatingToken_);
    arrayController_->setManagedObjectContext(nullptr);
}

void XcodeEntityViewController::setFilter(std::shared_ptr<const sidebar::Filter> filter) {
    filter_ = std::move(filter);
    updatePredicate();
}

void XcodeEntityViewController::setSearchText(std::optional<std::string> text) {
    searchText_ = std::move(text);
    updatePredicate();
}

int XcodeEntityViewController::entitiesCount() const {
    return static_cast<int>(arrayController_->arrangedObjects().size());
}

bool XcodeEntityViewController::isSubtitlePlaceholderVisible() const {
    // The subtitle explains an empty result, so it stays hidden while an update may still bring
    // rows.
    return !isContentVisible() && !projectsController_.isUpdating();
}

std::string XcodeEntityViewController::placeholderLabelText() const {
    if (projectsController_.isUpdating())
        return "Searching for " + lowercased(currentEntityType_) + "...";
    return "Nothing Found";
}

bool XcodeEntityViewController::isProgressViewAnimating() const {
    return projectsController_.isUpdating() && !isContentVisible();
}

void XcodeEntityViewController::updatePredicate() {
    // A filter without a predicate, or no filter at all, leaves the category part out.
    filterPredicate_ = entityListPredicate(
        filter_ ? filter_->predicate() : std::nullopt,
        {preferences_.ignoreCarthage(), preferences_.ignorePods(), preferences_.ignoreDerivedData()}, searchText_);
    arrayController_->setFilterPredicate(filterPredicate_);
    // The subtitle names the filter and the search text, so it is rebuilt whenever either changes.
    updatePlaceholder();
}

void XcodeEntityViewController::updatePlaceholder() {
    // For example, this gives: No results for Projects in category "iOS" with search term "kit".
    std::string text = "No results for " + currentEntityType_;
    if (filter_)
        // A tag's name, quoted in the sentence on its one line.
        text += " in category \"" + widgets::oneLine(filter_->title()).toStdString() + "\"";
    if (searchText_ && !searchText_->empty())
        text += " with search term \"" + *searchText_ + "\"";
    subtitlePlaceholderText_ = std::move(text);
    refreshPlaceholderViews();
}

void XcodeEntityViewController::refreshPlaceholderViews() {
    stack_->setCurrentIndex(isContentVisible() ? 0 : 1);
    placeholderLabel_->setText(QString::fromStdString(placeholderLabelText()));
    // The subtitle is set as plain text, so a search term or a filter title is never read as
    // markup.
    ui::setPlainText(*subtitleLabel_, subtitlePlaceholderText_);
    subtitleLabel_->setVisible(isSubtitlePlaceholderVisible());
    progress_->setVisible(isProgressViewAnimating());
}

void XcodeEntityViewController::preferencesChanged() {
    // The rows are repainted because the delegate reads preferences while drawing. The predicate
    // is rebuilt because the ignore options are part of it.
    tableView_->viewport()->update();
    updatePredicate();
}

std::string XcodeEntityViewController::cellIdentifier(int row) const {
    // Every row of a typed list gets the provider's identifier. Rows without a record of that kind
    // get an empty string.
    if (entityAt(row) == nullptr)
        return {};
    return provider_.cellIdentifier;
}

// The all-items list holds mixed kinds, so the identifier is picked from the entity's concrete
// class. Anything else gives an empty string.
std::string UniversalEntityViewController::cellIdentifier(int row) const {
    XcodeEntity* entity = entityAt(row);
    if (dynamic_cast<Project*>(entity))
        return "ProjectTableCellView";
    if (dynamic_cast<Workspace*>(entity))
        return "WorkspaceTableCellView";
    if (dynamic_cast<Playground*>(entity))
        return "PlaygroundTableCellView";
    if (dynamic_cast<SwiftPackage*>(entity))
        return "SwiftPackageTableCellView";
    return {};
}

XcodeEntity* XcodeEntityViewController::entityAt(int row) const {
    ManagedObject* object = arrayController_->objectAt(row);
    // The provider's type test keeps records of another kind from being treated as this list's
    // entities.
    if (object == nullptr || !provider_.type(*object))
        return nullptr;
    return dynamic_cast<XcodeEntity*>(object);
}

XcodeEntity* XcodeEntityViewController::entityWithID(const persistence::ObjectID& id) const {
    // The record as the view context has it now, whether or not the list still shows it.
    ManagedObject* object = nullptr;
    // A record that can no longer be found, or whose lookup throws, is treated as gone, and the
    // menu action then does nothing.
    try {
        object = projectsController_.storage().persistentContainer().viewContext().existingObject(id);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (object == nullptr || !provider_.type(*object))
        return nullptr;
    return dynamic_cast<XcodeEntity*>(object);
}

int XcodeEntityViewController::selectedRow() const {
    const std::vector<int> rows = arrayController_->selectionIndexes();
    // This is the first selected index, or -1 with no selection.
    return rows.empty() ? -1 : rows.front();
}

void XcodeEntityViewController::notifySelection() {
    if (!onEntitySelect)
        return;
    std::vector<XcodeEntity*> entities;
    // Selected records that fail the provider's type test, or that are not XcodeEntity, are left
    // out of the report.
    for (ManagedObject* object : arrayController_->selectedObjects())
        if (provider_.type(*object))
            if (auto* entity = dynamic_cast<XcodeEntity*>(object))
                entities.push_back(entity);
    onEntitySelect(entities);
}

QMenu* XcodeEntityViewController::menuWillOpen(int clickedRow) {
    const std::vector<int> selected = arrayController_->selectionIndexes();
    const bool clickedInSelection = std::find(selected.begin(), selected.end(), clickedRow) != selected.end();
    // The items are disabled only when the click lands inside a selection of two or more rows. For
    // example, with rows 2 and 5 selected, a click on 5 disables them, while a click on 7 leaves
    // them enabled and the items act on row 7 alone.
    const bool enabled = !(selected.size() > 1 && clickedInSelection);
    XcodeEntity* clicked = entityAt(clickedRow);
    // The record is held by its identifier: the rows may be re-arranged by a save while the
    // menu is open, and the action must still reach the record that was clicked.
    const std::optional<persistence::ObjectID> id =
        clicked ? std::optional(clicked->objectID()) : std::nullopt;
    // This turns one member operation into a menu action that looks the record up by id only when
    // the item is chosen.
    auto act = [this, id](void (XcodeEntityViewController::*operation)(XcodeEntity*)) {
        return [this, id, operation] {
            if (id)
                (this->*operation)(entityWithID(*id));
        };
    };

    auto item = [enabled](std::string title, int tag, std::function<void()> action) {
        widgets::MenuItem made;
        made.title = std::move(title);
        made.tag = tag;
        made.enabled = enabled;
        made.action = std::move(action);
        return made;
    };
    // The item's title follows the clicked record's favorite state at the moment the menu opens.
    const bool favorite = clicked != nullptr && clicked->isInFavorites();
    std::vector<widgets::MenuItem> items;
    widgets::MenuItem openItem = item("Open in Xcode", openTag, act(&XcodeEntityViewController::openEntity));
    widgets::MenuItem showItem = item("Show in Finder", showTag, act(&XcodeEntityViewController::showEntity));
    widgets::MenuItem favoritesItem = item(favorite ? "Remove From Favorites" : "Add To Favorites", favoritesItemTag,
                                       act(&XcodeEntityViewController::toggleFavorite));
    widgets::MenuItem ignoreItem = item("Add to Ignore List", ignoreTag, act(&XcodeEntityViewController::ignoreEntity));
    items.push_back(std::move(openItem));
    items.push_back(std::move(showItem));
    items.push_back(widgets::MenuItem::separatorItem());
    items.push_back(std::move(favoritesItem));
    items.push_back(widgets::MenuItem::separatorItem());
    items.push_back(std::move(ignoreItem));
    // The same menu_ is refilled on every opening instead of a new menu being made.
    widgets::fillMenu(menu_, items);
    return menu_;
}

void XcodeEntityViewController::openInXcode(int row) { openEntity(entityAt(row)); }
void XcodeEntityViewController::showInFinder(int row) { showEntity(entityAt(row)); }
void XcodeEntityViewController::addToIgnoreList(int row) { ignoreEntity(entityAt(row)); }
void XcodeEntityViewController::toggleFavorites(int row) { toggleFavorite(entityAt(row)); }
// The selected-row actions use only the first selected row.
void XcodeEntityViewController::openSelectedEntityInXcode() { openInXcode(selectedRow()); }
void XcodeEntityViewController::showSelectedEntityInFinder() { showInFinder(selectedRow()); }

void XcodeEntityViewController::openEntity(XcodeEntity* entity) {
    if (entity == nullptr)
        return;
    // Nothing is opened when the entity has no openable path.
    if (const std::optional<files::Path> file = openablePath(*entity))
        openInXcodeOrReport(*file, workspace_);
}

void XcodeEntityViewController::showEntity(XcodeEntity* entity) {
    if (entity == nullptr)
        return;
    if (const std::optional<files::Path> file = openablePath(*entity))
        workspace::selectFileOrReport(workspace_, *file, file->parent());
}

void XcodeEntityViewController::ignoreEntity(XcodeEntity* entity) {
    // Only the one record is marked ignored. Other records are left untouched.
    if (entity != nullptr)
        projectsController_.storage().setIgnored(true, {entity});
}

void XcodeEntityViewController::toggleFavorite(XcodeEntity* entity) {
    if (entity == nullptr)
        return;
    // The favorite flag is flipped from the record's current state, not from the menu title chosen
    // earlier.
    projectsController_.setFavorite(!entity->isInFavorites(), *entity);
}

void XcodeEntityViewController::tableViewDoubleClicked() {
    // With no selection there is nothing to launch, even when a row was double-clicked.
    if (selectedRow() < 0)
        return;
    const std::vector<ManagedObject*> selected = arrayController_->selectedObjects();
    if (selected.empty() || !provider_.type(*selected.front()))
        return;
    // The launch opens the item's file: an item without one is refused here, as by Return and the menu.
    auto* entity = dynamic_cast<XcodeEntity*>(selected.front());
    if (entity && onEntityLaunch && openablePath(*entity))
        onEntityLaunch(*entity);
}

void XcodeEntityViewController::acceptFirstResponder() {
    // The list takes no focus while it has no window or no rows.
    if (window() == nullptr || entitiesCount() == 0)
        return;
    tableView_->setFocus(Qt::OtherFocusReason);
    // An existing selection is kept. Only an empty selection gets a row picked below.
    if (!arrayController_->selectionIndexes().empty())
        return;
    // rowAt(0) is the row at the top of the viewport, so a scrolled list selects its first visible
    // row, not necessarily row 0.
    const int first = tableView_->rowAt(0);
    if (first >= 0)
        arrayController_->setSelectionIndexes({first});
}

} // namespace orvanta::lists
