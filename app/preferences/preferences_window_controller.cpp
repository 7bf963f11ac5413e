/*
 * Builds the preferences window's five tabs and connects each control to where its value lives.
 * The General and Menu Bar check boxes write to user defaults, or to the shared group suite,
 * before they act: General then posts kLocalPreferencesChanged, and the companion box then starts
 * or stops Traybell through the menu controller. The Location tab shows the projects controller's
 * root folder. It follows the controller's isUpdating and isReady key paths to turn the change
 * button off during a run and to refresh the shown folder. A granted folder becomes the new root,
 * and the tab then posts kIndexingRequestNotificationName. The Ignore List tab feeds an array
 * controller that lists ignored entities with the newest ignore date first, and its Restore button
 * clears the flag on the selected entities through storage.
 */
#include "app/preferences/preferences_window_controller.h"

#include "app/permissions/disk_permissions_panel.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/ui/plain_text.h"
#include "index/support/text.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/one_line.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvanta::preferences {

namespace {

// Builds a wrapped explanation label parented to the tab. Its text is dimmed by drawing it in the
// palette's placeholder colour.
QLabel* explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette dim = label->palette();
    dim.setColor(QPalette::WindowText, dim.color(QPalette::PlaceholderText));
    label->setPalette(dim);
    return label;
}

} // namespace

// General

GeneralPreferencesViewConroller::GeneralPreferencesViewConroller(PreferencesContext context, QWidget* parent)
    : PreferenceTabViewController(context.projectsController, parent), userDefaults_(context.userDefaults),
      notificationCenter_(context.notificationCenter) {
    // Makes one box per options() entry, top to bottom in that order. boxes_ keeps each key with
    // its box so that checkbox() can find it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    for (const auto& [key, title] : options()) {
        auto* box = new QCheckBox(title, this);
        // The stored value is set before the toggled connection exists, so showing it neither
        // writes it back nor posts a change.
        box->setChecked(userDefaults_.boolForKey(key));
        layout->addWidget(box);
        boxes_.emplace_back(key, box);
        // The value is stored before the lists hear of it, so that they read the new one. The key
        // is captured by copy under a name of its own: clang 14 refuses a structured binding in a
        // capture list.
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            userDefaults_.set(key, plist::Value(on));
            notifyPreferencesUpdate();
        });
    }
    // The stretch keeps the boxes at the top of a tall tab.
    layout->addStretch(1);
}

const std::vector<std::pair<std::string_view, QString>>& GeneralPreferencesViewConroller::options() {
    // Built once, on the first call, and shared after that. This order is also the order of the
    // boxes on the tab.
    static const std::vector<std::pair<std::string_view, QString>> all = {
        {keys::ignorePods, QStringLiteral("Ignore projects inside \"Pods\" folders")},
        {keys::ignoreCarthage, QStringLiteral("Ignore projects inside \"Carthage\" folders")},
        {keys::ignoreDerivedData, QStringLiteral("Ignore projects inside \"DerivedData\" folders")},
        {keys::showPackageURLInSidebar, QStringLiteral("Show package addresses in the details")},
        {keys::showGitBranchNameInList, QStringLiteral("Show the git branch in the lists")},
        {keys::showSupportedPlatforms, QStringLiteral("Show supported platforms in the lists")},
    };
    return all;
}

QCheckBox* GeneralPreferencesViewConroller::checkbox(std::string_view key) const {
    // A linear search over the few boxes. A key the tab does not edit gives nullptr.
    for (const auto& [k, box] : boxes_)
        if (k == key)
            return box;
    return nullptr;
}

void GeneralPreferencesViewConroller::notifyPreferencesUpdate() {
    // Posted by name with no sender object.
    notificationCenter_.post(std::string(kLocalPreferencesChanged));
}

// Menu-bar companion

MenuPreferencesViewController::MenuPreferencesViewController(PreferencesContext context, QWidget* parent)
    : QWidget(parent), menuController_(context.menuController), userDefaults_(context.userDefaults),
      sharedPreferences_(context.sharedPreferences) {
    traybellEnableCheckbox_ = new QCheckBox(QStringLiteral("Show Traybell in the menu bar while Orvanta runs"), this);
    traybellEnableCheckbox_->setChecked(userDefaults_.boolForKey(keys::launchTraybellWithMainApp));
    launchAtLoginCheckbox_ = new QCheckBox(QStringLiteral("Keep Traybell running after Orvanta quits"), this);
    launchAtLoginCheckbox_->setChecked(userDefaults_.boolForKey(keys::launchTraybellAtLogin));
    showRecentsCheckbox_ = new QCheckBox(QStringLiteral("Show recent items in the Traybell menu"), this);
    // preferences() can be null. In that case the box shows checked and has nowhere to store its
    // value.
    defaults::UserDefaults* suite = sharedPreferences_.preferences();
    showRecentsCheckbox_->setChecked(suite ? suite->boolForKey(keys::showRecentsInMenu) : true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(explanation(QStringLiteral("Traybell lists your favourites, recent items and tags in the menu "
                                                 "bar and opens them in Xcode."),
                                  this));
    layout->addSpacing(8);
    layout->addWidget(traybellEnableCheckbox_);
    layout->addWidget(launchAtLoginCheckbox_);
    layout->addWidget(showRecentsCheckbox_);
    layout->addStretch(1);

    // Mirrors the box from the start, so isTraybellEnabled() is correct before any click.
    isTraybellEnabled_ = traybellEnableCheckbox_->isChecked();
    // Stores the value first and then starts or stops Traybell, so the menu controller reads the
    // new value. For example, clicking a box that was on stores false and then calls stopTraybell.
    connect(traybellEnableCheckbox_, &QCheckBox::toggled, this, [this](bool on) {
        userDefaults_.set(keys::launchTraybellWithMainApp, plist::Value(on));
        traybellEnableCheckboxValueChanged();
    });
    // This box only stores its value; it starts and stops nothing.
    connect(launchAtLoginCheckbox_, &QCheckBox::toggled, this,
            [this](bool on) { userDefaults_.set(keys::launchTraybellAtLogin, plist::Value(on)); });
    connect(showRecentsCheckbox_, &QCheckBox::toggled, this,
            &MenuPreferencesViewController::showRecentsInTraybellValueChanged);
}

void MenuPreferencesViewController::traybellEnableCheckboxValueChanged() {
    // Reads the box, not the stored value, so a direct call acts on what the box shows.
    isTraybellEnabled_ = traybellEnableCheckbox_->isChecked();
    if (isTraybellEnabled_)
        menuController_.launchTraybell();
    else
        menuController_.stopTraybell();
}

void MenuPreferencesViewController::showRecentsInTraybellValueChanged() {
    // Without a suite nothing is stored, but the box keeps its new state anyway.
    if (defaults::UserDefaults* suite = sharedPreferences_.preferences())
        suite->set(keys::showRecentsInMenu, plist::Value(showRecentsCheckbox_->isChecked()));
}

// Projects folder

PermissionsViewController::PermissionsViewController(PreferencesContext context, QWidget* parent)
    : PreferenceTabViewController(context.projectsController, parent),
      notificationCenter_(context.notificationCenter) {
    // Fixed at 48×48 with a generic folder icon until showLocation finds a root folder.
    locationIconImageView_ = new QLabel(this);
    locationIconImageView_->setFixedSize(48, 48);
    locationIconImageView_->setPixmap(QFileIconProvider().icon(QFileIconProvider::Folder).pixmap(48, 48));
    // A path can be longer than any screen is wide: shortened in the middle, whole in the tip.
    locationLabel_ = new ui::ElidedPlainLabel(this);
    // Shown while the controller has no root. showLocation leaves it in place when rootURL() is
    // empty.
    locationLabel_->setText(QStringLiteral("No folder chosen"));
    QFont bold = locationLabel_->font();
    bold.setBold(true);
    locationLabel_->setFont(bold);
    changeLocationButton_ = new QPushButton(QStringLiteral("Change\u2026"), this);

    auto* row = new QHBoxLayout;
    row->addWidget(locationIconImageView_);
    // Stretch factor 1 gives the label the spare width, so the button keeps its size hint and the
    // label is the part that shortens.
    row->addWidget(locationLabel_, 1);
    row->addWidget(changeLocationButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(explanation(QStringLiteral("Orvanta indexes the projects inside this folder and its "
                                                 "subfolders. Changing it indexes the new folder."),
                                  this));
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(changeLocationButton_, &QPushButton::clicked, this,
            &PermissionsViewController::changeLocationButtonClicked);

    // viewDidLoad
    showLocation();
    // Both observers read the controller itself rather than the notification, so each shows the
    // controller's current state.
    ProjectsController& projects = projectsController();
    notifications::Center& observers = projects.keyPathObservers();
    updatingObservation_ = notifications::Observation(
        observers, observers.addObserver(ProjectsController::isUpdatingKeyPath, &projects, nullptr,
                                         [this, &projects](const notifications::Notification&) {
                                             setContentUpdating(projects.isUpdating());
                                         }));
    readyObservation_ = notifications::Observation(
        observers, observers.addObserver(ProjectsController::isReadyKeyPath, &projects, nullptr,
                                         [this, &projects](const notifications::Notification&) {
                                             setContentReady(projects.isReady());
                                         }));
    setContentUpdating(projects.isUpdating());
    // Set directly rather than through setContentReady. showLocation has just run, so a queued
    // refresh would only repeat it.
    isContentReady_ = projects.isReady();
}

void PermissionsViewController::setContentUpdating(bool updating) {
    isContentUpdating_ = updating;
    // A new folder would start a run of its own; one run at a time.
    changeLocationButton_->setEnabled(!updating);
    // The tool tip explains why the button is off, and it is cleared once the button is enabled
    // again.
    changeLocationButton_->setToolTip(updating ? QStringLiteral("Available when indexing has finished")
                                               : QString());
}

void PermissionsViewController::setContentReady(bool ready) {
    isContentReady_ = ready;
    // The refresh is queued on the main queue instead of running here. The guard turns it into a
    // no-op if the tab is destroyed before it runs.
    QPointer<PermissionsViewController> self(this);
    dispatch::Queue::main().async([self] {
        if (self)
            self->showLocation();
    });
}

void PermissionsViewController::showLocation() {
    const std::optional<files::Path>& root = projectsController().rootURL();
    // With no root, the generic icon and "No folder chosen" stay as they are.
    if (!root)
        return;
    // Uses the folder's own icon, looked up by its path.
    locationIconImageView_->setPixmap(
        QFileIconProvider().icon(QFileInfo(QString::fromStdString(root->string()))).pixmap(48, 48));
    const QString name = QString::fromStdString(folderDisplayName(*root));
    locationLabel_->setText(name);
    // The tool tip holds the whole name on one line, while the label itself may show a shortened
    // form.
    locationLabel_->setToolTip(ui::plainToolTip(widgets::oneLine(name)));
}

void PermissionsViewController::changeLocationButtonClicked() {
    // Does nothing while the tab is hidden or a run is under way. The second check also catches a
    // direct call made while the button is disabled.
    if (!isVisible() || projectsController().isUpdating())
        return;
    // Guards both the callback and the code after run(), because the tab could be destroyed while
    // the panel is open.
    QPointer<PermissionsViewController> self(this);
    permissions::DiskPermissionsPanel::run(window(), permissions::DiskPermissionsPanel::makeOpenPanel(),
                                           [self](files::Path url) {
                                               if (!self)
                                                   return;
                                               // The root is set before the request is posted, so
                                               // whoever handles the request already finds the new
                                               // folder.
                                               self->projectsController().setRootURL(std::move(url));
                                               self->notificationCenter_.post(
                                                   std::string(kIndexingRequestNotificationName));
                                           });
    // Refreshes the label at once instead of waiting for the queued refresh that comes from the
    // ready observer.
    if (self)
        self->showLocation();
}

// Ignore list

QIcon IgnoreListTableCellView::icon(const XcodeEntity& entity) {
    // An entity without a path asks for the icon of an empty path.
    return QFileIconProvider().icon(QFileInfo(QString::fromStdString(entity.path().value_or(std::string()))));
}

QString IgnoreListTableCellView::pathText(const XcodeEntity& entity) {
    // oneLine keeps each row to a single line of text.
    return widgets::oneLine(collapsingTildeInPath(entity.path().value_or(std::string())));
}

IgnoreListViewController::IgnoreListViewController(PreferencesContext context, QWidget* parent)
    : PreferenceTabViewController(context.projectsController, parent),
      filterPredicate_(persistence::key("isIgnored") == true) {
    arrayController_ = new widgets::ArrayController(this);
    arrayController_->setEntityName(XcodeEntity::entityName);
    arrayController_->setFilterPredicate(filterPredicate_);
    arrayController_->setSortDescriptors(sortDescriptors_);
    // Maps each fetched object to what its row shows: the path as display text, the file icon as
    // decoration, and the title as a one-line plain tool tip. Objects that are not XcodeEntity,
    // and all other roles, give an empty QVariant.
    arrayController_->setPresenter([](const persistence::ManagedObject& object, int role) -> QVariant {
        const auto* entity = dynamic_cast<const XcodeEntity*>(&object);
        if (!entity)
            return {};
        if (role == Qt::DisplayRole)
            return IgnoreListTableCellView::pathText(*entity);
        if (role == Qt::DecorationRole)
            return IgnoreListTableCellView::icon(*entity);
        if (role == Qt::ToolTipRole)
            return ui::plainToolTip(widgets::oneLine(entity->title().value_or(std::string())));
        return {};
    });
    tableView_ = new QListView(this);
    tableView_->setModel(arrayController_);
    // The view shares the array controller's selection model, so selectedObjects() follows what
    // the user picks.
    tableView_->setSelectionModel(arrayController_->selectionModel());
    // Extended selection lets the user restore several items at once.
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->setIconSize(QSize(24, 24));
    tableView_->setAlternatingRowColors(true);
    restoreButton_ = new QPushButton(QStringLiteral("Restore"), this);
    restoreButton_->setToolTip(QStringLiteral("Show the selected items in the lists again"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(restoreButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation(QStringLiteral("Ignored items are left out of the lists."), this));
    layout->addWidget(tableView_, 1);
    layout->addLayout(buttons);
    connect(restoreButton_, &QPushButton::clicked, this, &IgnoreListViewController::removeFromIgnoreListButtonClicked);
    // The context is attached last, once the filter, sort order and presenter are in place.
    // fetch() then fills the list.
    arrayController_->setManagedObjectContext(&this->context());
    arrayController_->fetch();
}

IgnoreListViewController::~IgnoreListViewController() {
    // Detaches the context while the tab is still whole, before the array controller is deleted
    // along with the tab's children.
    arrayController_->setManagedObjectContext(nullptr);
}

void IgnoreListViewController::removeFromIgnoreListButtonClicked() {
    // Selected objects that are not XcodeEntity are skipped. An empty selection passes an empty
    // list.
    std::vector<XcodeEntity*> entities;
    for (persistence::ManagedObject* object : arrayController_->selectedObjects())
        if (auto* entity = dynamic_cast<XcodeEntity*>(object))
            entities.push_back(entity);
    // Clears the ignored flag on the collected entities through the store.
    projectsController().storage().setIgnored(false, entities);
}

// Window

PreferencesWindowController::PreferencesWindowController(PreferencesContext context, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Preferences"));
    // Closing this window does not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    tabView_ = new QTabWidget(this);
    // The tabs are created without a parent. addTab below reparents each one into the tab widget,
    // which then owns it.
    general_ = new GeneralPreferencesViewConroller(context);
    menu_ = new MenuPreferencesViewController(context);
    permissions_ = new PermissionsViewController(context);
    tags_ = new tags::TagsManagementViewController(context.projectsController, context.userDefaults);
    ignoreList_ = new IgnoreListViewController(context);
    tabView_->addTab(general_, QStringLiteral("General"));
    tabView_->addTab(menu_, QStringLiteral("Menu Bar"));
    tabView_->addTab(permissions_, QStringLiteral("Location"));
    tabView_->addTab(tags_, QStringLiteral("Tags"));
    tabView_->addTab(ignoreList_, QStringLiteral("Ignore List"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabView_);
    resize(620, 420);
}

void PreferencesWindowController::showWindow() {
    // Shows the window, brings it in front of other windows and gives it focus, even when it was
    // already open.
    show();
    raise();
    activateWindow();
}

} // namespace orvanta::preferences
