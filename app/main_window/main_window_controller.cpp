// The main window's toolbar and menus: requests passed on to the coordinator.
#include "app/main_window/main_window_controller.h"

#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/ui/views.h"
#include "index/preferences.h"
#include "index/support/web_address.h"
#include "platform/log/log.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <string>

namespace orvanta::main_window {

namespace {

/// The window's first size, as far as the screen allows.
constexpr QSize kInitialSize(1200, 720);
/// The room between the toolbar's controls.
constexpr int kToolbarSpacing = 4;
/// The search field's full width, and the characters it keeps room for at its narrowest.
constexpr int kSearchFieldWidth = 240;
constexpr int kSearchFieldCharacters = 18;

} // namespace

// Each label becomes a checkable button whose group id is its position, so segment(i), the id that
// idClicked reports and the label's index all agree; with `exclusive`, QButtonGroup keeps at most
// one checked, otherwise each segment toggles on its own.
SegmentedControl::SegmentedControl(const QStringList& labels, bool exclusive, QWidget* parent) : QWidget(parent) {
    group_ = new QButtonGroup(this);
    group_->setExclusive(exclusive);
    auto* layout = new QHBoxLayout(this);
    // Zero margins and spacing make the buttons touch, so they read as one control.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked fires only for clicks (the user's or click()), never for setChecked, so code that
    // selects a segment sends no activated; selectedSegment_ is set before the emit so handlers
    // read the clicked id, even when the click just unchecked a non-exclusive segment.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        selectedSegment_ = id;
        emit activated();
    });
}

int SegmentedControl::segmentCount() const {
    return static_cast<int>(group_->buttons().size());
}

// QButtonGroup::button returns null for an id it does not hold, e.g. 5 on a five-segment control;
// every caller below checks for that.
QAbstractButton* SegmentedControl::segment(int index) const {
    return group_->button(index);
}

// Records the index even when no segment has it; in an exclusive group, checking this button
// unchecks the previous one.
void SegmentedControl::setSelectedSegment(int index) {
    selectedSegment_ = index;
    if (QAbstractButton* button = segment(index))
        button->setChecked(true);
}

bool SegmentedControl::isSelected(int index) const {
    QAbstractButton* button = segment(index);
    return button && button->isChecked();
}

// Unlike setSelectedSegment, this leaves selectedSegment_ as it was, so it only changes what is
// drawn and what isSelected reports.
void SegmentedControl::setSelected(bool selected, int index) {
    if (QAbstractButton* button = segment(index))
        button->setChecked(selected);
}

// Goes through QAbstractButton::click, so the button toggles, idClicked fires and activated is
// sent as for a real click.
void SegmentedControl::click(int index) {
    if (QAbstractButton* button = segment(index))
        button->click();
}

// The toolbar and menus must exist before windowDidLoad, which hooks the search field and sets
// tooltips on buttons buildToolbar made; without a coordinator the window is still built, but
// coordinator() stays null and every action that needs it does nothing.
MainWindowController::MainWindowController(CoordinatorViewController* coordinator,
                                           notifications::Center& notificationCenter,
                                           workspace::Services& workspace, QWidget* parent)
    : QMainWindow(parent), notificationCenter_(notificationCenter), workspace_(workspace) {
    setWindowTitle(QStringLiteral("Orvanta"));
    setUnifiedTitleAndToolBarOnMac(true);
    buildToolbar();
    buildMenus();
    if (coordinator) {
        // The coordinator becomes the central widget and a child of the window; coordinator()
        // recovers it from there rather than from a field.
        setCentralWidget(coordinator);
        coordinator->loadViewIfNeeded();
    }
    windowDidLoad();
    // boundedTo takes each dimension's minimum: on a 1440×900 screen the window opens at 1200×720,
    // on a 1024×700 one at 1024×700.
    resize(kInitialSize.boundedTo(screen()->availableGeometry().size()));
}

// qobject_cast yields null when there is no central widget or it is of another type.
CoordinatorViewController* MainWindowController::coordinator() const {
    return qobject_cast<CoordinatorViewController*>(centralWidget());
}

void MainWindowController::buildToolbar() {
    auto* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);

    // The controls stand in one row of their own: a toolbar moves what does not fit into its
    // overflow menu, the search field at the end first. As one row, they make the window's
    // smallest width, and the search field only shrinks to a width that still takes a term.
    auto* row = new QWidget(toolbar);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kToolbarSpacing);

    // Not exclusive, so Sidebar and Details can be shown together; both start checked, and the
    // coordinator's collapse callbacks set in windowDidLoad keep them in step afterwards.
    layoutSegmentedControl_ =
        new SegmentedControl({QStringLiteral("Sidebar"), QStringLiteral("Details")}, false, row);
    layoutSegmentedControl_->segment(0)->setToolTip(QStringLiteral("Show or hide the filters"));
    layoutSegmentedControl_->segment(1)->setToolTip(QStringLiteral("Show or hide the details"));
    layoutSegmentedControl_->setSelected(true, 0);
    layoutSegmentedControl_->setSelected(true, 1);
    // The handler reads the clicked segment's index and its new checked state to collapse or
    // expand the matching pane.
    connect(layoutSegmentedControl_, &SegmentedControl::activated, this,
            [this] { layouSegmentStateChange(layoutSegmentedControl_); });
    layout->addWidget(layoutSegmentedControl_);

    auto* separator = new QFrame(row);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    // Segment indices double as content-type values: contentTypeChanged maps an index to a type
    // and switchToContent casts a type back to an index, so the labels must stay in the enum's
    // order.
    contentTypeSegmentedControl_ = new SegmentedControl(
        {QStringLiteral("Projects"), QStringLiteral("Workspaces"), QStringLiteral("Playgrounds"),
         QStringLiteral("Swift Packages"), QStringLiteral("All Items")},
        true, row);
    // Selecting by code sends no activated, so the coordinator is not told of a content type here.
    contentTypeSegmentedControl_->setSelectedSegment(0);
    connect(contentTypeSegmentedControl_, &SegmentedControl::activated, this,
            [this] { segmentedControlValueChanged(contentTypeSegmentedControl_); });
    layout->addWidget(contentTypeSegmentedControl_);
    layout->addStretch(1);

    progressIndicator_ = new statistics::ProgressIndicator(row);
    layout->addWidget(progressIndicator_);

    auto* reload = new QToolButton(row);
    reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    reload->setAutoRaise(true);
    connect(reload, &QToolButton::clicked, this, [this] { reloadButtonClicked(); });
    layout->addWidget(reload);
    // One button under two fields: reloadButton_ is what loading enables and disables,
    // reloadContentButton_ is what gets the tooltip.
    reloadContentButton_ = reload;
    reloadButton_ = reload;

    auto* quickSearch = new QToolButton(row);
    quickSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    quickSearch->setAutoRaise(true);
    connect(quickSearch, &QToolButton::clicked, this, [this] { globalSearchButtonClicked(); });
    layout->addWidget(quickSearch);
    quickSearchPushButton_ = quickSearch;

    // As wide as the room allows up to its full width, sharing the room with the stretch before
    // it; never narrower than a short term.
    searchField_ = new ui::KeyhandlingSearchField(row);
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    // The minimum is the width of 18 'x' in the field's own font, so it follows the font size; at
    // 7 px per 'x' that is 126 px, against the 240 px maximum.
    searchField_->setMinimumWidth(
        searchField_->fontMetrics().horizontalAdvance(QString(kSearchFieldCharacters, QLatin1Char('x'))));
    searchField_->setMaximumWidth(kSearchFieldWidth);
    searchField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(searchField_, &QLineEdit::textChanged, this, &MainWindowController::searchFieldTextChanged);
    // Stretch 1 here and on the stretch item split spare room evenly; once the field reaches 240
    // px, the stretch takes the rest.
    layout->addWidget(searchField_, 1);

    toolbar->addWidget(row);
    // isLoadingInProgress_ is still false, so the button starts enabled and the indicator stopped
    // until windowDidLoad reads the coordinator's state.
    refreshLoadingControls();
}

void MainWindowController::buildMenus() {
    // An empty key sequence leaves the item without a shortcut; `this` as the connection's context
    // ends each connection when the window is destroyed.
    auto add = [this](QMenu* menu, const QString& title, const QKeySequence& keys, auto action) {
        QAction* item = menu->addAction(title);
        if (!keys.isEmpty())
            item->setShortcut(keys);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    QMenu* app = menuBar()->addMenu(QStringLiteral("Orvanta"));
    add(app, QStringLiteral("About Orvanta"), {}, [this] { showAbout(); });
    add(app, QStringLiteral("Preferences…"), QKeySequence(QKeySequence::Preferences), [this] { showPreferences(); });
    app->addSeparator();
    add(app, QStringLiteral("Quit Orvanta"), QKeySequence(QKeySequence::Quit), [] { QApplication::closeAllWindows(); });

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    // These items share the toolbar's handlers, so Reindex Content is held by the same loading and
    // readiness checks, though the menu item itself is never disabled.
    add(file, QStringLiteral("Open Quickly…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
        [this] { globalSearchButtonClicked(); });
    add(file, QStringLiteral("New Personal Tag…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        [this] { createPersonalTag(); });
    add(file, QStringLiteral("Reindex Content"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { reloadButtonClicked(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    // Ctrl+1 to Ctrl+5 follow the segment order of the content-type control.
    add(view, QStringLiteral("Projects"), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { switchToProjects(); });
    add(view, QStringLiteral("Workspaces"), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { switchToWorkspaces(); });
    add(view, QStringLiteral("Playgrounds"), QKeySequence(Qt::CTRL | Qt::Key_3), [this] { switchToPlaygrounds(); });
    add(view, QStringLiteral("Swift Packages"), QKeySequence(Qt::CTRL | Qt::Key_4), [this] { switchToSwiftPackages(); });
    add(view, QStringLiteral("All Items"), QKeySequence(Qt::CTRL | Qt::Key_5), [this] { switchToAllItems(); });
    view->addSeparator();
    add(view, QStringLiteral("Search"), QKeySequence(QKeySequence::Find), [this] { activateSearch(); });
    // Only posts the preferences-changed notification; any refresh is up to its observers.
    add(view, QStringLiteral("Refresh Lists"), {}, [this] { notifyPreferencesUpdate(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    // The flags are compile-time constants; with showReview false, the review item is never added.
    if (FeatureFlags::showReleaseNotes)
        add(help, QStringLiteral("Release Notes"), {}, [this] { showReleaseNotes(); });
    if (FeatureFlags::showFullDiskAccess)
        add(help, QStringLiteral("Folder Access"), {}, [this] { showFullDiskAccess(); });
    if (FeatureFlags::showReview)
        add(help, QStringLiteral("Write a Review"), {}, [this] { submitReview(); });
    add(help, QStringLiteral("Support"), {}, [this] { supportButtonClicked(); });
}

// Without a coordinator this returns before anything, so the two tooltips below are set only when
// there is one.
void MainWindowController::windowDidLoad() {
    CoordinatorViewController* coordinator = this->coordinator();
    if (!coordinator)
        return;
    // Reads the current state before connecting, so a window opened mid-run starts with reload
    // disabled and the indicator running, and later changes arrive through the signal.
    setLoadingInProgress(coordinator->isLoadingInProgress());
    connect(coordinator, &CoordinatorViewController::isLoadingInProgressChanged, this,
            &MainWindowController::setLoadingInProgress);

    // The callbacks are held by the search field and the coordinator; the guarded pointer turns
    // null when the window is destroyed, so a late call does nothing.
    QPointer<MainWindowController> self(this);
    searchField_->onDownKeyDown = [self] {
        if (!self)
            return;
        if (CoordinatorViewController* c = self->coordinator())
            if (lists::ContentViewController* content = c->contentViewController())
                content->acceptFirstResponder();
    };
    // setSelected sends no activated, so mirroring a collapse onto the segment does not loop back
    // into setCollapsed.
    coordinator->onFiltersCollapseChange = [self](bool collapsed) {
        if (self && self->layoutSegmentedControl_)
            self->layoutSegmentedControl_->setSelected(!collapsed, 0);
    };
    coordinator->onDetailsCollapseChange = [self](bool collapsed) {
        if (self && self->layoutSegmentedControl_)
            self->layoutSegmentedControl_->setSelected(!collapsed, 1);
    };
    quickSearchPushButton_->setToolTip(QStringLiteral("Open Quickly"));
    reloadContentButton_->setToolTip(QStringLiteral("Reindex Content"));
}

void MainWindowController::setLoadingInProgress(bool loading) {
    isLoadingInProgress_ = loading;
    refreshLoadingControls();
}

// The pointers are guarded because the widgets may already be gone, in which case only the flag
// changes.
void MainWindowController::refreshLoadingControls() {
    if (reloadButton_)
        reloadButton_->setEnabled(!isLoadingInProgress_);
    if (progressIndicator_) {
        if (isLoadingInProgress_)
            progressIndicator_->startAnimation();
        else
            progressIndicator_->stopAnimation();
    }
}

// Called on every keystroke; clearing the field passes an empty string.
void MainWindowController::searchFieldTextChanged(const QString& text) {
    if (CoordinatorViewController* c = coordinator())
        c->setSearchText(text.toStdString());
}

// An unknown index and a missing coordinator log the same line: index 5 or -1 gives no type and
// logs "Unknown content type 5" (or -1), and so does a valid index when there is no coordinator.
// The coordinator is told first, then the content view.
void MainWindowController::contentTypeChanged(int index) {
    CoordinatorViewController* c = coordinator();
    const std::optional<lists::GlobalContentType> type = lists::globalContentType(index);
    if (!type || !c) {
        systemlog::write("Unknown content type " + std::to_string(index));
        return;
    }
    c->setContentType(*type);
    if (lists::ContentViewController* content = c->contentViewController())
        content->setContent(*type);
}

void MainWindowController::segmentedControlValueChanged(SegmentedControl* sender) {
    if (sender)
        contentTypeChanged(sender->selectedSegment());
}

// Index 0 maps to the filters pane, 1 to details, anything else (such as -1 before any click) to
// nothing; clicking a checked Sidebar unchecks it, so isSelected(0) is false and the filters
// collapse.
void MainWindowController::layouSegmentStateChange(SegmentedControl* sender) {
    CoordinatorViewController* c = coordinator();
    if (!sender || !c)
        return;
    const int index = sender->selectedSegment();
    SplitViewItem* item = index == 0 ? c->filtersSplitItem() : index == 1 ? c->detailsSplitItem() : nullptr;
    if (!item)
        return;
    item->setCollapsed(!sender->isSelected(index));
}

// Ignored while the coordinator reports a run under way or its projects controller is not ready;
// this asks the coordinator directly, not the cached isLoadingInProgress_.
void MainWindowController::reloadButtonClicked() {
    CoordinatorViewController* c = coordinator();
    if (c && !c->isLoadingInProgress() && c->projectsController().isReady())
        c->startIndexing();
}

// Moves the segment without sending activated, then does what contentTypeChanged does, minus the
// logging; with no coordinator even the segment stays put.
void MainWindowController::switchToContent(lists::GlobalContentType type) {
    CoordinatorViewController* c = coordinator();
    if (!c)
        return;
    contentTypeSegmentedControl_->setSelectedSegment(static_cast<int>(type));
    c->setContentType(type);
    if (lists::ContentViewController* content = c->contentViewController())
        content->setContent(type);
}

// The window is activated first so the focus lands where the user will type.
void MainWindowController::activateSearch() {
    if (searchField_) {
        activateWindow();
        searchField_->setFocus(Qt::ShortcutFocusReason);
    }
}

void MainWindowController::globalSearchButtonClicked() {
    if (CoordinatorViewController* c = coordinator())
        c->showGlobalSearch();
}

void MainWindowController::createPersonalTag() {
    if (CoordinatorViewController* c = coordinator())
        c->showCreateTag();
}

void MainWindowController::showAbout() {
    if (CoordinatorViewController* c = coordinator())
        c->showAbout();
}

void MainWindowController::showPreferences() {
    if (CoordinatorViewController* c = coordinator())
        c->showPreferences();
}

// An address that isWebAddress rejects is dropped without a word.
void MainWindowController::openPage(std::string_view address) {
    if (isWebAddress(address))
        workspace::openURLOrReport(workspace_, address);
}

// This and the next two open their page only when the window has a coordinator; showReleaseNotes
// opens its page either way.
void MainWindowController::showFullDiskAccess() {
    if (coordinator())
        openPage(fullDiskAccessURL);
}

void MainWindowController::submitReview() {
    if (coordinator())
        openPage(reviewURL);
}

void MainWindowController::supportButtonClicked() {
    if (coordinator())
        openPage(supportURL);
}

void MainWindowController::notifyPreferencesUpdate() {
    notificationCenter_.post(std::string(kLocalPreferencesChanged));
}

void MainWindowController::showReleaseNotes() {
    openPage(releaseNotesURL);
}

} // namespace orvanta::main_window
