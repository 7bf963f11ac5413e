// Small views the windows of Orvanta and Peekwell share, each changing one behaviour of its Qt
// base: a window dragged by its background, a top-aligned clip view, mouse entry and exit reported
// to handlers, an I-beam view, a text field sized to its text, a label that wraps anywhere rather
// than widen its window, an image that drags its window, a scroll view that passes the wheel on,
// tables and a search field that turn a few keys into closures, a table that opens the clicked
// item, and rectangles with chosen rounded corners.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace orvanta {
class XcodeEntity;
}

namespace orvanta::ui {

/// A window that the user moves by dragging its background, always.
class MovableWindow : public QWidget {
    Q_OBJECT
public:
    explicit MovableWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    bool isMovableByWindowBackground() const { return true; }
    /// Has no effect: the window stays movable by its background.
    void setMovableByWindowBackground(bool) {}
};

/// The clip view of a scroll view that stacks its content from the top: a document shorter than
/// the view sits at the top, not at the bottom.
class StackClipView : public QWidget {
    Q_OBJECT
public:
    explicit StackClipView(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }
    /// Becomes `area`'s viewport, and the area keeps its document at the top-left.
    void attach(QScrollArea& area);
};

class MouseTrackingView;

/// One handler of a `MouseTrackingView`; compared by identity.
class MouseTrackingEventHandler {
public:
    enum class TrackingEventType : int { mouseEntered = 0, mouseExited = 1 };
    /// The case of a raw value; none for any value other than 0 and 1.
    static std::optional<TrackingEventType> trackingEventType(int rawValue);

    /// `event` is the one Qt delivered, or an empty event when the view synthesised the call.
    using Callback = std::function<void(MouseTrackingView& view, const QEvent& event)>;
    MouseTrackingEventHandler(TrackingEventType type, Callback callback)
        : type_(type), callback_(std::move(callback)) {}
    MouseTrackingEventHandler() = delete;
    virtual ~MouseTrackingEventHandler() = default;

    virtual TrackingEventType type() const { return type_; }
    virtual void setType(TrackingEventType type) { type_ = type; }
    virtual const Callback& callback() const { return callback_; }
    virtual void setCallback(Callback callback) { callback_ = std::move(callback); }

private:
    TrackingEventType type_;
    Callback callback_;
};

/// A view that reports the mouse entering and leaving it to its handlers, in the order they were
/// added. Its tracking switch is `isEnabled` by name (QWidget's own `isEnabled` means something
/// else): while off, no handler runs.
class MouseTrackingView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isTrackingEnabled WRITE setTrackingEnabled NOTIFY isEnabledChanged)
public:
    explicit MouseTrackingView(QWidget* parent = nullptr);

    virtual bool isTrackingEnabled() const { return trackingEnabled_; }
    virtual void setTrackingEnabled(bool enabled);
    virtual const std::vector<std::shared_ptr<MouseTrackingEventHandler>>& handlers() const {
        return handlers_;
    }
    virtual void setHandlers(std::vector<std::shared_ptr<MouseTrackingEventHandler>> handlers) {
        handlers_ = std::move(handlers);
    }
    /// Appends after the handlers already there.
    virtual void addHandlers(const std::vector<std::shared_ptr<MouseTrackingEventHandler>>& handlers);
    /// Removes the first registration of this very handler; nothing when it is not registered.
    virtual void removeHandler(const std::shared_ptr<MouseTrackingEventHandler>& handler);
    virtual void removeAllHandlers() { handlers_.clear(); }

    /// Re-reads where the mouse is: when the view is in a shown window, runs the entry handlers
    /// if the pointer is within the view, else the exit handlers. Runs on every show and resize.
    void updateTrackingAreas();
    /// Runs the handlers of the kind, unless tracking is off.
    virtual void mouseEntered(const QEvent& event);
    virtual void mouseExited(const QEvent& event);

signals:
    void isEnabledChanged(bool enabled);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void run(MouseTrackingEventHandler::TrackingEventType type, const QEvent& event);

    bool trackingEnabled_ = true;
    std::vector<std::shared_ptr<MouseTrackingEventHandler>> handlers_;
};

/// A view over which the pointer is the I-beam, and the arrow again once it leaves.
class CursorChangingView : public QWidget {
    Q_OBJECT
public:
    explicit CursorChangingView(QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

/// A text field as wide as its whole text on one line (the placeholder when it is empty); it
/// grows and shrinks with every edit.
class AutoExpandableTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit AutoExpandableTextField(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

/// A label for a text of the data or of the user (a name, a path, a search term) that never widens
/// its window: it asks for no width of its own and wraps its text, shown as plain text, to the width
/// it is given, between words and, inside a word longer than a line, anywhere. Its height follows
/// its width.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    /// The width of the text on one line, at most about sixty characters, and the height at that width.
    QSize sizeHint() const override;
    /// No width; one line high (nothing without text).
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// An image view that moves its window when dragged.
class WindowMovableImageView : public QWidget {
    Q_OBJECT
public:
    explicit WindowMovableImageView(QWidget* parent = nullptr);
    bool mouseDownCanMoveWindow() const { return true; }
    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return pixmap_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap pixmap_;
    // Where the press fell, in global coordinates, while a drag moves the window by hand (where
    // the window system offers no move of its own).
    std::optional<QPoint> dragOrigin_;
    QPoint windowOrigin_;
};

/// A scroll view that never scrolls by the wheel: it hands each wheel event to the view that
/// holds it, so an outer scroll view scrolls a stack of these.
class ScrollableProxyScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollableProxyScrollView(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void passOn(QWheelEvent* event, QWidget* from);
};

/// The key rule of the list tables: while the table has its window's focus, Return or keypad
/// Enter, the left arrow and the right arrow call the closures (and count as handled even when the
/// closure is not set); every other key goes to the table as usual.
class KeyHandlingTableView : public QTableView {
    Q_OBJECT
public:
    explicit KeyHandlingTableView(QWidget* parent = nullptr);

    std::function<void()> onReturnKeyDown;
    std::function<void()> onLeftKeyDown;
    std::function<void()> onRightKeyDown;

    /// The rule above for one event: true when the event was handled here; otherwise what the
    /// table itself answers. False, without asking the table, when the table is not focused.
    virtual bool performKeyEquivalent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// The table's own handling; true when it accepted the event.
    bool baseKeyPress(QKeyEvent* event);
};

/// The main window's search field: the down arrow, typed while the field is being edited, calls
/// `onDownKeyDown` (and counts as handled when it is not set); every other key edits as usual.
class KeyhandlingSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyhandlingSearchField(QWidget* parent = nullptr);

    std::function<void()> onDownKeyDown;

    virtual bool performKeyEquivalent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// What a clickable table opens: the entities in row order, and the opening of one of them.
class ClickableActionsDelegate {
public:
    virtual ~ClickableActionsDelegate() = default;
    virtual void open(XcodeEntity& entity) = 0;
    virtual std::vector<XcodeEntity*> fetchedEntities() const = 0;
};

/// A table with the key rule of `KeyHandlingTableView` that opens the clicked row's entity
/// through its delegate after its usual handling of the press.
class ClickableTableView : public KeyHandlingTableView {
    Q_OBJECT
public:
    explicit ClickableTableView(QWidget* parent = nullptr);

    /// Held weakly: a delegate that is a QObject is forgotten once destroyed; any other must
    /// outlive the table or be cleared first.
    void setClickableActionsDelegate(ClickableActionsDelegate* delegate);
    ClickableActionsDelegate* clickableActionsDelegate() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ClickableActionsDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
};

/// The corners of a rectangle, one bit each, with y growing upwards.
class Corners {
public:
    static constexpr int topLeft = 1, bottomLeft = 2, topRight = 4, bottomRight = 8;

    constexpr Corners() = default;
    constexpr explicit Corners(int rawValue) : rawValue_(rawValue) {}
    /// The union of the listed corners: Corners{Corners::topLeft, Corners::topRight}.
    constexpr Corners(std::initializer_list<int> members) {
        for (int m : members)
            rawValue_ |= m;
    }
    constexpr int rawValue() const { return rawValue_; }
    constexpr bool contains(int member) const { return (rawValue_ & member) == member; }
    constexpr Corners operator|(Corners other) const { return Corners(rawValue_ | other.rawValue_); }
    constexpr Corners operator&(Corners other) const { return Corners(rawValue_ & other.rawValue_); }
    constexpr Corners subtracting(Corners other) const { return Corners(rawValue_ & ~other.rawValue_); }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    /// Top and bottom exchanged.
    constexpr Corners mirroredVertically() const {
        return Corners((rawValue_ & topLeft ? bottomLeft : 0) | (rawValue_ & bottomLeft ? topLeft : 0) |
                       (rawValue_ & topRight ? bottomRight : 0) | (rawValue_ & bottomRight ? topRight : 0) |
                       (rawValue_ & ~15));
    }
    friend constexpr bool operator==(Corners, Corners) = default;

private:
    int rawValue_ = 0;
};

/// The outline of a rectangle of `rect`'s size between (0, 0) and (w, h), in coordinates where y
/// grows upwards, with the chosen corners rounded by `radius` (both control points of each curve
/// on the corner itself). It starts at (w, 0) and is not closed; filling closes it. To draw it in
/// a widget, flip it: QTransform(1, 0, 0, -1, 0, h).
QPainterPath roundedRectPath(const QRectF& rect, Corners corners, qreal radius);

} // namespace orvanta::ui
