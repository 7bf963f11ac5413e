// Menus described as data and made into QMenu actions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QString;
class QWidget;

namespace widgets {

/// One menu entry: a titled item, a separator, or a titled item with a submenu.
struct MenuItem {
    std::string title;
    /// Kept as the action's data, to find the item again (`actionWithTag`).
    int tag = 0;
    bool enabled = true;
    /// None: no check mark can show; otherwise whether it shows.
    std::optional<bool> checked;
    /// Run when the user chooses the item (not for a submenu's own title).
    std::function<void()> action;
    bool separator = false;
    std::vector<MenuItem> submenu;

    static MenuItem separatorItem() {
        MenuItem item;
        item.separator = true;
        return item;
    }
};

/// The text as a menu shows it literally: on one line (`oneLine`: a tab would move the rest of the
/// title to the shortcut's column), and every "&" doubled, so that names from the store or a project
/// never become keyboard mnemonics.
QString menuTitle(std::string_view text);

/// Replaces the menu's actions with the items, in order (submenus are made as children of it).
void fillMenu(QMenu* menu, const std::vector<MenuItem>& items);
/// A new menu with the items; owned by `parent` when one is given.
QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent = nullptr);
/// The first action of the menu (not of its submenus) with this tag; null when none.
QAction* actionWithTag(const QMenu* menu, int tag);

} // namespace widgets
