/*
 * Implements a quick-search window whose text field drives a filter predicate on an
 * ArrayController over every XcodeEntity in the view context. Each user edit rebuilds the
 * predicate; the controller's arrangedObjectsChanged signal feeds setFetchedEntities, which
 * selects the first row and resizes the results area and the window to fit. Arrow, Return and Tab
 * keys in the field are translated into selector strings that doCommandBySelector handles. Opening
 * an entry closes the window, opens it in Xcode and resets the search, and losing activation also
 * closes the window. GlobalSearchTableCellView paints each row with an icon, a bold title, a path
 * and the last-used date.
 */
#include "app/search/global_search_window_controller.h"

#include "app/lists/item_path.h"
#include "app/ui/images.h"
#include "index/presentation/cover.h"
#include "index/support/text.h"
#include "index/support/xcode_launcher.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/one_line.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::search {

namespace {

// Reads the object pointer the array controller stores under ObjectRole; the dynamic_cast yields
// nullptr for objects that are not an XcodeEntity.
XcodeEntity* entityOf(const QModelIndex& index) {
    auto* object = static_cast<persistence::ManagedObject*>(
        index.data(widgets::ArrayController::ObjectRole).value<void*>());
    return dynamic_cast<XcodeEntity*>(object);
}

} // namespace

// Builds the search row, the table and the layout, and wires up signals, before the predicate and
// context are given to the array controller. That order means the first fetch already reaches the
// arrangedObjectsChanged handler.
GlobalSearchWindowController::GlobalSearchWindowController(ProjectsController& projectsController,
                                                           workspace::Services& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window), projectsController_(projectsController), workspace_(workspace) {
    setWindowTitle(QStringLiteral("Quick Search"));
    // Closing this window does not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    searchContainer_ = new QFrame(this);
    searchContainer_->setObjectName(QStringLiteral("searchContainer"));
    auto* glass = new QLabel(QStringLiteral("\u2315"), searchContainer_);
    QFont glassFont = glass->font();
    glassFont.setPointSizeF(glassFont.pointSizeF() * 1.6);
    glass->setFont(glassFont);
    searchTextField_ = new QLineEdit(searchContainer_);
    searchTextField_->setFrame(false);
    searchTextField_->setPlaceholderText(QStringLiteral("Search projects, workspaces, playgrounds and packages"));
    QFont big = searchTextField_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    searchTextField_->setFont(big);
    closeButton_ = new QToolButton(searchContainer_);
    closeButton_->setText(QStringLiteral("\u2715"));
    closeButton_->setAutoRaise(true);
    closeButton_->setToolTip(QStringLiteral("Clear"));
    // Stays hidden while the term is empty; setSearchTerm toggles it.
    closeButton_->setHidden(true);
    auto* searchRow = new QHBoxLayout(searchContainer_);
    searchRow->setContentsMargins(14, 10, 10, 10);
    searchRow->addWidget(glass);
    searchRow->addWidget(searchTextField_, 1);
    searchRow->addWidget(closeButton_);
    // Both filters send clicks on the search area and key presses in the field to eventFilter.
    searchContainer_->installEventFilter(this);
    searchTextField_->installEventFilter(this);

    arrayController_ = new widgets::ArrayController(this);
    arrayController_->setEntityName(XcodeEntity::entityName);
    arrayController_->setSortDescriptors(sortDescriptors_);
    // Only the display role yields data: the entity's title, or an empty string when it has none.
    arrayController_->setPresenter([](const persistence::ManagedObject& object, int role) -> QVariant {
        if (role != Qt::DisplayRole)
            return {};
        const auto* entity = dynamic_cast<const XcodeEntity*>(&object);
        return entity ? QString::fromStdString(entity->title().value_or(std::string())) : QVariant();
    });

    tableView_ = new ui::ClickableTableView(this);
    tableView_->setModel(arrayController_);
    tableView_->setSelectionModel(arrayController_->selectionModel());
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->horizontalHeader()->setVisible(false);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->verticalHeader()->setVisible(false);
    tableView_->verticalHeader()->setDefaultSectionSize(rowHeight);
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->setShowGrid(false);
    tableView_->setFocusPolicy(Qt::NoFocus); // the focus stays in the field
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setClickableActionsDelegate(this);
    // Return pressed in the table opens the selection, just as Return does in the field.
    tableView_->onReturnKeyDown = [this] { openSelectedEntity(); };
    cellView_ = new GlobalSearchTableCellView(tableView_);
    tableView_->setItemDelegate(cellView_);

    resultsContainer_ = new QWidget(this);
    auto* results = new QVBoxLayout(resultsContainer_);
    results->setContentsMargins(0, 0, 0, 0);
    results->addWidget(tableView_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchContainer_);
    layout->addWidget(resultsContainer_);
    // The initial height is provisional; fitHeightToList fixes the real height once results are
    // known.
    resize(640, 100);

    connect(searchTextField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { setSearchTerm(text.toStdString()); });
    connect(closeButton_, &QToolButton::clicked, this, &GlobalSearchWindowController::clearButtonClicked);
    connect(arrayController_, &widgets::ArrayController::arrangedObjectsChanged, this, [this] {
        std::vector<XcodeEntity*> entities;
        for (persistence::ManagedObject* object : arrayController_->arrangedObjects())
            if (auto* entity = dynamic_cast<XcodeEntity*>(object))
                entities.push_back(entity);
        setFetchedEntities(std::move(entities));
    });

    // predicate() builds the predicate on first use, so an empty term is in place before the first
    // fetch.
    arrayController_->setFilterPredicate(predicate());
    arrayController_->setManagedObjectContext(&context());
    arrayController_->fetch();
}

// Detaches the table's delegate and the controller's context before QWidget's destructor deletes
// the children, so they cannot call back into this partly destroyed object.
GlobalSearchWindowController::~GlobalSearchWindowController() {
    tableView_->setClickableActionsDelegate(nullptr);
    arrayController_->setManagedObjectContext(nullptr);
}

persistence::ManagedObjectContext& GlobalSearchWindowController::context() {
    return projectsController_.storage().persistentContainer().viewContext();
}

// Repaints the viewport so rows already drawn pick up icons from the new resolver.
void GlobalSearchWindowController::setIconResolver(IconResolver resolver) {
    cellView_->setIconResolver(std::move(resolver));
    tableView_->viewport()->update();
}

// Fits the height before showing, then raises, activates and focuses the field, so typing goes
// straight into the search.
void GlobalSearchWindowController::showWindow() {
    fitHeightToList();
    show();
    raise();
    activateWindow();
    searchTextField_->setFocus();
}

// The fuzzy clause matches only when the term has at least four characters and the lower-cased
// title is fewer than four edits from the lower-cased term; for example "Mapps" against a title
// "Maps" is one edit and matches.
bool GlobalSearchWindowController::matchesTitle(const persistence::ManagedObject& object) const {
    if (searchTerm_.empty() || characterCount(searchTerm_) < 4)
        return false;
    const auto* entity = dynamic_cast<const XcodeEntity*>(&object);
    if (!entity)
        return false;
    const std::optional<std::string> title = entity->title();
    if (!title)
        return false;
    return levenshteinDistance(lowercased(searchTerm_), lowercased(*title)) < 4;
}

// An object matches when its title, path or comment contains the term, or when the fuzzy title
// test passes. The block calls matchesTitle, which reads searchTerm_ when the predicate is
// evaluated.
persistence::Predicate GlobalSearchWindowController::makePredicate() const {
    using persistence::key;
    return persistence::Predicate::anyOf({
        key("title").contains(searchTerm_, true),
        key("path").contains(searchTerm_, true),
        key("comment").contains(searchTerm_, true),
        persistence::Predicate::block(
            [this](const persistence::ManagedObject& object) { return matchesTitle(object); }),
    });
}

const persistence::Predicate& GlobalSearchWindowController::predicate() {
    if (!predicate_)
        predicate_ = makePredicate();
    return *predicate_;
}

// Rebuilt and reinstalled so that every clause is made from the current term and the array
// controller refilters.
void GlobalSearchWindowController::installFreshPredicate() {
    predicate_ = makePredicate();
    arrayController_->setFilterPredicate(*predicate_);
}

// Called from textEdited, which Qt emits only for user edits; code that clears the field must call
// it itself.
void GlobalSearchWindowController::setSearchTerm(std::string term) {
    searchTerm_ = std::move(term);
    closeButton_->setHidden(searchTerm_.empty());
    installFreshPredicate();
}

// Selects the first result and sizes the results area as rowHeight per row plus 50, capped at 350;
// with no results it becomes 50.
void GlobalSearchWindowController::setFetchedEntities(std::vector<XcodeEntity*> entities) {
    fetchedEntities_ = std::move(entities);
    if (!fetchedEntities_.empty())
        arrayController_->setSelectionIndexes({0});
    heightConstant_ = std::min(350, rowHeight * int(fetchedEntities_.size()) + 50);
    resultsContainer_->setFixedHeight(heightConstant_);
    fitHeightToList();
}

// Only a top-level window is resized.
void GlobalSearchWindowController::fitHeightToList() {
    if (!isWindow())
        return;
    // Exactly as tall as the search area and the list, shorter as well as taller. A plain resize
    // would not shrink the window: the minimum height its layout set for a longer list stays until
    // the layout runs again, and the window kept an empty area below the field.
    const int height = searchContainer_->sizeHint().height() + heightConstant_;
    setFixedHeight(height);
    // A window just hidden can be given back its shown size by the window system afterwards.
    if (this->height() != height)
        resize(width(), height);
}

// QLineEdit::clear emits no textEdited, so the term is reset explicitly.
void GlobalSearchWindowController::clearButtonClicked() {
    searchTextField_->clear();
    setSearchTerm(std::string());
}

void GlobalSearchWindowController::closeButtonClicked() {
    close();
}

// A click anywhere on the search area puts the focus back in the field.
void GlobalSearchWindowController::clickGestureOccured() {
    searchTextField_->setFocus();
}

// With no selection, down starts at row 0 and up at the last row; otherwise the row moves by step
// and is clamped. For example, with 5 rows and row 4 selected, down gives 5, which is clamped to
// 4. Tab is reported as handled so it does not move focus out of the field; other selectors return
// false.
bool GlobalSearchWindowController::doCommandBySelector(const std::string& selector) {
    const auto select = [this](int step) {
        const std::vector<int> selected = arrayController_->selectionIndexes();
        const int count = int(arrayController_->arrangedObjects().size());
        if (count == 0)
            return;
        int row = selected.empty() ? (step > 0 ? 0 : count - 1) : selected.front() + step;
        row = std::clamp(row, 0, count - 1);
        arrayController_->setSelectionIndexes({row});
        tableView_->scrollTo(arrayController_->index(row));
    };
    if (selector == "moveUp:") {
        select(-1);
        return true;
    }
    if (selector == "moveDown:") {
        select(+1);
        return true;
    }
    if (selector == "insertNewline:") {
        openSelectedEntity();
        return true;
    }
    return selector == "insertTab:";
}

// With single selection, only the first selected object matters; nothing happens when the
// selection is empty.
void GlobalSearchWindowController::openSelectedEntity() {
    const std::vector<persistence::ManagedObject*> selected = arrayController_->selectedObjects();
    if (selected.empty())
        return;
    if (auto* entity = dynamic_cast<XcodeEntity*>(selected.front()))
        open(*entity);
}

// When the entity has an openable path, the window closes before Xcode opens, and the field and
// term are then reset for the next time the window is shown.
void GlobalSearchWindowController::open(XcodeEntity& entity) {
    const std::optional<files::Path> path = lists::openablePath(entity);
    if (!path)
        return; // nothing to open: the window and the search stay as they are
    close();
    openInXcodeOrReport(*path, workspace_);
    searchTextField_->clear();
    setSearchTerm(std::string());
    installFreshPredicate();
}

// Returning true swallows a mapped key so the field never sees it; unmapped keys and other events
// take the default path.
bool GlobalSearchWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchContainer_ && event->type() == QEvent::MouseButtonPress) {
        clickGestureOccured();
    } else if (watched == searchTextField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const char* selector = nullptr;
        switch (key->key()) {
        case Qt::Key_Up:
            selector = "moveUp:";
            break;
        case Qt::Key_Down:
            selector = "moveDown:";
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            selector = "insertNewline:";
            break;
        case Qt::Key_Tab:
            selector = "insertTab:";
            break;
        default:
            break;
        }
        if (selector && doCommandBySelector(selector))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The isVisible check keeps an already hidden window from being closed again.
void GlobalSearchWindowController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Quick search is for one quick choice: it goes away once the user turns to another window,
    // this application's or another's (then no window of ours is active at all).
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

// By default, icons come from ui::icon; setIconResolver can replace the resolver.
GlobalSearchTableCellView::GlobalSearchTableCellView(QObject* parent)
    : QStyledItemDelegate(parent), resolver_([](const ImageReference& reference) { return ui::icon(reference); }) {}

// A project's primary icon is used when it has one; otherwise the file icon for the path is used,
// or for an empty path when there is none. An empty resolver gives an empty icon.
QIcon GlobalSearchTableCellView::icon(const XcodeEntity& entity) const {
    std::optional<ImageReference> reference;
    if (const auto* project = dynamic_cast<const Project*>(&entity))
        reference = primaryIcon(*project);
    if (!reference)
        reference = ImageReference::fileIcon(entity.path().value_or(std::string()));
    return resolver_ ? resolver_(*reference) : QIcon();
}

// Empty when the entity has no last-used date; paint then reserves no width for a date.
QString GlobalSearchTableCellView::lastUsedText(const XcodeEntity& entity) {
    const std::optional<persistence::Date> date = entity.lastUsedDate();
    return date ? QString::fromStdString(lastUsedDateFormatter().string(*date)) : QString();
}

// Every row has the fixed height that the vertical header also uses.
QSize GlobalSearchTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), GlobalSearchWindowController::rowHeight};
}

// Insets the row by 12 horizontally and 4 vertically and centres a 32-pixel icon in it. Text
// starts 42 pixels in, which is the icon plus a 10-pixel gap, and stops short of the date's width
// plus 8. The title fills the top half, aligned to its bottom, and the path fills the bottom half,
// aligned to its top.
void GlobalSearchTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const XcodeEntity* entity = entityOf(index);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) // always the emphasized look: the focus stays in the field
        painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Highlight));
    // The highlight is painted even when no entity is found, and the painter is restored before
    // the early return so its save and restore stay paired.
    if (!entity) {
        painter->restore();
        return;
    }
    const QRect row = option.rect.adjusted(12, 4, -12, -4);
    const QRect iconRect(row.left(), row.top() + (row.height() - 32) / 2, 32, 32);
    icon(*entity).paint(painter, iconRect);
    const QColor text = option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    // Path and date use the text colour at 65 percent opacity, so they read as secondary to the
    // title.
    secondary.setAlphaF(0.65f);
    const QString lastUsed = lastUsedText(*entity);
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const int dateWidth = lastUsed.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(lastUsed) + 8;
    const QRect textRect = row.adjusted(42, 0, -dateWidth, 0);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    const QString title = widgets::oneLine(entity->title().value_or("Unnamed"));
    painter->drawText(textRect.adjusted(0, 0, 0, -textRect.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(bold).elidedText(title, Qt::ElideRight, textRect.width()));
    painter->setFont(small);
    painter->setPen(secondary);
    // Middle elision keeps both the start and the file name of a long path.
    const QString path = widgets::oneLine(collapsingTildeInPath(entity->path().value_or(std::string())));
    painter->drawText(textRect.adjusted(0, textRect.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(small).elidedText(path, Qt::ElideMiddle, textRect.width()));
    // The date is right-aligned and vertically centred over the whole row, using the small font
    // and secondary pen still set from the path.
    if (!lastUsed.isEmpty())
        painter->drawText(row, Qt::AlignRight | Qt::AlignVCenter, lastUsed);
    painter->restore();
}

} // namespace orvanta::search
