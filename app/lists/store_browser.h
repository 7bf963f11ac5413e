// Opens an item's App Store pages: one page at once, several through a small menu.
#pragma once

#include "index/appstore/app_store_info.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace workspace {
class Services;
}

namespace orvanta::lists {

class StoreBrowser : public QObject {
    Q_OBJECT
public:
    /// `workspace` opens the pages (the desktop's own by default).
    explicit StoreBrowser(workspace::Services* workspace = nullptr);
    ~StoreBrowser() override;

    /// The process's browser, made on first use.
    static StoreBrowser& shared();

    /// No entries: nothing. One entry: its page opens at once. Several: a menu of "View <title>"
    /// items, tagged by position, pops up at the mouse over `relativeTo`; without a view to pop
    /// up from nothing shows. Only https pages are ever opened.
    void open(const std::vector<AppStoreInfo>& infos, QWidget* relativeTo);
    /// The menu of the last `open` with several entries, while it exists.
    QMenu* menu() const { return menu_; }
    void menuItemClicked(const AppStoreInfo& info);

private:
    void openPage(const AppStoreInfo& info);

    workspace::Services& workspace_;
    QPointer<QMenu> menu_;
};

} // namespace orvanta::lists
