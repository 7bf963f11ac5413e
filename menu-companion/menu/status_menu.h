// Traybell's status menu as data: which items it holds, with their titles, keys, images and what
// choosing them does, built afresh from the store at every opening.
#pragma once

#include "app/companion/install_layout.h"
#include "index/support/color.h"
#include "index/support/image.h"
#include "menu-companion/store_client/projects_storage.h"
#include "menu-companion/store_client/security_scoped_access.h"
#include "platform/defaults/defaults.h"
#include "platform/fs/path.h"
#include "platform/workspace/workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace orvanta::traybell {

/// What choosing an item does.
enum class MenuAction {
    none,
    launchMainApp, ///< "Open Orvanta"
    open,          ///< open the item in Xcode
    reveal,        ///< show the item in the file manager
    quit,
};

/// Modifier keys of a key equivalent.
enum ModifierFlags : unsigned {
    commandModifier = 1u << 20,
    optionModifier = 1u << 19,
};

/// The item a row stands for, as it was read when the menu was built (the row keeps no record).
struct EntityValue {
    enum class Kind { project, workspace, playground, swiftPackage };
    Kind kind = Kind::project;
    std::optional<std::string> path;
};

/// One item of the menu.
struct StatusMenuItem {
    bool isSeparator = false;
    std::string title;
    MenuAction action = MenuAction::none;
    /// The key typed with `modifiers` to choose the item; empty for none. A favourite carries the
    /// number of its place, also past 9 ("10", "11", …), which no single key types.
    std::string keyEquivalent;
    unsigned modifiers = commandModifier;
    /// Shown in place of the item before it while Option is held.
    bool isAlternate = false;
    /// Headers and empty-state items cannot be chosen.
    bool enabled = true;
    /// The row's item; none for headers, separators and the fixed items.
    std::optional<EntityValue> entity;
    /// The image beside the title, 22 × 22 points.
    std::optional<ImageReference> image;
    /// A tag row's dot, drawn in this colour in the middle of its image.
    std::optional<Color> tagColor;
    /// A tag row's items.
    std::vector<StatusMenuItem> submenu;
    bool hasSubmenu = false;
    /// Shown while the pointer rests on the item; the title may then be cut short to keep the
    /// menu narrow.
    std::string toolTip;

    static StatusMenuItem separator() {
        StatusMenuItem item;
        item.isSeparator = true;
        return item;
    }
};

/// The image of a row's item: a project's icon file, else its file icon; "packageIcon" for a Swift
/// package; the file icon of the path for the other kinds. None for a project without a path.
std::optional<ImageReference> entityImage(const XcodeEntity& entity);

/// The menu's controller: it reads the store and the root folder and answers the menu's choices.
class ProjectsMenuContoller {
public:
    /// `sharedPreferences` is the group suite (null when it cannot be opened: recents are then shown).
    /// Items are opened, revealed and Orvanta is launched through `workspace`; Orvanta's program is
    /// the one `layout` places.
    ProjectsMenuContoller(storeclient::ProjectsStorage& storage,
                          storeclient::SecurityScopedAccess& secureAccess,
                          defaults::UserDefaults* sharedPreferences,
                          workspace::Services& workspace = workspace::Services::shared(),
                          InstallLayout layout = InstallLayout::ofRunningProgram(Program::traybell));

    /// The whole menu, newly read from the store. When the store cannot be read, a line under
    /// "Open Orvanta" says why (the whole sentence, with the store's path, in its tool tip).
    std::vector<StatusMenuItem> rebuildMenu();
    /// Before each opening: starts access to the root folder, then rebuilds.
    std::vector<StatusMenuItem> menuNeedsUpdate();
    /// After a closing (the menu schedules it so that the chosen item's action runs first).
    void stopAccessing();

    /// Runs the item's action: `open` hands the item to Xcode (a running one, the one the system
    /// knows, the application named "Xcode", else the file's default application); `reveal` shows
    /// it selected in its folder; `launchMainApp` starts Orvanta (its program beside Traybell's in
    /// the build tree or the installation, else its desktop entry), which brings a running Orvanta
    /// forward. An item without an entity, or whose entity has no path, does nothing for `open`
    /// and `reveal`; `quit` is the menu's own to do. Only a failed launch of Orvanta is logged.
    void perform(const StatusMenuItem& item);

private:
    bool showsRecents();

    storeclient::ProjectsStorage& storage_;
    storeclient::SecurityScopedAccess& secureAccess_;
    defaults::UserDefaults* sharedPreferences_;
    workspace::Services& workspace_;
    InstallLayout layout_;
};

} // namespace orvanta::traybell
