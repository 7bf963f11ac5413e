// Embedding views and styling windows with Qt.
#include "platform/widgets/widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace widgets {

namespace {

// Each window's state lives in dynamic properties under these names. An unset property reads as 0
// or false.
constexpr const char* kStyleMask = "widgets.styleMask";
constexpr const char* kTransparentTitlebar = "widgets.titlebarAppearsTransparent";
constexpr const char* kMovable = "widgets.movableByWindowBackground";
// The mover has no meta-object of its own, so it is found by name.
const QString kMoverName = QStringLiteral("widgets.backgroundMover");

// Presses that reach the window itself fell on no control: they start a move of the window.
class BackgroundMover final : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter sits on the window itself, so it sees only presses delivered to the window. It
    // returns true, and so swallows the press, only when the window system has begun a move; every
    // other event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        // The cast holds because the filter is installed only on the QWidget passed to
        // `setMovableByWindowBackground`.
        auto* window = static_cast<QWidget*>(watched);
        // The property is read at each press, so turning moving off takes effect without removing
        // the filter.
        if (!isMovableByWindowBackground(window) ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // There is no handle before the widget has a native window, and then the press is not
        // swallowed.
        QWindow* handle = window->windowHandle();
        return handle && handle->startSystemMove();
    }
};

} // namespace

void embed(QWidget* container, QWidget* child) {
    // Only a grid layout is reused. With none, a new one is made with zero margins and spacing, so
    // that children reach the container's edges.
    auto* layout = qobject_cast<QGridLayout*>(container->layout());
    if (!layout) {
        layout = new QGridLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Every embedded view takes the same cell: each is pinned to all four edges.
    layout->addWidget(child, 0, 0);
}

void setStyleMask(QWidget* window, unsigned mask) {
    window->setProperty(kStyleMask, mask);
    // The mask is stored first, so `styleMask` gives back exactly what was asked, including bits
    // with no flag counterpart.
    Qt::WindowFlags flags = window->windowFlags();
    // A plain child widget has type Qt::Widget, which is zero; it is made a top-level window so
    // that the frame hints apply.
    if ((flags & Qt::WindowType_Mask) == Qt::Widget)
        flags |= Qt::Window;
    // Every hint this function manages is cleared before the mask adds its own, so buttons from an
    // earlier mask do not linger.
    flags &= ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint);
    if (mask & titled) {
        // CustomizeWindowHint makes the hints the exact set of buttons. For example, mask 0x9
        // (titled and resizable) shows a maximize button but no close or minimize button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (mask & closable)
            flags |= Qt::WindowCloseButtonHint;
        if (mask & miniaturizable)
            flags |= Qt::WindowMinimizeButtonHint;
        if (mask & resizable)
            flags |= Qt::WindowMaximizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    // Setting window flags hides a visible widget, so flags are set only when they change, and a
    // shown window is shown again.
    if (flags != window->windowFlags()) {
        const bool shown = window->isVisible();
        window->setWindowFlags(flags);
        if (shown)
            window->show();
    }
    if (mask & resizable) {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // Without `resizable` the window is pinned to its current size.
        window->setFixedSize(window->size());
    }
}

unsigned styleMask(const QWidget* window) {
    return window->property(kStyleMask).toUInt();
}

void setTitlebarAppearsTransparent(QWidget* window, bool transparent) {
    window->setProperty(kTransparentTitlebar, transparent);
}

bool titlebarAppearsTransparent(const QWidget* window) {
    return window->property(kTransparentTitlebar).toBool();
}

void setMovableByWindowBackground(QWidget* window, bool movable) {
    // The mover is a child of the window and is deleted with it. Turning moving off leaves it in
    // place, because the property alone gates it.
    if (movable && !window->findChild<QObject*>(kMoverName, Qt::FindDirectChildrenOnly)) {
        auto* mover = new BackgroundMover(window);
        mover->setObjectName(kMoverName);
        window->installEventFilter(mover);
    }
    window->setProperty(kMovable, movable);
}

bool isMovableByWindowBackground(const QWidget* window) {
    return window->property(kMovable).toBool();
}

} // namespace widgets
