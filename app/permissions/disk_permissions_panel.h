// Asking the user for the folder the application may read: the one-folder panel shared by the
// first-run screen and the preferences, and the first-run screen itself.
#pragma once

#include "index/controller/projects_controller.h"
#include "platform/fs/path.h"
#include "platform/widgets/folder_chooser.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QResizeEvent;
class QPushButton;

namespace orvanta::permissions {

/// The settings of a folder panel.
struct OpenPanel {
    bool canChooseDirectories = true;
    bool canChooseFiles = false;
    bool allowsMultipleSelection = false;
    bool showsHiddenFiles = false;
    QString prompt;
    /// Where the panel starts; none leaves the panel's own choice.
    std::optional<files::Path> directoryURL;
    bool isAccessoryViewDisclosed = true;
};

/// How a panel ended: its response (1 for OK) and the folder chosen, if any.
struct PanelResult {
    int response = 0;
    std::optional<files::Path> url;
};

class DiskPermissionsPanel {
public:
    static constexpr int okResponse = 1;

    /// One folder, no files, no hidden files, "Grant Access", starting in the user's real home
    /// folder (the one in the user database).
    static OpenPanel makeOpenPanel();
    /// The completion of the panel: hands the chosen folder on when the response is OK.
    static void handleResponse(const PanelResult& result, const std::function<void(files::Path)>& onURL);

    /// Asks for a folder with the panel's settings through the folder chooser, modal to the window,
    /// and hands on the chosen folder; does nothing without a shown window. Returns when the panel
    /// closed.
    static void run(QWidget* window, const OpenPanel& panel, const std::function<void(files::Path)>& onURL);
    /// The same, answering the panel's result.
    static PanelResult runPanel(QWidget* window, const OpenPanel& panel);

    /// The folder chooser in use: Qt's folder dialog unless one was set (tests set a scripted one;
    /// null restores the dialog). Not owned.
    static widgets::FolderChooser& folderChooser();
    static void setFolderChooser(widgets::FolderChooser* chooser);
};

/// The screen in the content area while no folder is known: an explanation and the grant button,
/// and, when the folder granted before is gone or was replaced at its path, a line that says so.
class DiskPermissionsViewController : public QWidget {
public:
    explicit DiskPermissionsViewController(ProjectsController& projectsController, QWidget* parent = nullptr);

    /// Called after every use of the grant button with whether a folder is now known.
    std::function<void(bool)> onPermissionChanged;

    void grantButtonClicked();
    QPushButton* grantButton() const { return grantButton_; }
    /// What became of the folder granted before; hidden when nothing is to be said.
    QLabel* lostFolderLabel() const { return lostFolderLabel_; }
    /// The text of that line for what the root-folder keeper tells; empty for nothing.
    static QString lostFolderText(const std::optional<LostFolder>& lost);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The widest the texts stand, for lines that read easily in a wide window.
    static constexpr int kTextWidth = 420;

    ProjectsController& projectsController_;
    QPushButton* grantButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* lostFolderLabel_ = nullptr;
};

} // namespace orvanta::permissions
