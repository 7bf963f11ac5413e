// Menus from their descriptions.
#include "platform/widgets/menu.h"

#include "platform/widgets/one_line.h"

#include <QAction>
#include <QMenu>

namespace widgets {

QString menuTitle(std::string_view text) {
    // `oneLine` flattens the text first. Each `&` is then doubled so Qt shows it literally instead
    // of taking it as a mnemonic: "Save & Quit" becomes "Save && Quit".
    QString title = oneLine(text);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

// Replaces the menu's whole content. Submenus are built by recursion, each parented to its menu.
void fillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    // The submenus of an earlier fill go with their actions (later: an item may be running now).
    for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    menu->clear();
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (!item.submenu.empty()) {
            auto* sub = new QMenu(menuTitle(item.title), menu);
            fillMenu(sub, item.submenu);
            action = menu->addMenu(sub);
        } else {
            action = menu->addAction(menuTitle(item.title));
            // The menu is the connection's context, so the connection ends with the menu. The
            // lambda holds its own copy of the item's action.
            if (item.action)
                QObject::connect(action, &QAction::triggered, menu, [run = item.action] { run(); });
        }
        // The tag goes into the action's data for `actionWithTag`. An item is made checkable only
        // when it gives a checked state.
        action->setData(item.tag);
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
    }
}

QMenu* makeMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    fillMenu(menu, items);
    return menu;
}

// Searches only this menu's own actions; a submenu's entry is found by the tag on its menu action,
// but items inside it are not. `isValid` rejects actions carrying no data, whose `toInt()` would
// read 0, so tag 0 matches only an action given 0.
QAction* actionWithTag(const QMenu* menu, int tag) {
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == tag && action->data().isValid())
            return action;
    return nullptr;
}

} // namespace widgets
