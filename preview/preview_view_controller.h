// Peekwell's preview of one file: title, folder, icon, dates, git branch and tag, with the
// targets, package dependencies or projects that Orvanta stored for it, and two buttons.
#pragma once

#include "app/companion/install_layout.h"
#include "menu-companion/store_client/projects_storage.h"
#include "menu-companion/store_client/security_scoped_access.h"
#include "preview/preview_tables.h"
#include "preview/quicklookable.h"
#include "platform/notifications/center.h"
#include "platform/workspace/workspace.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orvanta::peekwell {

class PreviewViewController : public QWidget {
public:
    /// The file is revealed, Orvanta launched and package repositories opened through `workspace`;
    /// Orvanta's program is the one `layout` places. Any of these that fails is said under the
    /// preview (`failureLabel`), as well as in the log and on standard error.
    PreviewViewController(storeclient::ProjectsStorage& projectsStorage,
                          storeclient::SecurityScopedAccess& securityScopedAccess,
                          workspace::Services& workspace = workspace::Services::shared(),
                          InstallLayout layout = InstallLayout::ofRunningProgram(Program::peekwell),
                          QWidget* parent = nullptr);

    using Completion = std::function<void(std::exception_ptr error)>;
    /// Builds the item of the file and shows it, then calls the completion once, before returning:
    /// with null, or with the builder's error (the view then shows what it showed before and
    /// `url()` stays). Each preparation replaces the tables of the one before, and titles the
    /// window with the file's name on one line (`widgets::oneLine`).
    void preparePreviewOfFile(const std::string& path, const Completion& completion);
    /// Search results have no preview: completes at once and changes nothing.
    void preparePreviewOfSearchableItem(const Completion& completion) { completion(nullptr); }

    /// Shows the previewed file selected in its folder; nothing before a preview was made.
    void showInFinderButtonClicked();
    /// Starts Orvanta (its program beside Peekwell's, else its desktop entry), which brings a
    /// running Orvanta forward; a launch that fails is logged with its reason.
    void launchOrvanta();

    /// The previewed file, set once its item was built.
    const std::optional<std::string>& url() const { return url_; }

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* pathLabel() const { return pathLabel_; }
    QLabel* iconImageView() const { return iconImageView_; }
    QLabel* creationDateLabel() const { return creationDateLabel_; }
    QLabel* modificationDateLabel() const { return modificationDateLabel_; }
    QLabel* lastOpenedDateLabel() const { return lastOpenedDateLabel_; }
    QLabel* sourceControlBranchName() const { return sourceControlBranchName_; }
    QLabel* tagNameLabel() const { return tagNameLabel_; }
    QFrame* tagColorBox() const { return tagColorBox_; }
    QWidget* tagBox() const { return tagBox_; }
    QWidget* targetsContainer() const { return targetsContainer_; }
    QWidget* packagesContainer() const { return packagesContainer_; }
    QWidget* projectsContainer() const { return projectsContainer_; }
    QWidget* sourceControlBox() const { return sourceControlBox_; }
    QWidget* targetsBox() const { return targetsBox_; }
    QWidget* packagesBox() const { return packagesBox_; }
    QWidget* projectsBox() const { return projectsBox_; }
    /// Says why, when Orvanta's store cannot be read (the whole sentence in its tool tip); hidden
    /// otherwise.
    QLabel* storeNoticeLabel() const { return storeNoticeLabel_; }
    /// The scroll view of everything between the header and the buttons.
    QScrollArea* scrollView() const { return scrollView_; }
    QPushButton* showInFinderButton() const { return showInFinderButton_; }
    QPushButton* launchOrvantaButton() const { return launchOrvantaButton_; }
    /// Above the buttons: what the last request that failed says; hidden until one fails.
    QLabel* failureLabel() const { return failureLabel_; }

    TargetsViewController* targetsViewController() const { return targets_; }
    PackagesViewController* packagesViewController() const { return packages_; }
    WorkspaceProjectsViewController* projectsViewController() const { return projects_; }

private:
    void fill(const Quicklookable& item);
    /// Puts the new table into its box in place of the earlier one and shows the section only
    /// when the table has rows.
    template <class Table> void embed(Table*& current, Table* next, QWidget* box, QWidget* container);

    storeclient::ProjectsStorage& projectsStorage_;
    storeclient::SecurityScopedAccess& securityScopedAccess_;
    workspace::Services& workspace_;
    InstallLayout layout_;
    std::unique_ptr<QuicklookableItemBuilder> itemBuilder_;
    std::optional<std::string> url_;

    QLabel* titleLabel_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* iconImageView_ = nullptr;
    QLabel* creationDateLabel_ = nullptr;
    QLabel* modificationDateLabel_ = nullptr;
    QLabel* lastOpenedDateLabel_ = nullptr;
    QLabel* sourceControlBranchName_ = nullptr;
    QLabel* tagNameLabel_ = nullptr;
    QFrame* tagColorBox_ = nullptr;
    QWidget* tagBox_ = nullptr;
    QWidget* targetsContainer_ = nullptr;
    QWidget* packagesContainer_ = nullptr;
    QWidget* projectsContainer_ = nullptr;
    QWidget* sourceControlBox_ = nullptr;
    QWidget* targetsBox_ = nullptr;
    QWidget* packagesBox_ = nullptr;
    QWidget* projectsBox_ = nullptr;
    QLabel* storeNoticeLabel_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QPushButton* showInFinderButton_ = nullptr;
    QPushButton* launchOrvantaButton_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    notifications::Observation requestFailedObservation_;
    TargetsViewController* targets_ = nullptr;
    PackagesViewController* packages_ = nullptr;
    WorkspaceProjectsViewController* projects_ = nullptr;
};

} // namespace orvanta::peekwell
