// Rendering the menu's data as Qt actions, and the tray icon's life with it.
#include "menu-companion/tray/status_item.h"

#include "app/ui/images.h"
#include "app/ui/plain_text.h"

#include "platform/widgets/menu.h"
#include "platform/widgets/one_line.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

namespace orvanta::traybell {

namespace {

constexpr int kRowImageSide = 22;
constexpr int kDotSide = 10;
constexpr int kLongestTitleWidth = 480;
// Which kind of row an action is, kept as its data: the alternates are found again by it.
constexpr const char* kAlternateProperty = "traybellAlternate";

QKeySequence shortcut(const StatusMenuItem& item) {
    if (item.keyEquivalent.empty())
        return {};
    // The Command key of the item's description is the desktop's Control key.
    Qt::KeyboardModifiers modifiers;
    if (item.modifiers & commandModifier)
        modifiers |= Qt::ControlModifier;
    if (item.modifiers & optionModifier)
        modifiers |= Qt::AltModifier;
    const QString text = QString::fromStdString(item.keyEquivalent).toUpper();
    // One key: a longer text would be read as a key name or as a sequence of keys.
    if (text.size() != 1)
        return {};
    QKeySequence key(text);
    if (key.isEmpty())
        return {};
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

void addItems(QMenu& menu, const std::vector<StatusMenuItem>& items,
              const std::function<void(const StatusMenuItem&)>& choose) {
    for (const StatusMenuItem& item : items) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.hasSubmenu) {
            auto* submenu = new QMenu(widgets::menuTitle(item.title), &menu);
            addItems(*submenu, item.submenu, choose);
            action = menu.addMenu(submenu);
        } else if (!item.toolTip.empty()) {
            // A long sentence is cut at the menu's width, in the middle: the store's path is long,
            // and both the store it names and the reason at its end stay in sight. Its tool tip
            // holds it whole.
            const QString title = QFontMetrics(menu.font()).elidedText(widgets::oneLine(item.title),
                                                                       Qt::ElideMiddle, kLongestTitleWidth);
            action = menu.addAction(widgets::menuTitle(title.toStdString()));
            action->setToolTip(ui::plainToolTip(widgets::oneLine(item.toolTip)));
            menu.setToolTipsVisible(true);
        } else {
            action = menu.addAction(widgets::menuTitle(item.title));
        }
        action->setEnabled(item.enabled);
        if (item.tagColor)
            action->setIcon(QIcon(tagImage(item)));
        else if (item.image)
            action->setIcon(QIcon(ui::pixmap(*item.image, QSize(kRowImageSide, kRowImageSide))));
        const QKeySequence key = shortcut(item);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            // Shown in the menu, not taken from other windows.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        if (item.isAlternate) {
            action->setProperty(kAlternateProperty, true);
            action->setVisible(false);
        }
        if (item.action != MenuAction::none && !item.hasSubmenu)
            QObject::connect(action, &QAction::triggered, &menu, [item, choose] { choose(item); });
    }
}

} // namespace

void renderMenu(QMenu& menu, const std::vector<StatusMenuItem>& items,
                const std::function<void(const StatusMenuItem&)>& choose) {
    menu.clear();
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    addItems(menu, items, choose);
}

void showAlternates(QMenu& menu, bool optionHeld) {
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!actions[i]->property(kAlternateProperty).toBool())
            continue;
        actions[i]->setVisible(optionHeld);
        if (i > 0)
            actions[i - 1]->setVisible(!optionHeld);
    }
}

QPixmap tagImage(const StatusMenuItem& item) {
    QPixmap image(kRowImageSide, kRowImageSide);
    image.fill(Qt::transparent);
    if (!item.image || !item.tagColor)
        return image;
    const QPixmap dot = ui::pixmap(item.image->tinted(*item.tagColor), QSize(kDotSide, kDotSide));
    if (dot.isNull())
        return image;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(QPointF((kRowImageSide - kDotSide) * 0.5, (kRowImageSide - kDotSide) * 0.5), dot);
    return image;
}

StatusItem::StatusItem(ProjectsMenuContoller& controller, QObject* parent)
    : QObject(parent), controller_(controller), menu_(std::make_unique<QMenu>()) {
    menu_->installEventFilter(this);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
    connect(menu_.get(), &QMenu::aboutToHide, this, [this] { menuDidClose(); });
}

StatusItem::~StatusItem() = default;

void StatusItem::setupStatusItem() {
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setIcon(ui::icon(ImageReference::named("statusItemIcon")));
    renderMenu(*menu_, controller_.rebuildMenu(), [this](const StatusMenuItem& item) { choose(item); });
    statusItem_->setContextMenu(menu_.get());
    // A click opens the menu too, as the status item's button does.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    statusItem_->show();
}

void StatusItem::showMenu() {
    const QRect icon = statusItem_ ? statusItem_->geometry() : QRect();
    // The menu moves itself onto the screen when the icon sits at its bottom.
    menu_->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    menu_->activateWindow();
}

void StatusItem::menuNeedsUpdate() {
    renderMenu(*menu_, controller_.menuNeedsUpdate(), [this](const StatusMenuItem& item) { choose(item); });
}

void StatusItem::menuDidClose() {
    // After the chosen item's action, which the menu sends once it is closed.
    QTimer::singleShot(0, this, [this] { controller_.stopAccessing(); });
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_.get() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt)
            showAlternates(*menu_, event->type() == QEvent::KeyPress);
    }
    if (watched == menu_.get() && event->type() == QEvent::Show)
        showAlternates(*menu_, QApplication::queryKeyboardModifiers() & Qt::AltModifier);
    return QObject::eventFilter(watched, event);
}

void StatusItem::choose(const StatusMenuItem& item) {
    if (item.action == MenuAction::quit) {
        QCoreApplication::quit();
        return;
    }
    controller_.perform(item);
}

} // namespace orvanta::traybell
