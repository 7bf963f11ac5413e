// The shared small views: each changes one behaviour of its Qt base.
#include "app/ui/views.h"

#include "platform/widgets/widgets.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orvanta::ui {

// The Qt::Window flag is always added, so the widget is a top-level window even when `flags` omits
// it or a parent is given.
MovableWindow::MovableWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window) {
    // Background dragging is switched on once here and never off: the class's own setter does
    // nothing.
    widgets::setMovableByWindowBackground(this, true);
}

StackClipView::StackClipView(QWidget* parent) : QWidget(parent) {}

void StackClipView::attach(QScrollArea& area) {
    // The scroll area takes this widget as its viewport and reparents it, so the area's own
    // viewport is replaced.
    area.setViewport(this);
    area.setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::optional<MouseTrackingEventHandler::TrackingEventType>
MouseTrackingEventHandler::trackingEventType(int rawValue) {
    // Only the two raw values of the enum map to a case; for example, 2 or -1 gives no value.
    switch (rawValue) {
    case 0:
        return TrackingEventType::mouseEntered;
    case 1:
        return TrackingEventType::mouseExited;
    default:
        return std::nullopt;
    }
}

MouseTrackingView::MouseTrackingView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void MouseTrackingView::setTrackingEnabled(bool enabled) {
    // Setting the same value again returns here, so `isEnabledChanged` is emitted only on a real
    // change.
    if (trackingEnabled_ == enabled)
        return;
    trackingEnabled_ = enabled;
    emit isEnabledChanged(enabled);
}

void MouseTrackingView::addHandlers(const std::vector<std::shared_ptr<MouseTrackingEventHandler>>& handlers) {
    // Duplicates are kept: a handler added twice runs twice per event, and one `removeHandler`
    // call takes away only its first entry.
    handlers_.insert(handlers_.end(), handlers.begin(), handlers.end());
}

void MouseTrackingView::removeHandler(const std::shared_ptr<MouseTrackingEventHandler>& handler) {
    const auto found = std::find(handlers_.begin(), handlers_.end(), handler);
    if (found != handlers_.end())
        handlers_.erase(found);
}

void MouseTrackingView::updateTrackingAreas() {
    // With the window hidden nothing runs, so no handler fires for a view that cannot be under the
    // pointer.
    if (!window()->isVisible())
        return;
    // Handlers get an event of type None here, which is how a callback can tell this re-check from
    // a real enter or leave.
    const QEvent synthesised(QEvent::None);
    // The global cursor position is mapped into this view's coordinates; for a 100x40 view, a
    // pointer at local (120, 10) lies outside, so the exit handlers run.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered(synthesised);
    else
        mouseExited(synthesised);
}

void MouseTrackingView::mouseEntered(const QEvent& event) {
    run(MouseTrackingEventHandler::TrackingEventType::mouseEntered, event);
}

void MouseTrackingView::mouseExited(const QEvent& event) {
    run(MouseTrackingEventHandler::TrackingEventType::mouseExited, event);
}

void MouseTrackingView::run(MouseTrackingEventHandler::TrackingEventType type, const QEvent& event) {
    if (!isTrackingEnabled())
        return;
    // Picked out first: a callback that changes the handlers does not change this round.
    std::vector<std::shared_ptr<MouseTrackingEventHandler>> picked;
    // The copy holds shared pointers, so a handler removed by an earlier callback in this round is
    // still alive and still called.
    for (const auto& handler : handlers_)
        if (handler->type() == type)
            picked.push_back(handler);
    for (const auto& handler : picked)
        if (handler->callback())
            handler->callback()(*this, event);
}

void MouseTrackingView::enterEvent(QEnterEvent* event) {
    // The event Qt delivered is passed through to the handlers as it is.
    mouseEntered(*event);
}

void MouseTrackingView::leaveEvent(QEvent* event) {
    mouseExited(*event);
}

void MouseTrackingView::showEvent(QShowEvent* event) {
    // The base handling runs first; the position check then follows each show, so handlers learn
    // where the pointer is without waiting for a real enter or leave.
    QWidget::showEvent(event);
    updateTrackingAreas();
}

void MouseTrackingView::resizeEvent(QResizeEvent* event) {
    // A resize can move the view's edges past a pointer that stays still, so the position is
    // checked again here as well.
    QWidget::resizeEvent(event);
    updateTrackingAreas();
}

CursorChangingView::CursorChangingView(QWidget* parent) : QWidget(parent) {}

void CursorChangingView::enterEvent(QEnterEvent*) {
    // The cursor is set on this widget only, so it shows while the pointer is over the view.
    setCursor(Qt::IBeamCursor);
}

void CursorChangingView::leaveEvent(QEvent*) {
    setCursor(Qt::ArrowCursor);
}

AutoExpandableTextField::AutoExpandableTextField(QWidget* parent) : QLineEdit(parent) {
    // Each edit marks the geometry dirty so the layout asks `sizeHint` again and the field grows
    // or shrinks with its text.
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
}

QSize AutoExpandableTextField::sizeHint() const {
    // Polishing first makes sure the style and font are final before the text is measured.
    ensurePolished();
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const QMargins margins = textMargins();
    // The line edit keeps 2 pixels on each side of its text and one for the cursor.
    const int textWidth = fontMetrics().horizontalAdvance(shown) + margins.left() + margins.right() + 5;
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The style adds its frame and padding around the text box; for a text 40 pixels wide with no
    // margins, a box 45 pixels wide is passed in.
    const QSize fitted = style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                   QSize(textWidth, fontMetrics().height()), this);
    // Once the field has been resized explicitly its current height is kept; otherwise the line
    // edit's usual height is used, so only the width follows the text.
    return {fitted.width(), height() > 0 && testAttribute(Qt::WA_Resized) ? height()
                                                                          : QLineEdit::sizeHint().height()};
}

namespace {

// About how many characters a wrapping label asks for on a line.
constexpr int kWrappingLabelLineCharacters = 60;

// The text of `label` laid out in lines of `width` (the whole text on one line when none),
// broken between words and, inside a word longer than a line, anywhere. Returns the lines' height.
qreal layOutLines(const QLabel& label, QTextLayout& layout, std::optional<qreal> width) {
    QString text = label.text();
    // The layout breaks lines at QChar::LineSeparator, so each newline of the label becomes a
    // forced break within one paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(label.font());
    // Only the horizontal part of the label's alignment applies to the lines; vertical placement
    // is done when painting.
    QTextOption option(label.alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (width)
            line.setLineWidth(std::max<qreal>(*width, 1));
        // Lines are stacked from y = 0, each placed at the summed height of those above it.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// The room a label keeps around its text: its frame's and its contents' margins, and its margin.
QMargins textMargins(const QLabel& label) {
    const QRect contents = label.contentsRect();
    const int m = label.margin();
    // QRect::right() and bottom() are inclusive, hence the -1: for a width of 100 and contents
    // ending at x = 97, the right margin is 100 - 97 - 1 = 2, plus the label's margin.
    return QMargins(contents.left() + m, contents.top() + m, label.width() - contents.right() - 1 + m,
                    label.height() - contents.bottom() - 1 + m);
}

} // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : WrappingLabel(QString(), parent) {}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

int WrappingLabel::heightForWidth(int width) const {
    // An empty label takes no height at all, margins included.
    if (text().isEmpty())
        return 0;
    const QMargins margins = textMargins(*this);
    QTextLayout layout;
    const qreal height = layOutLines(*this, layout, width - margins.left() - margins.right());
    // The height is rounded up so the last line is not cut off; two lines of 15.4 give 30.8, so 31
    // plus the top and bottom margins.
    return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
    ensurePolished();
    if (text().isEmpty())
        return {0, 0};
    const QMargins margins = textMargins(*this);
    QTextLayout layout;
    // Without a width only explicit newlines break, so the bounding width is that of the longest
    // such line.
    layOutLines(*this, layout, std::nullopt);
    const qreal natural = layout.boundingRect().width();
    const qreal longest = fontMetrics().averageCharWidth() * kWrappingLabelLineCharacters;
    // The width is capped at sixty average characters; with an average character width of 7 the
    // text asks for at most 420 pixels plus margins.
    const int width = static_cast<int>(std::ceil(std::min(natural, longest))) + margins.left() + margins.right();
    // The height comes from `heightForWidth` at the same width, so the two hints agree.
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
    ensurePolished();
    if (text().isEmpty())
        return {0, 0};
    const QMargins margins = textMargins(*this);
    // The minimum width is only the margins, so a layout may squeeze the label as narrow as it
    // needs; the height is one line.
    return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame is drawn before the empty-text check, so an empty label still shows its frame.
    drawFrame(&painter);
    if (text().isEmpty())
        return;
    const QRect area = rect().marginsRemoved(textMargins(*this));
    QTextLayout layout;
    const qreal height = layOutLines(*this, layout, area.width());
    qreal top = area.top();
    // bottom() is inclusive, hence the +1: in an area from y = 0 with height 50 and text 30 high,
    // bottom alignment starts the text at 20 and centring at 10.
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - height;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - height) / 2;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, foregroundRole()));
    // Clipping keeps text that is taller than the area from painting over the frame.
    painter.setClipRect(area);
    layout.draw(&painter, QPointF(area.left(), top));
}

WindowMovableImageView::WindowMovableImageView(QWidget* parent) : QWidget(parent) {}

void WindowMovableImageView::setPixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    // The size hint depends on the pixmap, so the layout is told to ask again and the view is
    // repainted.
    updateGeometry();
    update();
}

QSize WindowMovableImageView::sizeHint() const {
    // The device-independent size divides out the pixel ratio, so a high-density image asks for
    // its logical size; with no image the view asks for 16x16.
    return pixmap_.isNull() ? QSize(16, 16) : pixmap_.deviceIndependentSize().toSize();
}

void WindowMovableImageView::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image keeps its aspect ratio and is centred; a 100x50 image in an 80x80 view is drawn at
    // 80x40 from (0, 20).
    const QSize fitted = pixmap_.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                       pixmap_);
}

void WindowMovableImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Only the left button drags; other buttons get the usual handling.
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow* handle = window()->windowHandle();
    // When the window system takes over the move, no drag state is kept and the move events below
    // go to the base.
    if (handle && handle->startSystemMove())
        return;
    dragOrigin_ = event->globalPosition().toPoint();
    windowOrigin_ = window()->pos();
}

void WindowMovableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOrigin_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The window follows the pointer's global offset: a press at (500, 300) with the window at
    // (100, 100), then a move to (520, 310), puts the window at (120, 110).
    window()->move(windowOrigin_ + (event->globalPosition().toPoint() - *dragOrigin_));
}

void WindowMovableImageView::mouseReleaseEvent(QMouseEvent* event) {
    // Any button's release ends a manual drag.
    dragOrigin_.reset();
    QWidget::mouseReleaseEvent(event);
}

ScrollableProxyScrollView::ScrollableProxyScrollView(QWidget* parent) : QScrollArea(parent) {
    // The scroll bars take the wheel themselves; they pass it on as well.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void ScrollableProxyScrollView::wheelEvent(QWheelEvent* event) {
    // The area's own wheel handling is never called, so this view does not scroll by the wheel.
    passOn(event, this);
}

bool ScrollableProxyScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        passOn(static_cast<QWheelEvent*>(event), this);
        // Returning true keeps the scroll bar from scrolling by the wheel itself.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ScrollableProxyScrollView::passOn(QWheelEvent* event, QWidget* from) {
    // The original event is accepted so it is not also handled further along by Qt's own
    // propagation.
    event->accept();
    // Qt does not carry a sent wheel event up the parents by itself: each is asked in turn until
    // one takes it, stopping at the window.
    for (QWidget* next = from->parentWidget(); next != nullptr; next = next->parentWidget()) {
        // A copy is made for each receiver because the local position must be in that widget's own
        // coordinates.
        QWheelEvent copy(next->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source());
        // The copy starts as accepted; a widget that does not use the wheel ignores it, and that
        // is how the loop knows to try the next parent.
        copy.setAccepted(true);
        QCoreApplication::sendEvent(next, &copy);
        if (copy.isAccepted() || next->isWindow())
            return;
    }
}

namespace {

// Whether the widget is its window's focus (its first responder).
bool isFocusOfWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    // focusWidget is the window's last child given focus.
    return window != nullptr && window->focusWidget() == widget;
}

} // namespace

KeyHandlingTableView::KeyHandlingTableView(QWidget* parent) : QTableView(parent) {}

bool KeyHandlingTableView::baseKeyPress(QKeyEvent* event) {
    // The event is accepted before the table sees it, because the table ignores keys it does not
    // use; the accepted state afterwards is the answer.
    event->accept();
    QTableView::keyPressEvent(event);
    return event->isAccepted();
}

bool KeyHandlingTableView::performKeyEquivalent(QKeyEvent* event) {
    if (!isFocusOfWindow(this))
        return false;
    if (event->type() != QEvent::KeyPress)
        return baseKeyPress(event);
    // The key alone decides; modifiers play no part.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onReturnKeyDown)
            onReturnKeyDown();
        // The key counts as handled even with no closure set, so the table does not also move the
        // selection.
        return true;
    case Qt::Key_Left:
        if (onLeftKeyDown)
            onLeftKeyDown();
        return true;
    case Qt::Key_Right:
        if (onRightKeyDown)
            onRightKeyDown();
        return true;
    default:
        return baseKeyPress(event);
    }
}

void KeyHandlingTableView::keyPressEvent(QKeyEvent* event) {
    if (!isFocusOfWindow(this)) {
        // Ignoring the event lets Qt pass it on to the parent.
        event->ignore();
        return;
    }
    event->setAccepted(performKeyEquivalent(event));
}

KeyhandlingSearchField::KeyhandlingSearchField(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
}

bool KeyhandlingSearchField::performKeyEquivalent(QKeyEvent* event) {
    // Unlike the table, only the down arrow is tested for focus; every other event reaches the
    // line edit whether focused or not.
    if (isFocusOfWindow(this) && event->type() == QEvent::KeyPress && event->key() == Qt::Key_Down) {
        if (onDownKeyDown)
            onDownKeyDown();
        return true;
    }
    event->accept();
    QLineEdit::keyPressEvent(event);
    return event->isAccepted();
}

void KeyhandlingSearchField::keyPressEvent(QKeyEvent* event) {
    event->setAccepted(performKeyEquivalent(event));
}

ClickableTableView::ClickableTableView(QWidget* parent) : KeyHandlingTableView(parent) {}

void ClickableTableView::setClickableActionsDelegate(ClickableActionsDelegate* delegate) {
    delegate_ = delegate;
    // The cast succeeds only for a delegate that is also a QObject, and the QPointer then becomes
    // null when that object is destroyed.
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    // The flag tells a plain delegate (no QObject to watch) from one whose QObject has since been
    // destroyed; setting null leaves both empty.
    delegateIsObject_ = delegateObject_ != nullptr;
}

ClickableActionsDelegate* ClickableTableView::clickableActionsDelegate() const {
    // A QObject delegate that is gone gives null rather than a dangling pointer; a plain delegate
    // is returned as stored.
    if (delegateIsObject_ && delegateObject_.isNull())
        return nullptr;
    return delegate_;
}

void ClickableTableView::mousePressEvent(QMouseEvent* event) {
    // The row is found before the table's own handling, which may change what lies under the click.
    const int row = rowAt(event->position().toPoint().y());
    KeyHandlingTableView::mousePressEvent(event);
    ClickableActionsDelegate* delegate = clickableActionsDelegate();
    // rowAt gives -1 for a click below the last row, and nothing is opened then.
    if (row == -1 || delegate == nullptr)
        return;
    const std::vector<XcodeEntity*> entities = delegate->fetchedEntities();
    // The entities are fetched after the table's handling, and a row past their count opens
    // nothing: with 3 entities, row 5 is ignored.
    if (static_cast<std::size_t>(row) >= entities.size())
        return;
    delegate->open(*entities[static_cast<std::size_t>(row)]);
}

QPainterPath roundedRectPath(const QRectF& rect, Corners corners, qreal radius) {
    // Only the rectangle's size is used; its position plays no part, so the path always starts
    // from the origin.
    const qreal w = rect.width(), h = rect.height(), r = radius;
    QPainterPath path;
    path.moveTo(w, 0);
    if (corners.contains(Corners::bottomRight)) {
        // With w = 20 and radius 4, this runs to (16, 0) and the curve below ends at (20, 4).
        path.lineTo(w - r, 0);
        path.cubicTo(w, 0, w, 0, w, r);
    } else {
        path.lineTo(w, 0);
    }
    if (corners.contains(Corners::topRight)) {
        path.lineTo(w, h - r);
        // Each curve has both control points on the corner it rounds, here (w, h).
        path.cubicTo(w, h, w, h, w - r, h);
    } else {
        path.lineTo(w, h);
    }
    if (corners.contains(Corners::topLeft)) {
        path.lineTo(r, h);
        path.cubicTo(0, h, 0, h, 0, h - r);
    } else {
        path.lineTo(0, h);
    }
    if (corners.contains(Corners::bottomLeft)) {
        path.lineTo(0, r);
        path.cubicTo(0, 0, 0, 0, r, 0);
    } else {
        path.lineTo(0, 0);
    }
    // The path ends at (r, 0) or at (0, 0) without closing back to the start.
    return path;
}

} // namespace orvanta::ui
