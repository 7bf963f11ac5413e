/*
 * Runs the two folder-wide tag flows behind FolderMarkable. Each flow first reads a suppression
 * key in the user defaults and may show an alert over the view's window, then hands the work to
 * the projects controller. Completions from the controller are wrapped so they run on the main
 * queue. When the view is missing or hidden, no alert is shown: removal goes ahead unasked, while
 * marking stops at the folder choice.
 */
#include "app/tags/folder_markable.h"

#include "app/permissions/disk_permissions_panel.h"
#include "index/preferences.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/alert.h"
#include "platform/widgets/one_line.h"

#include <QWidget>

namespace orvanta::tags {

namespace {

// A completion from a background task, moved to the main queue.
ProjectsStorage::Completion onMainQueue(FolderMarkable::Completion completion) {
    // The completion is moved in once and copied into each queued block; an empty completion is
    // accepted and is simply not called.
    return [completion = std::move(completion)](std::exception_ptr error) {
        dispatch::Queue::main().async([completion, error] {
            if (completion)
                completion(error);
        });
    };
}

QWidget* windowOf(const QWidget* view) {
    // A null or hidden view gives no window, and callers treat that as "cannot ask the user".
    return view && view->isVisible() ? view->window() : nullptr;
}

// The tag's name as an alert's sentence quotes it: on its one line, whatever the name holds.
std::string quoted(const Tag& tag) {
    return widgets::oneLine(tag.name().value_or(std::string())).toStdString();
}

} // namespace

bool FolderMarkable::confirmRemovingAllItems(const Tag& tag) {
    defaults::UserDefaults& defaults = markableDefaults();
    QWidget* window = windowOf(markableView());
    if (defaults.boolForKey(keys::removeTagToFolderAlertSupression) || !window)
        return true;
    widgets::Alert alert;
    alert.messageText = "Do you want to remove all items from \"" + quoted(tag) + "\"?";
    alert.informativeText = "All items from this tag will be marked as \"No Tag\"";
    alert.buttons = {"Continue", "Cancel"};
    alert.showsSuppressionButton = true;
    // Ticked and then cancelled still counts: the next request goes ahead without asking.
    alert.suppressionKey = std::string(keys::removeTagToFolderAlertSupression);
    alert.defaults = &defaults;
    // Button 0 is Continue, so only that answer returns true.
    return alert.runModal(window) == 0;
}

void FolderMarkable::removeAllItems(const Tag& tag, Completion completion) {
    if (!confirmRemovingAllItems(tag)) {
        // A refusal still calls the completion, with a null error.
        if (completion)
            completion(nullptr);
        return;
    }
    markableProjectsController().removeAllEntities(tag, onMainQueue(std::move(completion)));
}

void FolderMarkable::confirmMarkingFolder(const Tag& tag) {
    defaults::UserDefaults& defaults = markableDefaults();
    QWidget* window = windowOf(markableView());
    if (defaults.boolForKey(keys::addTagToFolderAlertSupression) || !window)
        return;
    widgets::Alert alert;
    alert.messageText = "Note";
    alert.informativeText =
        "This action will mark all projects inside selected folder as \"" + quoted(tag) +
        "\", including nested folders and sub-projects. All existing tags to be overriden.";
    alert.showsSuppressionButton = true;
    alert.suppressionKey = std::string(keys::addTagToFolderAlertSupression);
    alert.defaults = &defaults;
    // The alert's answer is not read: whichever button closes it, the flow goes on to the folder
    // choice.
    alert.runModal(window);
}

std::optional<files::Path> FolderMarkable::chooseFolder() {
    QWidget* window = windowOf(markableView());
    if (!window)
        return std::nullopt;
    permissions::OpenPanel panel;
    panel.prompt = QStringLiteral("Choose");
    const permissions::PanelResult result = permissions::DiskPermissionsPanel::runPanel(window, panel);
    // Any response other than okResponse, such as a cancelled panel, yields no folder.
    if (result.response != permissions::DiskPermissionsPanel::okResponse)
        return std::nullopt;
    return result.url;
}

void FolderMarkable::markFolder(const Tag& tag, Completion completion) {
    confirmMarkingFolder(tag);
    const std::optional<files::Path> folder = chooseFolder();
    if (!folder)
        return;
    markableProjectsController().tagFolder(folder->string(), tag, onMainQueue(std::move(completion)));
}

} // namespace orvanta::tags
