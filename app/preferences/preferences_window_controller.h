// The preferences window and its tabs: general options, the menu-bar companion, the projects
// folder, personal tags and the ignore list.
#pragma once

#include "app/companion/menu_controller.h"
#include "app/preferences/preference_tab_view_controller.h"
#include "index/preferences.h"
#include "platform/notifications/center.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;

namespace widgets {
class ArrayController;
}

namespace orvanta::tags {
class TagsManagementViewController;
}

namespace orvanta::preferences {

/// Posted on the default centre, without a sender, when the user granted a new projects folder.
inline constexpr std::string_view kIndexingRequestNotificationName = "indexingRequestNotificationName";

/// What the tabs work with; the application passes its shared instances.
struct PreferencesContext {
    // Holds references only, so every referenced instance must outlive each tab built from the
    // context.
    ProjectsController& projectsController;
    MenuController& menuController;
    defaults::UserDefaults& userDefaults;
    SharedPreferences& sharedPreferences;
    notifications::Center& notificationCenter;
};

// The General tab. Each check box stores its key in user defaults when toggled and then announces
// the change with kLocalPreferencesChanged.
class GeneralPreferencesViewConroller : public PreferenceTabViewController {
public:
    GeneralPreferencesViewConroller(PreferencesContext context, QWidget* parent = nullptr);

    /// The keys the tab edits, in the order of its boxes.
    static const std::vector<std::pair<std::string_view, QString>>& options();
    // Returns the box for key, or nullptr if key is not among options().
    QCheckBox* checkbox(std::string_view key) const;
    /// Announces a stored change to the lists.
    void notifyPreferencesUpdate();

private:
    defaults::UserDefaults& userDefaults_;
    notifications::Center& notificationCenter_;
    // Pairs each key with its box, in the order of options(). Filled by the constructor.
    std::vector<std::pair<std::string_view, QCheckBox*>> boxes_;
};

// The Menu Bar tab. Two of its boxes store into user defaults; the recents box stores into the
// shared group suite when one exists.
class MenuPreferencesViewController : public QWidget {
public:
    MenuPreferencesViewController(PreferencesContext context, QWidget* parent = nullptr);

    QCheckBox* traybellEnableCheckbox() const { return traybellEnableCheckbox_; }
    QCheckBox* launchAtLoginCheckbox() const { return launchAtLoginCheckbox_; }
    QCheckBox* showRecentsCheckbox() const { return showRecentsCheckbox_; }
    // Follows the companion box; it is set at construction and on each change.
    bool isTraybellEnabled() const { return isTraybellEnabled_; }

    // Reads the box and starts or stops the companion through the menu controller.
    void traybellEnableCheckboxValueChanged();
    // Copies the recents box into the group suite, and does nothing when there is no suite.
    void showRecentsInTraybellValueChanged();

private:
    MenuController& menuController_;
    defaults::UserDefaults& userDefaults_;
    SharedPreferences& sharedPreferences_;
    QCheckBox* traybellEnableCheckbox_ = nullptr;
    QCheckBox* launchAtLoginCheckbox_ = nullptr;
    QCheckBox* showRecentsCheckbox_ = nullptr;
    bool isTraybellEnabled_ = false;
};

// The Location tab shows the root folder and lets the user grant a new one, while watching the
// projects controller's isUpdating and isReady.
class PermissionsViewController : public PreferenceTabViewController {
public:
    PermissionsViewController(PreferencesContext context, QWidget* parent = nullptr);

    QLabel* locationIconImageView() const { return locationIconImageView_; }
    QLabel* locationLabel() const { return locationLabel_; }
    QPushButton* changeLocationButton() const { return changeLocationButton_; }
    bool isContentUpdating() const { return isContentUpdating_; }
    bool isContentReady() const { return isContentReady_; }
    // Enables the change button only while no run is under way.
    void setContentUpdating(bool updating);
    /// Stores the value and refreshes the location on the main queue.
    void setContentReady(bool ready);

    /// Asks for a new folder, unless an indexing run is under way.
    void changeLocationButtonClicked();
    // Shows the root folder's icon and name, and leaves the view untouched when there is no root.
    void showLocation();

private:
    notifications::Center& notificationCenter_;
    QLabel* locationIconImageView_ = nullptr;
    QLabel* locationLabel_ = nullptr;
    QPushButton* changeLocationButton_ = nullptr;
    bool isContentUpdating_ = false;
    bool isContentReady_ = false;
    // These two members keep the key-path registrations on the projects controller for as long as
    // the tab lives.
    notifications::Observation updatingObservation_;
    notifications::Observation readyObservation_;
};

/// Draws what a row of the ignore list shows of an item.
class IgnoreListTableCellView {
public:
    static QIcon icon(const XcodeEntity& entity);
    static QString pathText(const XcodeEntity& entity);
};

// The Ignore List tab lists ignored entities, newest ignore date first, and restores the selected
// ones.
class IgnoreListViewController : public PreferenceTabViewController {
public:
    IgnoreListViewController(PreferencesContext context, QWidget* parent = nullptr);
    ~IgnoreListViewController() override;

    widgets::ArrayController& arrayController() const { return *arrayController_; }
    QListView* tableView() const { return tableView_; }
    QPushButton* restoreButton() const { return restoreButton_; }
    const std::vector<persistence::SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    const persistence::Predicate& filterPredicate() const { return filterPredicate_; }

    void removeFromIgnoreListButtonClicked();

private:
    // Sorts by ignoredDate with ascending set to false, which puts the newest first.
    std::vector<persistence::SortDescriptor> sortDescriptors_{{"ignoredDate", false}};
    persistence::Predicate filterPredicate_;
    // A child of the tab, so Qt deletes it together with the tab.
    widgets::ArrayController* arrayController_ = nullptr;
    QListView* tableView_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
};

// A top-level window that holds the five tabs in a QTabWidget. The accessors hand the tabs to
// callers.
class PreferencesWindowController : public QWidget {
public:
    explicit PreferencesWindowController(PreferencesContext context, QWidget* parent = nullptr);

    QTabWidget* tabView() const { return tabView_; }
    GeneralPreferencesViewConroller* general() const { return general_; }
    MenuPreferencesViewController* menu() const { return menu_; }
    PermissionsViewController* permissions() const { return permissions_; }
    tags::TagsManagementViewController* tags() const { return tags_; }
    IgnoreListViewController* ignoreList() const { return ignoreList_; }

    void showWindow();

private:
    QTabWidget* tabView_ = nullptr;
    GeneralPreferencesViewConroller* general_ = nullptr;
    MenuPreferencesViewController* menu_ = nullptr;
    PermissionsViewController* permissions_ = nullptr;
    tags::TagsManagementViewController* tags_ = nullptr;
    IgnoreListViewController* ignoreList_ = nullptr;
};

} // namespace orvanta::preferences
