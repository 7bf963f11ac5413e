// The details of several selected items: a stack of up to three pictures, the tag they have in
// common (or that they differ), and buttons that mark all of them at once.
#pragma once

#include "app/details/tag_item.h"
#include "platform/notifications/center.h"

#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace orvanta {
class ProjectsController;
class XcodeEntity;
} // namespace orvanta

namespace orvanta::details {

/// The tag the selected items share: none (no item, or none has a tag), that tag, or mixed.
struct CommonTag {
    struct Mixed {
        friend bool operator==(Mixed, Mixed) = default;
    };
    std::variant<std::monostate, persistence::ObjectID, Mixed> value;

    /// Tags compared by identifier; two items without a tag agree.
    static CommonTag of(const std::vector<XcodeEntity*>& entities);
    bool isMixed() const { return std::holds_alternative<Mixed>(value); }
    std::optional<persistence::ObjectID> tag() const;
};

/// Keeps the selection by identifier; items removed since are left out when it draws. It draws
/// again after each of its own tag writes and after every merge into the view context.
class MultipleProjectsDetailsViewController : public QWidget {
    Q_OBJECT
public:
    explicit MultipleProjectsDetailsViewController(ProjectsController& projectsController, QWidget* parent = nullptr);

    const std::vector<persistence::ObjectID>& covers() const { return covers_; }
    void setCovers(std::vector<persistence::ObjectID> covers);
    /// The records of the selection still in the store, in list order.
    std::vector<XcodeEntity*> entities() const;

    /// The pictures of the last three items, in list order.
    void refreshCovers();
    /// Rebuilds the pop-up: "No Tag" (104) or "Multiple Tags Selected" (105), then every tag oldest
    /// first, with the common tag selected; empty when there are no tags at all.
    void refreshTagsMenu();

    void addToFavoritesButtonClicked();
    void removeFromFavoritesButtonClicked();
    void addToIgnoreListButtonClicked();
    /// The pop-up's entry at `index` becomes every item's tag ("No Tag" clears them; "Multiple Tags
    /// Selected" does nothing); the pane draws again once the write has finished.
    void tagsPopupIndexChanged(int index);

    const std::vector<TagItem>& tagsContent() const { return tagsContent_; }
    QLabel* firstImageView() const { return imageViews_[0]; }
    QLabel* secondImageView() const { return imageViews_[1]; }
    QLabel* thirdImageView() const { return imageViews_[2]; }
    /// The image each of the three views shows, none where it shows none.
    const std::vector<std::optional<ImageReference>>& images() const { return images_; }
    QComboBox* tagsPopupButton() const { return tagsPopupButton_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QPushButton* addToFavoritesButton() const { return addToFavoritesButton_; }
    QPushButton* removeFromFavoritesButton() const { return removeFromFavoritesButton_; }
    QPushButton* addToIgnoreListButton() const { return addToIgnoreListButton_; }

private:
    void storeChanged();

    ProjectsController& projectsController_;
    std::vector<persistence::ObjectID> covers_;
    std::vector<TagItem> tagsContent_;
    std::vector<std::optional<ImageReference>> images_;
    bool refreshScheduled_ = false;
    notifications::Observation mergeObservation_;

    QLabel* imageViews_[3] = {nullptr, nullptr, nullptr};
    QLabel* titleLabel_ = nullptr;
    QComboBox* tagsPopupButton_ = nullptr;
    QPushButton* addToFavoritesButton_ = nullptr;
    QPushButton* removeFromFavoritesButton_ = nullptr;
    QPushButton* addToIgnoreListButton_ = nullptr;
};

} // namespace orvanta::details
