/*
 * Opens the App Store pages of an item through workspace services: no entry does nothing, one
 * opens at once, and several become a popup menu whose items call back into menuItemClicked. A
 * page opens only when its address passes the https check. The last menu is kept in menu_ and
 * deleted when a newer one is made.
 */
#include "app/lists/store_browser.h"

#include "index/support/web_address.h"
#include "platform/widgets/menu.h"
#include "platform/workspace/workspace.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace orvanta::lists {

StoreBrowser::StoreBrowser(workspace::Services* workspace)
    : workspace_(workspace ? *workspace : workspace::Services::shared()) {}

StoreBrowser::~StoreBrowser() { delete menu_; }

StoreBrowser& StoreBrowser::shared() {
    // Made with new and never deleted, so the shared browser stays alive until the process ends.
    static StoreBrowser* browser = new StoreBrowser();
    return *browser;
}

void StoreBrowser::openPage(const AppStoreInfo& info) {
    // A store page is always https; anything else in the cache is not followed.
    if (isSecureWebAddress(info.url))
        workspace::openURLOrReport(workspace_, info.url);
}

void StoreBrowser::menuItemClicked(const AppStoreInfo& info) { openPage(info); }

void StoreBrowser::open(const std::vector<AppStoreInfo>& infos, QWidget* relativeTo) {
    if (infos.empty())
        return;
    if (infos.size() == 1) {
        openPage(infos.front());
        return;
    }
    if (relativeTo == nullptr)
        return;
    std::vector<widgets::MenuItem> items;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        widgets::MenuItem item;
        item.title = "View " + infos[i].title;
        item.tag = static_cast<int>(i);
        item.action = [this, info = infos[i]] { menuItemClicked(info); };
        items.push_back(std::move(item));
    }
    delete menu_;
    menu_ = widgets::makeMenu(items, relativeTo);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->popup(QCursor::pos());
}

} // namespace orvanta::lists
