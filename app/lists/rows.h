// The rows of the item lists: what a project, workspace, playground or package row shows, the
// disk reads behind its branch badge and icon (done off the GUI thread, kept per path until the
// file changes), and the delegate that draws the rows.
#pragma once

#include "index/appstore/app_store_info.h"
#include "index/model/model.h"
#include "index/support/color.h"
#include "index/support/image.h"

#include <QFileSystemWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QAbstractItemView;

namespace orvanta {
class Preferences;
}

namespace orvanta::lists {

class StoreBrowser;

/// The git branches and image files the rows show, read on a worker thread. A lookup answers from
/// what was read; the first lookup of a path starts its read and answers nothing until it is done,
/// then `changed` is emitted. An entry is kept until its file changes on disk. GUI thread only.
class RowDiskCache : public QObject {
    Q_OBJECT
public:
    explicit RowDiskCache(QObject* parent = nullptr);
    ~RowDiskCache() override;
    static RowDiskCache& shared();

    struct Branch {
        bool known = false;
        std::optional<std::string> name;
    };
    /// The branch of the first git checkout found in these folders, in order; `key` names the
    /// question (the item's path). A change of the checkout's HEAD file asks again for every key
    /// that was answered from it.
    Branch branch(const std::string& key, const std::vector<std::string>& folders);
    /// The image in the file; a null image while it is read or when the file holds none.
    QImage imageFile(const std::string& path);
    /// Waits for the reads under way (for tests and shutdown).
    void waitForReads();

signals:
    void changed();

private:
    void fileChanged(const QString& path);

    std::map<std::string, Branch> branches_;
    // HEAD file -> every key answered from it: the items of one checkout share the file.
    std::map<std::string, std::set<std::string>> headFiles_;
    // Changes of HEAD files seen so far; a read that started before one is not kept.
    std::uint64_t headChanges_ = 0;
    std::map<std::string, std::optional<QImage>> images_;
    QFileSystemWatcher watcher_;
    std::shared_ptr<int> alive_;
};

/// What one row shows of its item.
struct RowContent {
    std::string cellIdentifier;
    std::string title;
    /// The folder that holds the item, "~" for the home folder; for project rows only.
    std::string location;
    std::optional<ImageReference> icon;
    std::string date;
    bool isFavorite = false;
    bool showsTag = false;
    std::string tagTitle;
    Color tagColor = Color::fromHex("");
    bool showsBranch = false;
    std::string branchName;
    bool showsPlatforms = false;
    std::string platforms;
    /// Project and workspace rows: the App Store button shows when there are entries.
    std::vector<AppStoreInfo> appStoreInfos;
};

/// The row of the item in the cell of that identifier: the preferences and the App Store cache as
/// they are now, the branch as `cache` has it. Nothing for an item of another kind than the cell.
std::optional<RowContent> rowContent(const XcodeEntity& entity, const std::string& cellIdentifier,
                                     const Preferences& preferences, RowDiskCache& cache);

/// Draws the rows of a list and answers clicks on their App Store button. In a view (its parent),
/// every shown row with App Store entries gets a real button over the drawn one, titled "View on
/// the App Store" for its tool tip and for assistive tools.
class EntityRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// `cellIdentifier` gives the cell of a row (empty: the row draws nothing).
    EntityRowDelegate(std::function<std::string(int row)> cellIdentifier, const Preferences& preferences,
                      QObject* parent = nullptr, RowDiskCache* cache = nullptr, StoreBrowser* browser = nullptr);
    ~EntityRowDelegate() override;

    static constexpr int rowHeight = 58;
    static constexpr const char* appStoreButtonTitle = "View on the App Store";

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    /// Where a row of this rectangle draws its App Store button.
    static QRect appStoreButtonRect(const QRect& row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<RowContent> contentAt(const QModelIndex& index) const;
    /// The App Store entries of the row's item, as its content gives them.
    std::vector<AppStoreInfo> appStoreInfosAt(const QModelIndex& index) const;
    void scheduleStoreButtons();
    void placeStoreButtons();
    void openStorePages(const QModelIndex& index, QWidget* button);

    std::function<std::string(int)> cellIdentifier_;
    const Preferences& preferences_;
    RowDiskCache& cache_;
    StoreBrowser* browser_;
    QPointer<QAbstractItemView> view_;
    // Compared as an object only: the view may be half destroyed when its viewport's last events arrive.
    const QObject* viewport_ = nullptr;
    // The buttons of the shown rows, reused as rows scroll by; children of the view's viewport.
    std::vector<QPointer<QAbstractButton>> storeButtons_;
    bool storeButtonsScheduled_ = false;
};

} // namespace orvanta::lists
