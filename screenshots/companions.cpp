// Traybell's status menu opened over the store, and Peekwell's preview of the store's first
// project and first workspace, each read through the companions' read-only store client.
#include "screenshots/screens.h"
#include "menu-companion/tray/status_item.h"
#include "preview/preview_view_controller.h"

#include <QLabel>
#include <QMenu>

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

void preview(Shots& shots, const char* entity, const QString& name) {
    const std::optional<std::string> path = firstPath(shots, entity);
    if (!path) {
        std::cerr << "orvanta-screenshots: the store has no " << entity << " to preview\n";
        return;
    }
    storeclient::ProjectsStorage storage(files::Path(shots.storeFile()));
    storeclient::SecurityScopedAccess access;
    peekwell::PreviewViewController controller(storage, access);
    controller.preparePreviewOfFile(*path, [&](std::exception_ptr error) {
        if (error)
            std::cerr << "orvanta-screenshots: " << *path << " has no preview\n";
    });
    controller.setWindowTitle(controller.titleLabel()->text());
    controller.resize(520, 600);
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
const Registration menu{{"traybell-menu", "the tray companion's menu, opened over the store", statusMenu}};

} // namespace
} // namespace orvanta::screenshots
