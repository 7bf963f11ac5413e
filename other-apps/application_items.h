// The two items that show one application: a row of the list and a card of the featured strip.
#pragma once

#include "other-apps/lookup_result.h"

#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;

namespace kithbay {

class ContentsReader;
class ImageView;
class PushButton;

/// What both items share: an image, a title, a genre and an action button.
class ApplicationItem : public QWidget {
    Q_OBJECT
public:
    /// Called when the action button is clicked.
    std::function<void()> onDownload;

    const std::optional<LookupResult::StoreApplication>& application() const { return application_; }
    /// Refreshes the views at once.
    void setApplication(std::optional<LookupResult::StoreApplication> application);

    ImageView* applicationImageView() const { return applicationImageView_; }
    QLabel* applicationTitleLabel() const { return applicationTitleLabel_; }
    QLabel* applicationSubtitleLabel() const { return applicationSubtitleLabel_; }
    PushButton* actionButton() const { return actionButton_; }

    void downloadButtonClicked();

protected:
    ApplicationItem(ContentsReader& reader, QWidget* parent);
    /// The address of the image the item shows; may be empty.
    virtual std::string imageURL(const LookupResult::StoreApplication& application) const = 0;
    /// The last step of a subclass's construction, once its layout stands.
    void viewDidLoad();

private:
    void setupView();

    std::optional<LookupResult::StoreApplication> application_;
    ImageView* applicationImageView_;
    QLabel* applicationTitleLabel_;
    QLabel* applicationSubtitleLabel_;
    PushButton* actionButton_;
    bool loaded_ = false;
};

/// A row of the list of all found applications: the application's icon with rounded corners, and
/// a separator line below.
class ApplicationTableViewItem : public ApplicationItem {
    Q_OBJECT
public:
    explicit ApplicationTableViewItem(ContentsReader& reader, QWidget* parent = nullptr);
    QFrame* lineView() const { return lineView_; }

protected:
    std::string imageURL(const LookupResult::StoreApplication& application) const override;

private:
    QFrame* lineView_;
};

/// A card of the featured strip: the application's cover screenshot.
class FeaturedApplicationCollectionViewItem : public ApplicationItem {
    Q_OBJECT
public:
    explicit FeaturedApplicationCollectionViewItem(ContentsReader& reader, QWidget* parent = nullptr);

protected:
    std::string imageURL(const LookupResult::StoreApplication& application) const override;
};

/// The identifiers the items are registered under.
inline const QString applicationCollectionViewItem = QStringLiteral("ApplicationTableViewItem");
inline const QString favoriteApplicationCollectionViewItem =
    QStringLiteral("FeaturedApplicationCollectionViewItem");

/// The colour the items' action buttons take: the named colour "actionButtonColor", or white.
QColor actionButtonColor();

} // namespace kithbay
