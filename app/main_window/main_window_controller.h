// Orvanta's main window: its toolbar (the list kind, the sidebars, the search field, reindexing
// with its progress, quick search) and the application's menu actions, passed on to the
// coordinator that fills the window.
#pragma once

#include "app/lists/content_types.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/ui/views.h"
#include "platform/notifications/center.h"
#include "platform/workspace/workspace.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMainWindow>
#include <QPointer>

#include <string_view>


namespace orvanta::main_window {

class CoordinatorViewController;

/// A row of segments of which one (`exclusive`) or any number can be selected; code that selects
/// a segment does not send the control's action.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList& labels, bool exclusive, QWidget* parent = nullptr);

    int segmentCount() const;
    QAbstractButton* segment(int index) const;
    /// The segment last clicked (exclusive: the selected one); -1 before any.
    int selectedSegment() const { return selectedSegment_; }
    void setSelectedSegment(int index);
    bool isSelected(int segment) const;
    void setSelected(bool selected, int segment);
    /// As a click on the segment does (tests and keyboard use).
    void click(int segment);

signals:
    /// The user clicked a segment.
    void activated();

private:
    QButtonGroup* group_ = nullptr;
    int selectedSegment_ = -1;
};

/// Which of the optional menu items the menus offer.
struct FeatureFlags {
    static constexpr bool showReview = false;
    static constexpr bool showReleaseNotes = true;
    static constexpr bool showFullDiskAccess = true;
};

class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    /// The pages the menu actions open. This desktop has no privacy pane for folder access: its
    /// page tells how access works here.
    static constexpr std::string_view fullDiskAccessURL = "https://orvanta.dunmorrow.com/help/folder-access";
    static constexpr std::string_view reviewURL = "https://orvanta.dunmorrow.com/review";
    static constexpr std::string_view supportURL = "https://orvanta.dunmorrow.com/support";
    static constexpr std::string_view releaseNotesURL = "https://orvanta.dunmorrow.com/release-notes";

    /// Takes `coordinator` as the window's content.
    explicit MainWindowController(CoordinatorViewController* coordinator,
                                  notifications::Center& notificationCenter = notifications::Center::defaultCenter(),
                                  workspace::Services& workspace = workspace::Services::shared(),
                                  QWidget* parent = nullptr);

    /// The content controller when it is the coordinator; null otherwise.
    CoordinatorViewController* coordinator() const;

    SegmentedControl* contentTypeSegmentedControl() const { return contentTypeSegmentedControl_; }
    ui::KeyhandlingSearchField* searchField() const { return searchField_; }
    statistics::ProgressIndicator* progressIndicator() const { return progressIndicator_; }
    QAbstractButton* reloadButton() const { return reloadButton_; }
    SegmentedControl* layoutSegmentedControl() const { return layoutSegmentedControl_; }
    QAbstractButton* quickSearchPushButton() const { return quickSearchPushButton_; }
    QAbstractButton* reloadContentButton() const { return reloadContentButton_; }

    bool isLoadingInProgress() const { return isLoadingInProgress_; }
    void setLoadingInProgress(bool loading);

    // Actions.
    void searchFieldTextChanged(const QString& text);
    void segmentedControlValueChanged(SegmentedControl* sender);
    void layouSegmentStateChange(SegmentedControl* sender);
    void reloadButtonClicked();
    void switchToContent(lists::GlobalContentType type);
    void switchToProjects() { switchToContent(lists::GlobalContentType::projects); }
    void switchToWorkspaces() { switchToContent(lists::GlobalContentType::workspaces); }
    void switchToPlaygrounds() { switchToContent(lists::GlobalContentType::playgrounds); }
    void switchToSwiftPackages() { switchToContent(lists::GlobalContentType::swiftPackages); }
    void switchToAllItems() { switchToContent(lists::GlobalContentType::all); }
    void activateSearch();
    void globalSearchButtonClicked();
    void createPersonalTag();
    void showAbout();
    void showPreferences();
    void showFullDiskAccess();
    void submitReview();
    void supportButtonClicked();
    void notifyPreferencesUpdate();
    void showReleaseNotes();

    /// The content-type change for a segment index; an index outside 0-4 is only logged.
    void contentTypeChanged(int index);

private:
    void buildToolbar();
    void buildMenus();
    void windowDidLoad();
    void refreshLoadingControls();
    void openPage(std::string_view address);

    notifications::Center& notificationCenter_;
    workspace::Services& workspace_;
    QPointer<SegmentedControl> contentTypeSegmentedControl_;
    QPointer<ui::KeyhandlingSearchField> searchField_;
    QPointer<statistics::ProgressIndicator> progressIndicator_;
    QPointer<QAbstractButton> reloadButton_;
    bool isLoadingInProgress_ = false;
    QPointer<SegmentedControl> layoutSegmentedControl_;
    QPointer<QAbstractButton> quickSearchPushButton_;
    QPointer<QAbstractButton> reloadContentButton_;
};

} // namespace orvanta::main_window
