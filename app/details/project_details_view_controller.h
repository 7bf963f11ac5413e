// The details of one selected item: its picture, title, path, dates, tag, favourite state, App
// Store link, the buttons that open or reveal it, its targets, package dependencies or projects,
// and its notes. With no item, a placeholder.
#pragma once

#include "app/details/eliding_label.h"
#include "app/details/tag_item.h"
#include "index/appstore/app_store_info.h"
#include "index/model/model.h"
#include "platform/notifications/center.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace defaults {
class UserDefaults;
}
namespace workspace {
class Services;
}

namespace orvanta {
class ProjectsController;
namespace lists {
class StoreBrowser;
}
} // namespace orvanta

namespace orvanta::details {

class TargetsViewController;
class PackagesViewController;
class WorkspaceProjectsViewController;
class ProjectComnentsViewController;

/// What the panes use besides the store; each falls back to the process's own.
struct DetailsServices {
    workspace::Services* workspace = nullptr;
    lists::StoreBrowser* storeBrowser = nullptr;
    const AppStoreInfoProvider* appStoreInfo = nullptr;
    defaults::UserDefaults* userDefaults = nullptr;
};

/// The pane keeps the item by identifier and reads the record from the view context whenever it
/// draws. It draws again after every merge into the view context, so an item that a save or an
/// index run changed or removed never shows stale or removed rows (a removed item shows the
/// placeholder), and after every "localPreferencesChanged", so the App Store button appears as soon
/// as the item's lookup has finished.
class ProjectDetailsViewController : public QWidget {
    Q_OBJECT
public:
    explicit ProjectDetailsViewController(ProjectsController& projectsController, DetailsServices services = {},
                                          QWidget* parent = nullptr);
    ~ProjectDetailsViewController() override;

    const std::optional<persistence::ObjectID>& cover() const { return cover_; }
    /// Sets the item shown; `refresh()` draws it.
    void setCover(std::optional<persistence::ObjectID> cover);
    /// The shown item's record in the view context; null without one or once it is gone.
    XcodeEntity* entity() const;

    /// Draws the item, or the placeholder.
    void refresh();

    // The user's actions; without an item each does nothing.
    void favoritesButtonClicked();
    void showInFinderButtonClicked();
    void launchButtonClicked();
    /// The pop-up's entry at `index` becomes the item's tag ("No Tag" clears it): one write.
    void tagIndexChanged(int index);
    void ignoreButtonClicked();
    void viewInAppStoreButtonClicked();

    /// "Remove from Favorites" for a favourite, "Add to Favorites" otherwise; none without an item.
    std::optional<std::string> favoritesButtonTitle() const;
    /// "removeFromFavorites" or "addToFavorites"; none without an item.
    std::optional<ImageReference> favoritesButtonImage() const;

    /// "No Tag", then every tag oldest first.
    const std::vector<TagItem>& tagsContent() const { return tagsContent_; }
    /// The entry of the item's tag in `tagsContent()`; 0 when it has none.
    int selectedTagIndex() const { return selectedTagIndex_; }

    TargetsViewController* targetsViewController() const { return targetsViewController_; }
    PackagesViewController* packagesViewController() const { return packagesViewController_; }
    WorkspaceProjectsViewController* projectsViewController() const { return projectsViewController_; }
    ProjectComnentsViewController* commentsViewController() const { return commentsViewController_; }

    QLabel* placeholderLabel() const { return placeholderLabel_; }
    QWidget* contentView() const { return contentView_; }
    QLabel* iconImageView() const { return iconImageView_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* pathLabel() const { return pathLabel_; }
    QWidget* targetsContainer() const { return targetsContainer_; }
    QWidget* packagesContainer() const { return packagesContainer_; }
    QWidget* projectsContainer() const { return projectsContainer_; }
    QWidget* notesContainerView() const { return notesContainerView_; }
    QComboBox* tagsPopupButton() const { return tagsPopupButton_; }
    QPushButton* viewInAppStoreButton() const { return viewInAppStoreButton_; }
    QFrame* viewInAppStoreSeparator() const { return viewInAppStoreSeparator_; }
    QPushButton* xcodeButton() const { return xcodeButton_; }
    QPushButton* finderButton() const { return finderButton_; }
    QPushButton* favoritesButton() const { return favoritesButton_; }
    QPushButton* ignoreListButton() const { return ignoreListButton_; }
    QWidget* createStackView() const { return createStackView_; }
    QLabel* createdDateLabel() const { return createdDateLabel_; }
    QWidget* modifiedStackView() const { return modifiedStackView_; }
    QLabel* modifiedDateLabel() const { return modifiedDateLabel_; }
    QWidget* lastOpenedStackView() const { return lastOpenedStackView_; }
    QLabel* lastOpenedLabel() const { return lastOpenedLabel_; }

private:
    void buildView();
    void storeChanged();
    void refreshFavorites();
    void refreshAppStore();
    void refreshTags();
    std::vector<AppStoreInfo> appStoreInfos(const XcodeEntity& entity) const;

    ProjectsController& projectsController_;
    DetailsServices services_;
    std::optional<persistence::ObjectID> cover_;
    std::vector<TagItem> tagsContent_;
    int selectedTagIndex_ = 0;
    bool refreshScheduled_ = false;
    notifications::Observation mergeObservation_;
    notifications::Observation preferencesObservation_;

    TargetsViewController* targetsViewController_ = nullptr;
    PackagesViewController* packagesViewController_ = nullptr;
    WorkspaceProjectsViewController* projectsViewController_ = nullptr;
    ProjectComnentsViewController* commentsViewController_ = nullptr;

    QLabel* placeholderLabel_ = nullptr;
    QWidget* contentView_ = nullptr;
    QLabel* iconImageView_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    ElidingLabel* nameLabel_ = nullptr;
    ElidingLabel* pathLabel_ = nullptr;
    QWidget* targetsContainer_ = nullptr;
    QWidget* packagesContainer_ = nullptr;
    QWidget* projectsContainer_ = nullptr;
    QWidget* notesContainerView_ = nullptr;
    QComboBox* tagsPopupButton_ = nullptr;
    QPushButton* viewInAppStoreButton_ = nullptr;
    QFrame* viewInAppStoreSeparator_ = nullptr;
    QPushButton* xcodeButton_ = nullptr;
    QPushButton* finderButton_ = nullptr;
    QPushButton* favoritesButton_ = nullptr;
    QPushButton* ignoreListButton_ = nullptr;
    QWidget* createStackView_ = nullptr;
    QLabel* createdDateLabel_ = nullptr;
    QWidget* modifiedStackView_ = nullptr;
    QLabel* modifiedDateLabel_ = nullptr;
    QWidget* lastOpenedStackView_ = nullptr;
    QLabel* lastOpenedLabel_ = nullptr;
};

} // namespace orvanta::details
