/*
 * Draws a horizontal bar of coloured segments and reports which segment the pointer is over. The
 * constructor works out each segment's fill and stroke colours once. `layoutSegments` then gives
 * each segment a frame, left to right from its ratio of the width, and an outline; `resizeEvent`
 * reruns it for every new size. `paintEvent` draws each segment's outline in that segment's frame,
 * with y flipped. The enter, move and leave handlers look up the segment under the pointer and
 * tell the delegate. `StatisticsDetailsViewController` builds its container on first show and puts
 * one bar with the four fixed segments in it.
 */
#include "app/statistics/color_segments_view.h"

#include "platform/widgets/widgets.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanta::statistics {

namespace {

// Linear mix per channel in floating point, keeping the alpha of `colour`. Level 0 returns
// `colour` and level 1 returns `towards`. Example: (200,100,0) mixed towards black at 0.2 gives
// (160,80,0); mixed towards white at 0.5, red is 200+55×0.5 = 227.5, which reads back as 228, and
// blue is 127.5, which reads back as 128.
QColor mixed(const QColor& colour, const QColor& towards, double level) {
    const QColor c = colour.toRgb();
    const QColor t = towards.toRgb();
    return QColor::fromRgbF(float(c.redF() + (t.redF() - c.redF()) * level),
                            float(c.greenF() + (t.greenF() - c.greenF()) * level),
                            float(c.blueF() + (t.blueF() - c.blueF()) * level), c.alphaF());
}

} // namespace

namespace systemColors {
// Fixed RGB values, not read from the running desktop.
QColor green() { return QColor(40, 205, 65); }
QColor red() { return QColor(255, 59, 48); }
QColor yellow() { return QColor(255, 204, 0); }
QColor blue() { return QColor(0, 122, 255); }
} // namespace systemColors

// A segment with an invalid colour leaves both optionals empty, so nothing is painted for it. It
// still takes its share of the width and can be found by `segmentAt`. `segments_` keeps the
// segments as given, and each layer holds its own copy of its segment.
ColorSegmentsView::ColorSegmentsView(std::vector<Segment> segments, const QRect& frame, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
    // Sets the size before `layoutSegments` runs at the end, since layout reads the view's current
    // width and height.
    setGeometry(frame);
    // Mouse moves are reported with no button held, which the move handler needs.
    setMouseTracking(true);
    // Pixels outside the segment outlines, such as the rounded corners, stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    for (const Segment& segment : segments_) {
        SegmentLayer layer;
        if (segment.color.isValid()) {
            layer.fillColor = mixed(segment.color, Qt::black, 0.2);
            layer.strokeColor = mixed(segment.color, Qt::white, 0.5);
        }
        layer.lineWidth = borderWidth_;
        segmentLayers_.emplace_back(segment, layer);
    }
    layoutSegments();
}

// r is a quarter of the height: h = 20 gives r = 5. The path starts at (w,0), runs up the right
// edge to (w,h), along y = h to (r,h), and curves to (0,h−r) with both control points on the
// corner (0,h). It then runs down to (0,r) and curves to (r,0). The edge from (r,0) back to (w,0)
// is never drawn.
QPainterPath ColorSegmentsView::segmentPath(double w, double h) {
    const double r = h * 0.25;
    QPainterPath path;
    path.moveTo(w, 0);
    // A line to the current point adds no element to the path, so the element count starts with
    // the move and then the line to (w,h).
    path.lineTo(w, 0);
    path.lineTo(w, h);
    path.lineTo(r, h);
    path.cubicTo(QPointF(0, h), QPointF(0, h), QPointF(0, h - r));
    path.lineTo(0, r);
    path.cubicTo(QPointF(0, 0), QPointF(0, 0), QPointF(r, 0));
    return path;
}

// Each frame starts at the previous frame's right edge, so there are no gaps. Example: width 710
// and ratio 888/1065 give 592, and the next segment starts at 592 with width 120/1065×710 = 80.
// Ratios summing to less than 1 leave the right end empty; more than 1 runs past the view.
void ColorSegmentsView::layoutSegments() {
    const double width = this->width();
    const double height = this->height();
    double x = 0;
    for (auto& [segment, layer] : segmentLayers_) {
        const double w = segment.ratio * width;
        layer.frame = QRectF(x, 0, w, height);
        layer.path = segmentPath(layer.frame.width(), layer.frame.height());
        // For a QRectF, right() is left + width exactly, so fractional widths carry over without
        // rounding.
        x = layer.frame.right();
    }
}

// QRectF::contains counts edge points as inside, so a point on the border of two frames goes to
// the left one, the first found. A point right of the last frame gives null.
const ColorSegmentsView::Segment* ColorSegmentsView::segmentAt(const QPointF& point) const {
    for (const auto& [segment, layer] : segmentLayers_)
        if (layer.frame.contains(point))
            return &segment;
    return nullptr;
}

void ColorSegmentsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Runs after the base handler so the frames use the new size.
    layoutSegments();
}

// Each segment is drawn in its own frame with y flipped, so the outline's (0,0) lands on the
// frame's bottom-left corner. save and restore keep one segment's transform from carrying into the
// next.
void ColorSegmentsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [segment, layer] : segmentLayers_) {
        painter.save();
        // The outline has y upwards; the widget's y grows downwards.
        painter.translate(layer.frame.left(), layer.frame.bottom());
        painter.scale(1, -1);
        painter.setPen(Qt::NoPen);
        // The fill closes the open outline on its own, while the stroke below follows only the
        // drawn edges, so the bottom stays unstroked.
        if (layer.fillColor)
            painter.fillPath(layer.path, *layer.fillColor);
        if (layer.strokeColor) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(*layer.strokeColor, layer.lineWidth));
            painter.drawPath(layer.path);
        }
        painter.restore();
    }
}

// The pointer position is stored even over no segment, because a leave event carries no position
// and `leaveEvent` reports the segment at the last stored one.
void ColorSegmentsView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointer_ = event->position();
    if (const Segment* found = segmentAt(pointer_); found && delegate)
        delegate->segmentEntered(*found);
}

void ColorSegmentsView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    pointer_ = event->position();
    // Moves over no segment report nothing, but still update `pointer_`.
    if (const Segment* found = segmentAt(pointer_); found && delegate)
        delegate->segmentMoved(*found);
}

// Always tells the delegate, passing the segment under the last stored position, or null when that
// point lay on no segment.
void ColorSegmentsView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (delegate)
        delegate->segmentExited(segmentAt(pointer_));
}

StatisticsDetailsViewController::StatisticsDetailsViewController(QWidget* parent) : QWidget(parent) {}

// The numerators add up to 1065 (888+120+25+32), so the ratios sum to 1 and the bar fills its
// width.
std::vector<ColorSegmentsView::Segment> StatisticsDetailsViewController::segments() {
    return {
        {"Projects", 888.0 / 1065.0, systemColors::green()},
        {"Workspaces", 120.0 / 1065.0, systemColors::red()},
        {"Swift Playgrounds", 25.0 / 1065.0, systemColors::yellow()},
        {"Swift Packages", 32.0 / 1065.0, systemColors::blue()},
    };
}

// The flag makes later shows do nothing. The container is sized to 420×24 before the layout runs,
// and `viewDidLoad` takes the bar's first frame from that size.
void StatisticsDetailsViewController::loadViewIfNeeded() {
    if (viewLoaded_)
        return;
    viewLoaded_ = true;
    setWindowTitle(QStringLiteral("Statistics"));
    segmentControlContainer_ = new QWidget(this);
    segmentControlContainer_->setFixedHeight(24);
    segmentControlContainer_->resize(420, 24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(segmentControlContainer_);
    // Must come after the container exists, because `viewDidLoad` reads its rect.
    viewDidLoad();
}

// Builds the view before the base handler, so the widget is complete when it is first shown.
void StatisticsDetailsViewController::showEvent(QShowEvent* event) {
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void StatisticsDetailsViewController::viewDidLoad() {
    // Built without a parent; `widgets::embed` places it in the container, where the tests find it
    // as a child.
    auto* bar = new ColorSegmentsView(segments(), segmentControlContainer_->rect());
    widgets::embed(segmentControlContainer_, bar);
}

} // namespace orvanta::statistics
