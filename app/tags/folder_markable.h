// Giving a tag to every item in a folder, and taking it from every item that has it, each after
// the user said yes (or once said not to ask again).
#pragma once

#include "index/controller/projects_controller.h"
#include "platform/defaults/defaults.h"

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta::tags {

/// The two flows of a tag row, for a view that lives in a window. Completions run on the main queue.
class FolderMarkable {
public:
    using Completion = std::function<void(std::exception_ptr)>;

    virtual ~FolderMarkable() = default;
    /// The view whose window shows the sheets.
    virtual QWidget* markableView() const = 0;
    virtual ProjectsController& markableProjectsController() const = 0;
    virtual defaults::UserDefaults& markableDefaults() const = 0;

    /// Asks (unless told not to ask again), then takes the tag from every item that has it. A "no"
    /// completes at once without an error.
    void removeAllItems(const Tag& tag, Completion completion);
    /// Tells what will happen (unless told not to), asks for a folder, then gives the tag to every
    /// item in it. A cancelled folder choice ends here without calling the completion.
    void markFolder(const Tag& tag, Completion completion);

    bool confirmRemovingAllItems(const Tag& tag);
    void confirmMarkingFolder(const Tag& tag);
    std::optional<files::Path> chooseFolder();
};

} // namespace orvanta::tags
