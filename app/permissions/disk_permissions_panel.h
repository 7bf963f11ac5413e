// Asking the user for the folder the application may read: the one-folder panel shared by the
// first-run screen and the preferences, and the first-run screen itself.
#pragma once

#include "index/controller/projects_controller.h"
#include "platform/fs/path.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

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

/// Shows a folder panel as a sheet on a window and waits until it closes: the panel's response
/// (1 for OK) and the folder chosen, if any. Swappable, so that tests and the toolkit can put
/// their own panel in.
struct PanelResult {
    int response = 0;
    std::optional<files::Path> url;
};
using PanelRunner = std::function<PanelResult(QWidget* window, const OpenPanel& panel)>;

class DiskPermissionsPanel {
public:
    static constexpr int okResponse = 1;

    /// One folder, no files, no hidden files, "Grant Access", starting in the user's real home
    /// folder (the one in the user database).
    static OpenPanel makeOpenPanel();
    /// The completion of the panel: hands the chosen folder on when the response is OK.
    static void handleResponse(const PanelResult& result, const std::function<void(files::Path)>& onURL);

    /// Runs the panel on the window with the current runner and hands on the chosen folder; does
    /// nothing without a window. Returns when the panel closed.
    static void run(QWidget* window, const OpenPanel& panel, const std::function<void(files::Path)>& onURL);

    /// The runner in use: by default a window-modal file dialog of the desktop toolkit.
    static PanelRunner& runner();
    static PanelResult runFileDialog(QWidget* window, const OpenPanel& panel);
};

/// The screen in the content area while no folder is known: an explanation and the grant button.
class DiskPermissionsViewController : public QWidget {
public:
    explicit DiskPermissionsViewController(ProjectsController& projectsController, QWidget* parent = nullptr);

    /// Called after every use of the grant button with whether a folder is now known.
    std::function<void(bool)> onPermissionChanged;

    void grantButtonClicked();
    QPushButton* grantButton() const { return grantButton_; }

private:
    ProjectsController& projectsController_;
    QPushButton* grantButton_ = nullptr;
};

} // namespace orvanta::permissions
