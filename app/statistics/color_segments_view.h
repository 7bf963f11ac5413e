// A horizontal bar of coloured segments, each as wide as its share, with the left corners rounded.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::statistics {

class ColorSegmentsViewDelegate;

class ColorSegmentsView : public QWidget {
public:
    struct Segment {
        std::string title;
        double ratio = 0; ///< the share of the bar's width, 0 to 1
        QColor color;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    /// One drawn segment: its frame in the view, its outline in the segment's own coordinates
    /// (y grows upwards, as the outline is described), and its colours.
    struct SegmentLayer {
        QRectF frame;
        QPainterPath path;
        std::optional<QColor> fillColor;
        std::optional<QColor> strokeColor;
        double lineWidth = 1.0;
    };

    ColorSegmentsView(std::vector<Segment> segments, const QRect& frame, QWidget* parent = nullptr);

    const std::vector<Segment>& segments() const { return segments_; }
    const std::vector<std::pair<Segment, SegmentLayer>>& segmentLayers() const { return segmentLayers_; }
    double borderWidth() const { return borderWidth_; }

    /// Told about the pointer over segments; not owned.
    ColorSegmentsViewDelegate* delegate = nullptr;

    /// Lays the segments out over the view's current size.
    void layoutSegments();
    /// The first segment whose frame holds the point (in the view's coordinates).
    const Segment* segmentAt(const QPointF& point) const;

    /// The outline of a segment of that size: both left corners rounded with a quarter of the
    /// height, square right corners, the bottom edge left open (in coordinates with y upwards).
    static QPainterPath segmentPath(double width, double height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<Segment> segments_;
    double borderWidth_ = 1.0;
    std::vector<std::pair<Segment, SegmentLayer>> segmentLayers_;
    QPointF pointer_;
};

class ColorSegmentsViewDelegate {
public:
    virtual ~ColorSegmentsViewDelegate() = default;
    virtual void segmentEntered(const ColorSegmentsView::Segment& segment) = 0;
    virtual void segmentMoved(const ColorSegmentsView::Segment& segment) = 0;
    virtual void segmentExited(const ColorSegmentsView::Segment* segment) = 0;
};

/// The colours the bar uses, as the desktop's light appearance shows them.
namespace systemColors {
QColor green();
QColor red();
QColor yellow();
QColor blue();
} // namespace systemColors

/// The content of the details window: the bar over the whole of `segmentControlContainer`.
class StatisticsDetailsViewController : public QWidget {
public:
    explicit StatisticsDetailsViewController(QWidget* parent = nullptr);
    QWidget* segmentControlContainer() const { return segmentControlContainer_; }
    /// The four fixed segments of the bar.
    static std::vector<ColorSegmentsView::Segment> segments();
    void loadViewIfNeeded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();

    QWidget* segmentControlContainer_ = nullptr;
    bool viewLoaded_ = false;
};

} // namespace orvanta::statistics
