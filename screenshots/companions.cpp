// Traybell's status menu opened over the store, and Peekwell's preview of the store's first
// project and first workspace, each read through the companions' read-only store client; the
// workspace's again on a desktop that shows no folder.
#include "screenshots/screens.h"
#include "menu-companion/tray/status_item.h"
#include "platform/workspace/testing/recording_services.h"
#include "preview/preview_view_controller.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <iostream>

namespace orvanta::screenshots {
namespace {

// The path of the store's first record of the entity, most recently used first.
std::optional<std::string> firstPath(Shots& shots, const char* entity) {
    persistence::ManagedObjectContext* context = shots.viewContext();
    if (context == nullptr)
        return std::nullopt;
    persistence::FetchRequest request;
    request.entityName = entity;
    request.sortDescriptors = {{"lastUsedDate", false}};
    for (persistence::ManagedObject* o : context->fetch(request))
        if (const std::optional<std::string> path = static_cast<XcodeEntity*>(o)->path())
            return path;
    return std::nullopt;
}

// With `failedShow`, on a desktop with no file manager and no opener, after "Show in Folder".
void preview(Shots& shots, const char* entity, const QString& name, bool failedShow = false) {
    const std::optional<std::string> path = firstPath(shots, entity);
    if (!path) {
        std::cerr << "orvanta-screenshots: the store has no " << entity << " to preview\n";
        return;
    }
    storeclient::ProjectsStorage storage(files::Path(shots.storeFile()));
    storeclient::SecurityScopedAccess access;
    ::workspace::testing::RecordingServices noDesktop;
    noDesktop.acceptsSelect = false;
    peekwell::PreviewViewController controller(storage, access,
                                               failedShow ? noDesktop : ::workspace::Services::shared(),
                                               InstallLayout::ofRunningProgram(Program::peekwell));
    controller.preparePreviewOfFile(*path, [&](std::exception_ptr error) {
        if (error)
            std::cerr << "orvanta-screenshots: " << *path << " has no preview\n";
    });
    controller.setWindowTitle(controller.titleLabel()->text());
    controller.resize(520, 600);
    if (failedShow) {
        controller.show();
        controller.showInFinderButton()->click();
    }
    shots.save(controller, name);
}

void statusMenu(Shots& shots) {
    storeclient::ProjectsStorage storage(files::Path(shots.storeFile()));
    storeclient::SecurityScopedAccess access;
    traybell::ProjectsMenuContoller controller(storage, access, nullptr);
    QMenu menu;
    traybell::renderMenu(menu, controller.rebuildMenu(), [](const traybell::StatusMenuItem&) {});
    menu.popup(QPoint(40, 40));
    shots.save(menu, QStringLiteral("traybell-menu"));
    menu.hide();
}

const Registration project{{"peekwell-project", "the preview of the store's most recently used project",
                            [](Shots& shots) { preview(shots, "Project", QStringLiteral("peekwell-project")); }}};
const Registration workspace{{"peekwell-workspace", "the preview of the store's most recently used workspace",
                              [](Shots& shots) { preview(shots, "Workspace", QStringLiteral("peekwell-workspace")); }}};
const Registration failedShow{
    {"peekwell-failed-request",
     "the workspace's preview after Show in Folder on a desktop with no file manager",
     [](Shots& shots) { preview(shots, "Workspace", QStringLiteral("peekwell-failed-request"), true); }}};
const Registration menu{{"traybell-menu", "the tray companion's menu, opened over the store", statusMenu}};

} // namespace
} // namespace orvanta::screenshots
