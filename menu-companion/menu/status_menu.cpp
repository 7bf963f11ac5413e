// Building the status menu's items from the store, and answering the chosen ones.
#include "menu-companion/menu/status_menu.h"

#include "app/companion/main_app_launcher.h"
#include "index/identifiers.h"
#include "index/preferences.h"
#include "index/presentation/cover.h"
#include "index/support/xcode_launcher.h"
#include "platform/bookmark/bookmark.h"

namespace orvanta::traybell {

namespace {

// Passed to the store as the most recents to fetch; ignored items are dropped afterwards, so the
// menu can list fewer than ten.
constexpr std::size_t kRecentsLimit = 10;
// Only the first ten favourite rows get an Option-held alternate that reveals the item instead of
// opening it.
constexpr std::size_t kAlternatesCount = 10;

// A disabled item, used for section titles and for empty-state or failure lines that cannot be
// chosen.
StatusMenuItem header(std::string title) {
    StatusMenuItem item;
    item.title = std::move(title);
    item.enabled = false;
    return item;
}

// An enabled item with an action but no entity, image or key.
StatusMenuItem fixed(std::string title, MenuAction action) {
    StatusMenuItem item;
    item.title = std::move(title);
    item.action = action;
    return item;
}

// The kind follows the entity's dynamic type, tried in this order; an entity that is none of the
// first three counts as a Swift package.
EntityValue valueOf(const XcodeEntity& entity) {
    EntityValue value;
    if (dynamic_cast<const Project*>(&entity))
        value.kind = EntityValue::Kind::project;
    else if (dynamic_cast<const Workspace*>(&entity))
        value.kind = EntityValue::Kind::workspace;
    else if (dynamic_cast<const Playground*>(&entity))
        value.kind = EntityValue::Kind::playground;
    else
        value.kind = EntityValue::Kind::swiftPackage;
    value.path = entity.path();
    return value;
}

// Copies the path and kind into the row, so choosing the row later does not touch the store's
// object; a missing title becomes an empty one.
StatusMenuItem entityRow(const XcodeEntity& entity) {
    StatusMenuItem item;
    item.title = entity.title().value_or("");
    item.action = MenuAction::open;
    item.entity = valueOf(entity);
    item.image = entityImage(entity);
    return item;
}

// Takes the list by value and returns it without the ignored entities.
std::vector<XcodeEntity*> notIgnored(std::vector<XcodeEntity*> entities) {
    std::erase_if(entities, [](const XcodeEntity* e) { return e->isIgnored(); });
    return entities;
}

} // namespace

// A project's image comes from its icon; any other kind that is not a package gets the file icon
// of its path, or of an empty path when it has none.
std::optional<ImageReference> entityImage(const XcodeEntity& entity) {
    if (const auto* project = dynamic_cast<const Project*>(&entity))
        return primaryIcon(*project);
    if (dynamic_cast<const SwiftPackage*>(&entity))
        return ImageReference::named("packageIcon");
    return ImageReference::fileIcon(entity.path().value_or(""));
}

ProjectsMenuContoller::ProjectsMenuContoller(storeclient::ProjectsStorage& storage,
                                             storeclient::SecurityScopedAccess& secureAccess,
                                             defaults::UserDefaults* sharedPreferences,
                                             workspace::Services& workspace, InstallLayout layout)
    : storage_(storage), secureAccess_(secureAccess), sharedPreferences_(sharedPreferences),
      workspace_(workspace), layout_(std::move(layout)) {}

// Recents are shown when there is no group suite or the key was never set; only a stored false
// hides them.
bool ProjectsMenuContoller::showsRecents() {
    if (sharedPreferences_ == nullptr)
        return true;
    // Registered YES by the suite's owner; read here at every rebuild so that a change in
    // Orvanta's preferences shows at the next opening.
    if (!sharedPreferences_->objectForKey(keys::showRecentsInMenu))
        return true;
    return sharedPreferences_->boolForKey(keys::showRecentsInMenu);
}

std::vector<StatusMenuItem> ProjectsMenuContoller::rebuildMenu() {
    // Starts the store's read before any fetch below, and the failure check at the end depends on
    // those fetches having run.
    storage_.beginReading();
    std::vector<StatusMenuItem> menu;

    menu.push_back(fixed("Open Orvanta", MenuAction::launchMainApp));
    menu.push_back(StatusMenuItem::separator());

    const std::vector<XcodeEntity*> favorites = notIgnored(storage_.favorites());
    menu.push_back(header(favorites.empty() ? "No Favorites" : "Favorite Projects:"));
    for (std::size_t i = 0; i < favorites.size(); ++i) {
        StatusMenuItem row = entityRow(*favorites[i]);
        // Every row carries the number of its place, "10" and on too; the menu's drawing makes a
        // shortcut only of those one key can type.
        row.keyEquivalent = std::to_string(i + 1);
        row.modifiers = commandModifier;
        menu.push_back(row);
        // The alternate is pushed right after its row, since it stands in for the item before it;
        // it keeps the row's title, entity, image and key.
        if (i < kAlternatesCount) {
            StatusMenuItem alternate = std::move(row);
            alternate.action = MenuAction::reveal;
            alternate.isAlternate = true;
            alternate.modifiers = optionModifier;
            menu.push_back(std::move(alternate));
        }
    }
    menu.push_back(StatusMenuItem::separator());

    if (showsRecents()) {
        const std::vector<XcodeEntity*> recents = notIgnored(storage_.recents(kRecentsLimit));
        menu.push_back(header(recents.empty() ? "No Recent Items" : "Recent Items:"));
        for (const XcodeEntity* entity : recents)
            menu.push_back(entityRow(*entity));
        menu.push_back(StatusMenuItem::separator());
    }

    const std::vector<Tag*> tags = storage_.tags();
    // The "No Tags" line only appears when there are no tags; each tag row still gets a submenu.
    if (tags.empty())
        menu.push_back(header("No Tags"));
    for (const Tag* tag : tags) {
        StatusMenuItem row = fixed(tag->name().value_or(""), MenuAction::none);
        row.hasSubmenu = true;
        row.tagColor = Color::fromHex(tag->color().value_or(""));
        row.image = ImageReference::named("tagDotTemplate");
        for (const XcodeEntity* entity : storage_.entities(*tag))
            row.submenu.push_back(entityRow(*entity));
        // A tag with no entities gets one disabled "No Items" line so its submenu is not empty.
        if (row.submenu.empty())
            row.submenu.push_back(header("No Items"));
        menu.push_back(std::move(row));
    }
    menu.push_back(StatusMenuItem::separator());

    StatusMenuItem quit = fixed("Quit Menu", MenuAction::quit);
    quit.keyEquivalent = "q";
    quit.modifiers = commandModifier;
    menu.push_back(std::move(quit));

    // Known once the fetches ran: otherwise the empty lists above would read as an empty store.
    if (const std::optional<storeclient::ProjectsStorage::Failure>& failure = storage_.failure()) {
        StatusMenuItem notice = header(failure->summary());
        notice.toolTip = failure->message;
        // Index 2 puts the notice right after "Open Orvanta" and its separator, above the
        // favourites header.
        menu.insert(menu.begin() + 2, std::move(notice));
    }
    return menu;
}

std::vector<StatusMenuItem> ProjectsMenuContoller::menuNeedsUpdate() {
    (void)secureAccess_.startAccessing();
    return rebuildMenu();
}

void ProjectsMenuContoller::stopAccessing() {
    // Stops access only for the folder the access object reports as active; with none, nothing
    // happens.
    if (const std::optional<files::Path>& folder = secureAccess_.activeSecureURL())
        bookmark::stopAccessingSecurityScopedResource(*folder);
}

void ProjectsMenuContoller::perform(const StatusMenuItem& item) {
    // Only `open` and `reveal` go past this switch; launching Orvanta discards its result here.
    switch (item.action) {
    case MenuAction::none:
    case MenuAction::quit:
        return;
    case MenuAction::launchMainApp:
        (void)launchMainApp(workspace_, layout_);
        return;
    case MenuAction::open:
    case MenuAction::reveal:
        break;
    }
    // A row whose item has no path has nothing to open or show.
    if (!item.entity || !item.entity->path || item.entity->path->empty())
        return;
    const files::Path path(*item.entity->path);
    // A failure is said on standard error and in the log: the menu has no place to show it.
    if (item.action == MenuAction::open)
        (void)openInXcodeOrReport(path, workspace_);
    else
        (void)workspace::selectFileOrReport(workspace_, path, path.parent());
}

} // namespace orvanta::traybell
