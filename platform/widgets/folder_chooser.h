// Choosing one folder: an interface the windows hold, the dialog behind it, and a scripted stand-in
// for tests (testing/scripted_folder_chooser.h).
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string>

class QWidget;

namespace widgets {

/// How the chooser asks.
struct FolderRequest {
    /// The title of the button that accepts the folder ("Choose", "Grant Access").
    std::string prompt;
    /// Where it starts; none: where the dialog starts by default.
    std::optional<files::Path> startFolder;
};

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    /// Asks for one folder, modal to `window` (to the application without one), and waits; none
    /// when the user cancelled. Folders only, no files, hidden entries not shown.
    virtual std::optional<files::Path> chooseFolder(QWidget* window, const FolderRequest& request) = 0;
};

/// The file dialog of Qt (its own, the same on every desktop).
class DialogFolderChooser final : public FolderChooser {
public:
    std::optional<files::Path> chooseFolder(QWidget* window, const FolderRequest& request) override;
};

} // namespace widgets
