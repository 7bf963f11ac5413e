// Traybell's status item: the tray icon and its menu, rendered from the menu's data at every
// opening, with the Option twins of the first favourites.
#pragma once

#include "menu-companion/menu/status_menu.h"

#include <QObject>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orvanta::traybell {

/// Replaces the menu's actions with the items. Titles show literally ("&" is never a mnemonic);
/// alternates start hidden. `choose` runs when an item with an action is chosen.
void renderMenu(QMenu& menu, const std::vector<StatusMenuItem>& items,
                const std::function<void(const StatusMenuItem&)>& choose);

/// Shows each first-ten favourite's reveal twin in its place while Option (Alt) is held.
void showAlternates(QMenu& menu, bool optionHeld);

/// The picture beside a tag row: the dot in the tag's colour, 10 points wide, in the middle of a
/// 22-point image.
QPixmap tagImage(const StatusMenuItem& item);

class StatusItem : public QObject {
public:
    explicit StatusItem(ProjectsMenuContoller& controller, QObject* parent = nullptr);
    ~StatusItem() override;

    /// Creates the tray icon and its first menu (built without folder access) and shows it.
    void setupStatusItem();

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_; }

    /// Opens the menu beside the tray icon (at the pointer where the tray gives no place), as a
    /// click on the icon does; Orvanta asks for it when its about window's "Traybell" is pressed.
    void showMenu();

    /// What the menu does before it opens and after it closed (public for tests).
    void menuNeedsUpdate();
    void menuDidClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const StatusMenuItem& item);

    ProjectsMenuContoller& controller_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr;
};

} // namespace orvanta::traybell
