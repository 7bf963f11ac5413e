/*
 * Builds what an item-list row shows and draws it, reading git branch names and image files off
 * the main thread through a cache that watches those files. `rowContent` turns an entity and its
 * row's cell identifier into a `RowContent`, consulting `RowDiskCache` for the branch.
 * `EntityRowDelegate::paint` draws that content and loads icon files through the same cache. Each
 * lookup that is not yet cached returns an empty value at once, queues a read, and emits `changed`
 * when the result lands, which repaints the view so the next paint picks the value up. After
 * viewport paints and resizes, the delegate also lays real App Store buttons over the rows that
 * have store entries.
 */
#include "app/lists/rows.h"

#include "app/lists/store_browser.h"
#include "app/ui/images.h"
#include "index/presentation/cover.h"
#include "index/presentation/source_control.h"
#include "index/preferences.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/one_line.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace orvanta::lists {

namespace {

// The path's parent folder, e.g. "/src/App/App.xcodeproj" gives "/src/App"; a bare name gives "".
std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Reads under way, for `waitForReads`.
std::mutex readsMutex;
// These globals are shared by every cache, so `waitForReads` waits for the reads of all of them,
// not only its own.
std::condition_variable readsDone;
int readsUnderWay = 0;

// The count goes up before the work is queued, so a wait that starts right after this call already
// sees it. It goes down only after `work` has returned; the main-queue callback that `work` posts
// is not counted.
void startRead(std::function<void()> work) {
    {
        std::lock_guard lock(readsMutex);
        ++readsUnderWay;
    }
    dispatch::Queue::global().async([work = std::move(work)] {
        work();
        std::lock_guard lock(readsMutex);
        if (--readsUnderWay == 0)
            readsDone.notify_all();
    });
}

/// The folders whose ".git" names an item's branch, nearest first.
std::vector<std::string> gitFolders(const XcodeEntity& entity) {
    // A project without a path of its own is located through its first workspace.
    std::optional<std::string> path = entity.path();
    if (const auto* project = dynamic_cast<const Project*>(&entity); project && (!path || path->empty())) {
        const std::vector<Workspace*> workspaces = project->workspaces();
        if (!workspaces.empty())
            path = workspaces.front()->path();
    }
    if (!path || path->empty())
        return {};
    const std::string folder = folderOf(*path);
    // A package is looked up in its own folder only; any other item in its folder and then its
    // parent, e.g. "/src/App/App.xcodeproj" gives {"/src/App", "/src"}.
    if (dynamic_cast<const SwiftPackage*>(&entity))
        return {folder};
    return {folder, folderOf(folder)};
}

} // namespace

// `alive_` exists only to be observed: reads hold a weak pointer to it and drop their results once
// it has expired.
RowDiskCache::RowDiskCache(QObject* parent) : QObject(parent), alive_(std::make_shared<int>(0)) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &RowDiskCache::fileChanged);
}

RowDiskCache::~RowDiskCache() {
    // Reset first, so that main-queue callbacks still pending find the token expired and leave the
    // destroyed cache alone.
    alive_.reset();
    waitForReads();
}

RowDiskCache& RowDiskCache::shared() {
    // Made on first use and held through a function-local static pointer that is not deleted here.
    static RowDiskCache* cache = new RowDiskCache();
    return *cache;
}

void RowDiskCache::waitForReads() {
    std::unique_lock lock(readsMutex);
    // Blocks until the global count reaches zero, counting reads started by any cache.
    readsDone.wait(lock, [] { return readsUnderWay == 0; });
}

// Returns the stored branch, which is the placeholder `Branch{}` (not known, no name) while a read
// is under way. Storing that placeholder before the read starts keeps the repeated lookups of each
// paint from starting more reads. `headChanges_` is captured so a result read across a HEAD change
// can be recognised.
RowDiskCache::Branch RowDiskCache::branch(const std::string& key, const std::vector<std::string>& folders) {
    auto found = branches_.find(key);
    if (found != branches_.end())
        return found->second;
    branches_[key] = Branch{};
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t changesBefore = headChanges_;
    startRead([this, alive, key, folders, changesBefore] {
        // Known even when no folder holds a git directory, so an item outside a checkout is not
        // read again.
        Branch result{true, std::nullopt};
        std::string head;
        // The first folder with a git directory wins, i.e. the nearest one.
        for (const std::string& folder : folders)
            if (const std::optional<std::string> git = existingGitDirectory(folder)) {
                result.name = branchNameIn(*git);
                head = *git + "/HEAD";
                break;
            }
        dispatch::Queue::main().async([this, alive, key, result, head, changesBefore] {
            if (alive.expired())
                return;
            // Only a placeholder is erased: if another read has meanwhile stored a known value,
            // that value stays. `changed` makes the view repaint and look the branch up again,
            // which starts a new read.
            if (changesBefore != headChanges_) {
                // A HEAD file changed while this read ran: what it read may be the old branch.
                if (auto entry = branches_.find(key); entry != branches_.end() && !entry->second.known)
                    branches_.erase(entry);
                emit changed();
                return;
            }
            // The HEAD file is mapped to this key and watched, so a change to it drops the key in
            // `fileChanged`.
            branches_[key] = result;
            if (!head.empty()) {
                headFiles_[head].insert(key);
                watcher_.addPath(QString::fromStdString(head));
            }
            emit changed();
        });
    });
    return {};
}

// Same scheme as `branch`: `std::nullopt` marks a read under way, and a null image is returned
// until the read lands. A file that fails to load is stored as a null `QImage` and is not read
// again until its file changes.
QImage RowDiskCache::imageFile(const std::string& path) {
    auto found = images_.find(path);
    if (found != images_.end())
        return found->second.value_or(QImage());
    images_[path] = std::nullopt;
    std::weak_ptr<int> alive = alive_;
    startRead([this, alive, path] {
        QImage image(QString::fromStdString(path));
        dispatch::Queue::main().async([this, alive, path, image] {
            if (alive.expired())
                return;
            images_[path] = image;
            watcher_.addPath(QString::fromStdString(path));
            emit changed();
        });
    });
    return {};
}

void RowDiskCache::fileChanged(const QString& file) {
    const std::string path = file.toStdString();
    // Bumping `headChanges_` makes every branch read still in flight discard its result, because
    // any of them may have read the old HEAD.
    if (auto head = headFiles_.find(path); head != headFiles_.end()) {
        // Every item of the checkout is read again at its next lookup. The file stays watched, so
        // that a change during those reads is seen too: git replaces HEAD by renaming, which ends
        // the watch of the old file, hence the new one is watched again at once.
        for (const std::string& key : head->second)
            branches_.erase(key);
        ++headChanges_;
        watcher_.addPath(file);
    } else {
        // An image is read again at the next lookup and watched anew then.
        watcher_.removePath(file);
        images_.erase(path);
    }
    emit changed();
}

// Gives no content unless the cell identifier matches the entity's class, e.g.
// "ProjectTableCellView" for a Workspace gives none.
std::optional<RowContent> rowContent(const XcodeEntity& entity, const std::string& cellIdentifier,
                                     const Preferences& preferences, RowDiskCache& cache) {
    const bool isProject = dynamic_cast<const Project*>(&entity) != nullptr;
    const bool isWorkspace = dynamic_cast<const Workspace*>(&entity) != nullptr;
    const bool isPlayground = dynamic_cast<const Playground*>(&entity) != nullptr;
    const bool isPackage = dynamic_cast<const SwiftPackage*>(&entity) != nullptr;
    if (!((cellIdentifier == "ProjectTableCellView" && isProject) ||
          (cellIdentifier == "WorkspaceTableCellView" && isWorkspace) ||
          (cellIdentifier == "PlaygroundTableCellView" && isPlayground) ||
          (cellIdentifier == "SwiftPackageTableCellView" && isPackage)))
        return std::nullopt;

    const CoverRepresentable cover(entity);
    RowContent row;
    row.cellIdentifier = cellIdentifier;
    row.title = entity.title().value_or("");
    if (isProject)
        row.location = entity.relativePath();
    if (isProject)
        row.icon = primaryIcon(static_cast<const Project&>(entity));
    else if (isPackage)
        row.icon = ImageReference::named("spmIcon");
    else
        row.icon = ImageReference::fileIcon(entity.path().value_or(""));
    row.date = cover.lastUsedString();
    row.isFavorite = entity.isInFavorites();
    if (Tag* tag = entity.tag()) {
        row.showsTag = true;
        row.tagTitle = tag->name().value_or("");
        row.tagColor = Color::fromHex(tag->color().value_or(""));
    }
    if (preferences.showGitBranchNameInList()) {
        // The key pairs the path with the cell identifier, separated by a newline, so one path has
        // separate entries in different cells.
        const RowDiskCache::Branch branch = cache.branch(entity.path().value_or("") + "\n" + cellIdentifier,
                                                         gitFolders(entity));
        row.showsBranch = branch.name.has_value();
        row.branchName = branch.name.value_or("");
    }
    if (isProject || isWorkspace) {
        row.showsPlatforms = !entity.isPlatformsEmpty() && preferences.showSupportedPlatforms();
        // Joined with ", ", e.g. {"iOS", "macOS"} becomes "iOS, macOS"; the text is built even
        // when the badge stays hidden.
        for (const std::string& platform : entity.platformsList())
            row.platforms += (row.platforms.empty() ? "" : ", ") + platform;
        row.appStoreInfos = cover.appStoreInfos();
    }
    return row;
}

namespace {

/// The App Store button of a row: the App Store's picture alone, as the row draws it, with the
/// title as its text, tool tip and accessible name.
class RowStoreButton final : public QAbstractButton {
public:
    // Painted entirely by hand: the App Store picture fills its rect, in the Active mode while
    // pressed.
    explicit RowStoreButton(QWidget* parent) : QAbstractButton(parent) {
        const QString title = QString::fromUtf8(EntityRowDelegate::appStoreButtonTitle);
        setText(title);
        setToolTip(title);
        setAccessibleName(title);
        // The keyboard stays on the list's rows, as with the rest of the row.
        setFocusPolicy(Qt::NoFocus);
    }

    // Persistent so it keeps naming the same row when rows move between placements; the click
    // handler reads it at click time.
    QPersistentModelIndex index;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ui::icon(appStoreIcon()).paint(&painter, rect(), Qt::AlignCenter, isDown() ? QIcon::Active : QIcon::Normal);
    }
};

} // namespace

// Without a cache the shared one is used; without a browser the shared browser is looked up at
// click time. When the parent is an item view, cache changes repaint its viewport and the
// viewport's paint and resize events are filtered here.
EntityRowDelegate::EntityRowDelegate(std::function<std::string(int)> cellIdentifier, const Preferences& preferences,
                                     QObject* parent, RowDiskCache* cache, StoreBrowser* browser)
    : QStyledItemDelegate(parent), cellIdentifier_(std::move(cellIdentifier)), preferences_(preferences),
      cache_(cache ? *cache : RowDiskCache::shared()), browser_(browser) {
    if (auto* view = qobject_cast<QAbstractItemView*>(parent)) {
        view_ = view;
        connect(&cache_, &RowDiskCache::changed, view, [view] { view->viewport()->update(); });
        // Whatever moves, adds or removes rows repaints the viewport; the buttons follow then.
        viewport_ = view->viewport();
        view->viewport()->installEventFilter(this);
    }
}

EntityRowDelegate::~EntityRowDelegate() {
    // The buttons are children of the viewport, so a null `QPointer` means the viewport already
    // deleted that button; deleting null does nothing.
    for (const QPointer<QAbstractButton>& button : storeButtons_)
        delete button.data();
}

bool EntityRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Only the viewport's paint and resize events schedule placement; every event is passed on
    // unchanged.
    if ((event->type() == QEvent::Paint || event->type() == QEvent::Resize) && watched == viewport_)
        scheduleStoreButtons();
    return QStyledItemDelegate::eventFilter(watched, event);
}

void EntityRowDelegate::scheduleStoreButtons() {
    // Not while the viewport paints: placing a button repaints it.
    if (storeButtonsScheduled_)
        return;
    storeButtonsScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { placeStoreButtons(); }, Qt::QueuedConnection);
}

// Walks down from the row at the viewport's top until a row starts below its bottom, handing out
// buttons in order and creating more as needed. When no row sits at the top (`first` is -1), the
// loop is skipped and every button is hidden.
void EntityRowDelegate::placeStoreButtons() {
    storeButtonsScheduled_ = false;
    std::size_t used = 0;
    if (view_ && view_->model()) {
        QWidget* viewport = view_->viewport();
        const QAbstractItemModel& model = *view_->model();
        const int first = view_->indexAt(QPoint(0, 0)).row();
        for (int row = std::max(first, 0); first >= 0 && row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            const QRect rect = view_->visualRect(index);
            if (rect.top() > viewport->height())
                break;
            if (appStoreInfosAt(index).empty())
                continue;
            if (used == storeButtons_.size()) {
                auto* button = new RowStoreButton(viewport);
                connect(button, &QAbstractButton::clicked, this,
                        [this, button] { openStorePages(button->index, button); });
                storeButtons_.emplace_back(button);
            }
            auto* button = static_cast<RowStoreButton*>(storeButtons_[used++].data());
            // A null pointer means the viewport has deleted its children, so the remaining buttons
            // are not touched.
            if (button == nullptr)
                return; // the viewport is going away
            button->index = index;
            button->setGeometry(appStoreButtonRect(rect));
            button->show();
        }
    }
    // Buttons not used in this pass stay for reuse, hidden.
    for (; used < storeButtons_.size(); ++used)
        if (storeButtons_[used])
            storeButtons_[used]->hide();
}

void EntityRowDelegate::openStorePages(const QModelIndex& index, QWidget* button) {
    // The entries as they are at the moment of the click.
    const std::vector<AppStoreInfo> infos = appStoreInfosAt(index);
    if (infos.empty())
        return;
    StoreBrowser& browser = browser_ ? *browser_ : StoreBrowser::shared();
    browser.open(infos, button);
}

namespace {

// The row's object arrives as a `void*` under `Qt::UserRole + 1` and is cast to `ManagedObject`;
// the `dynamic_cast` then yields null for objects that are not entities.
XcodeEntity* entityOf(const QModelIndex& index) {
    if (!index.isValid())
        return nullptr;
    const QVariant object = index.data(Qt::UserRole + 1);
    return dynamic_cast<XcodeEntity*>(static_cast<persistence::ManagedObject*>(object.value<void*>()));
}

} // namespace

std::optional<RowContent> EntityRowDelegate::contentAt(const QModelIndex& index) const {
    XcodeEntity* entity = entityOf(index);
    if (entity == nullptr)
        return std::nullopt;
    return rowContent(*entity, cellIdentifier_(index.row()), preferences_, cache_);
}

std::vector<AppStoreInfo> EntityRowDelegate::appStoreInfosAt(const QModelIndex& index) const {
    // What the row's content would hold, without the rest of it: placing the buttons after every
    // paint must cost little.
    XcodeEntity* entity = entityOf(index);
    if (entity == nullptr)
        return {};
    const std::string cell = cellIdentifier_(index.row());
    // Mirrors `rowContent`: only a project or workspace in its own cell carries store entries.
    if ((cell == "ProjectTableCellView" && dynamic_cast<Project*>(entity)) ||
        (cell == "WorkspaceTableCellView" && dynamic_cast<Workspace*>(entity)))
        return CoverRepresentable(*entity).appStoreInfos();
    return {};
}

QRect EntityRowDelegate::appStoreButtonRect(const QRect& row) {
    // A 22×22 square near the row's right end, vertically centred. E.g. a row with left 0, width
    // 400, top 0 and height 52 gives QRect(369, 15, 22, 22).
    return QRect(row.right() - 30, row.top() + (row.height() - 22) / 2, 22, 22);
}

QSize EntityRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Every row gets the fixed `rowHeight`, whatever its content.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
}

namespace {

/// A rounded badge with text; returns its width.
int drawBadge(QPainter* painter, int x, int y, const QString& text, const QColor& fill, const QColor& textColor,
              const std::optional<QColor>& dot) {
    // Width is the text's advance plus 12 of padding plus 12 for a dot, e.g. a 40-px text with a
    // dot makes a 64-px badge. The 8-px dot sits 6 px in, and the text starts after it.
    const QFontMetrics metrics = painter->fontMetrics();
    const int dotWidth = dot ? 12 : 0;
    const int width = metrics.horizontalAdvance(text) + 12 + dotWidth;
    const QRect rect(x, y, width, metrics.height() + 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, 4, 4);
    if (dot) {
        painter->setBrush(*dot);
        painter->drawEllipse(QRect(x + 6, y + (rect.height() - 8) / 2, 8, 8));
    }
    painter->setPen(textColor);
    painter->drawText(rect.adjusted(6 + dotWidth, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    return width;
}

} // namespace

void EntityRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style draws only the row's background and selection, since text and icon are cleared;
    // everything else is drawn below.
    base.text.clear();
    base.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
    const std::optional<RowContent> row = contentAt(index);
    if (!row)
        return;
    painter->save();
    // Content sits inside 8/4-px insets: a 36-px icon on the left, then the title and date in the
    // upper half and the badges and location in the lower half.
    const QRect r = option.rect.adjusted(8, 4, -8, -4);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On the selection colour everything is drawn in the selection's text colour: a faded text or
    // a coloured picture would barely show on it.
    QColor secondary = text;
    if (!selected)
        secondary.setAlphaF(0.6f);
    const auto badgeFill = [&](QColor fill) {
        if (!selected)
            return fill;
        QColor onSelection = text;
        onSelection.setAlphaF(0.22f);
        return onSelection;
    };

    const QRect iconRect(r.left(), r.top() + (r.height() - 36) / 2, 36, 36);
    QImage icon;
    // File sources are tried first through the cache, and may still be null while loading.
    // Otherwise the first non-file source is drawn as a named, file or file-type icon.
    if (row->icon) {
        for (const ImageSource& source : row->icon->sources())
            if (source.kind == ImageSource::Kind::file) {
                icon = cache_.imageFile(source.value);
                if (!icon.isNull())
                    break;
            }
        if (icon.isNull()) {
            std::vector<ImageSource> sources;
            for (const ImageSource& source : row->icon->sources())
                if (source.kind != ImageSource::Kind::file)
                    sources.push_back(source);
            if (!sources.empty()) {
                QIcon drawn = ui::icon(sources.front().kind == ImageSource::Kind::named
                                           ? ImageReference::named(sources.front().value)
                                       : sources.front().kind == ImageSource::Kind::fileIcon
                                           ? ImageReference::fileIcon(sources.front().value)
                                           : ImageReference::fileTypeIcon(sources.front().value));
                drawn.paint(painter, iconRect);
            }
        } else {
            painter->drawImage(iconRect, icon);
        }
    }

    QFont titleFont = option.font;
    titleFont.setBold(true);
    QFont smallFont = option.font;
    smallFont.setPointSizeF(option.font.pointSizeF() * 0.85);
    const int left = iconRect.right() + 10;
    int right = r.right();
    // The App Store picture is drawn into the same rect the real button is placed at, so the row
    // looks the same before the button arrives.
    if (!row->appStoreInfos.empty()) {
        ui::icon(appStoreIcon()).paint(painter, appStoreButtonRect(option.rect));
        right = appStoreButtonRect(option.rect).left() - 6;
    }

    painter->setFont(smallFont);
    const QString date = QString::fromStdString(row->date);
    const int dateWidth = painter->fontMetrics().horizontalAdvance(date);
    painter->setPen(secondary);
    painter->drawText(QRect(right - dateWidth, r.top(), dateWidth, r.height() / 2), Qt::AlignVCenter, date);
    // The title stops 8 px before the date, and a favourite star takes a further 14 px plus 4 px
    // of spacing.
    int titleRight = right - dateWidth - 8;
    if (row->isFavorite) {
        const QRect star(titleRight - 14, r.top() + (r.height() / 2 - 14) / 2, 14, 14);
        const ImageReference image = ImageReference::named("favoritesSideBar");
        ui::icon(selected ? image.tinted(Color{text.redF(), text.greenF(), text.blueF(), text.alphaF()}) : image)
            .paint(painter, star);
        titleRight = star.left() - 4;
    }

    painter->setFont(titleFont);
    painter->setPen(text);
    const QRect titleRect(left, r.top(), titleRight - left, r.height() / 2);
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(widgets::oneLine(row->title), Qt::ElideRight,
                                                        titleRect.width()));

    painter->setFont(smallFont);
    int x = left;
    const int y = r.top() + r.height() / 2 + 2;
    // Badges run left to right with 6 px between them; the location takes what is left, elided in
    // the middle.
    if (row->showsTag)
        x += drawBadge(painter, x, y, widgets::oneLine(row->tagTitle), badgeFill(QColor(0, 0, 0, 25)),
                       text, ui::qColor(row->tagColor)) + 6;
    if (row->showsBranch)
        x += drawBadge(painter, x, y, widgets::oneLine(row->branchName),
                       badgeFill(QColor(0x2f, 0x81, 0xf7, 50)), text, std::nullopt) + 6;
    if (row->showsPlatforms)
        x += drawBadge(painter, x, y, widgets::oneLine(row->platforms), badgeFill(QColor(0, 0, 0, 18)), text,
                       std::nullopt) + 6;
    if (!row->location.empty()) {
        painter->setPen(secondary);
        const QRect location(x, y, right - x, r.bottom() - y);
        painter->drawText(location, Qt::AlignLeft | Qt::AlignTop,
                          painter->fontMetrics().elidedText(widgets::oneLine(row->location), Qt::ElideMiddle,
                                                            location.width()));
    }
    painter->restore();
}

bool EntityRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Clicks in the store area are handled here too, which covers rows whose button has not
        // been placed yet. Returning true consumes the release.
        if (mouse->button() == Qt::LeftButton && appStoreButtonRect(option.rect).contains(mouse->position().toPoint())) {
            if (!appStoreInfosAt(index).empty()) {
                openStorePages(index, const_cast<QWidget*>(option.widget));
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace orvanta::lists
