// Drawing of the push button: state-dependent colours, rounded bezel, title placement, image, focus ring.
#include "other-apps/push_button.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kithbay {

namespace {

// Disabled wins over highlighted for the fill and title colours.
QColor currentBackgroundColor(const PushButton& button) {
    // The disabled check comes first, so a disabled button that is held down still shows the
    // disabled colours.
    if (!button.isEnabled())
        return button.disabledBackgroundColor();
    return button.isHighlighted() ? button.highlightedBackgroundColor() : button.backgroundColor();
}

QColor currentTitleColor(const PushButton& button) {
    if (!button.isEnabled())
        return button.disabledTitleColor();
    return button.isHighlighted() ? button.highlightedTitleColor() : button.titleColor();
}

// The gradient follows the highlight alone, enabled or not.
QColor currentGradientStartColor(const PushButton& button) {
    // The gradient colours have no disabled variant.
    return button.isHighlighted() ? button.gradientStartColorHighlighted() : button.gradientStartColor();
}

QColor currentGradientEndColor(const PushButton& button) {
    return button.isHighlighted() ? button.gradientEndColorHighlighted() : button.gradientEndColor();
}

// The image to draw: the highlighted one while pressed, when there is one; none without an image.
QPixmap currentImage(const PushButton& button) {
    // Without a base image nothing is drawn, even when a highlighted image is set.
    if (button.image().isNull())
        return {};
    if (button.isHighlighted() && !button.highlightedImage().isNull())
        return button.highlightedImage();
    return button.image();
}

QSizeF sizeOf(const QPixmap& image) {
    // This is the logical size, which is the pixel size divided by the device pixel ratio. For
    // example, a 64×64 pixmap at ratio 2 measures 32×32.
    return image.deviceIndependentSize();
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

PushButton::PushButton(QWidget* parent) : PushButton(QString(), parent) {}

PushButton::PushButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent), cell_(std::make_unique<PushButtonCell>()) {}

PushButton::~PushButton() = default;

void PushButton::setImage(const QPixmap& value) {
    image_ = value;
    // The layout must be recomputed because sizeHint adds the image's width.
    updateGeometry();
    update();
}

void PushButton::setImagePosition(ImagePosition value) {
    // Only a redraw is needed, because sizeHint does not depend on the image position.
    imagePosition_ = value;
    update();
}

void PushButton::setCell(std::unique_ptr<PushButtonCell> cell) {
    cell_ = std::move(cell);
    update();
}

QSize PushButton::sizeHint() const {
    const QSize base = QPushButton::sizeHint();
    qreal width = 0;
    if (!image_.isNull()) {
        const qreal titleWidth = QFontMetricsF(font()).horizontalAdvance(text());
        // For example, insets of 10, a title 50 wide, an image 16 wide and a right inset of 6 give
        // 10+10+50+16+6 = 92. The result is rounded up so that a fractional width is never cut
        // short.
        width = 2 * horizontalContentInset_ + titleWidth + sizeOf(image_).width() + imageRightInset_;
    } else {
        width = base.width() + 2 * horizontalContentInset_;
    }
    return {static_cast<int>(std::ceil(width)), base.height()};
}

void PushButton::paintEvent(QPaintEvent* event) {
    // Without a cell, QPushButton draws the button itself and no focus ring is added.
    if (!cell_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    cell_->draw(frame, painter, *this);
    // The ring is drawn only while the window shows keyboard focus changes, so it does not appear
    // for focus gained by a click.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        drawFocusRing(painter, frame);
}

// The ring is the mask less the mask of the frame two points in: it follows whatever shape the
// cell gives its mask, and stays inside the button, which cannot draw beyond its bounds.
void PushButton::drawFocusRing(QPainter& painter, const QRectF& frame) const {
    const qreal scale = devicePixelRatioF();
    // The mask is built at device pixels so that its edges stay sharp. For example, a 100×30 frame
    // at ratio 2 gives a 200×60 image.
    QImage ring((frame.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    ring.setDevicePixelRatio(scale);
    ring.fill(Qt::transparent);
    QPainter ringPainter(&ring);
    ringPainter.setRenderHint(QPainter::Antialiasing);
    ringPainter.setPen(Qt::NoPen);
    ringPainter.setBrush(palette().color(QPalette::Highlight));
    cell_->drawFocusRingMask(frame, ringPainter, *this);
    // DestinationOut erases wherever the second mask paints, leaving a band 2 points wide along
    // the edge.
    ringPainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cell_->drawFocusRingMask(frame.adjusted(2, 2, -2, -2), ringPainter, *this);
    ringPainter.end();
    painter.drawImage(frame.topLeft(), ring);
}

PushButtonCell::~PushButtonCell() = default;

void PushButtonCell::draw(const QRectF& frame, QPainter& painter, const PushButton& controlView) const {
    // The order sets the stacking: the bezel lies under the title, and the image is painted last,
    // on top.
    drawBezel(frame, painter, controlView);
    drawTitle(controlView.text(), frame, painter, controlView);
    const QPixmap image = currentImage(controlView);
    if (!image.isNull())
        drawImage(image, frame, painter, controlView);
}

void PushButtonCell::drawBezel(const QRectF& frame, QPainter& painter, const PushButton& controlView) const {
    const qreal radius = controlView.cornerRadius();
    const QPainterPath bezel = roundedRect(frame, radius);
    const QColor start = currentGradientStartColor(controlView);
    const QColor end = currentGradientEndColor(controlView);
    // The gradient is used only when both colours are valid. If either is missing, the flat
    // background colour fills the bezel instead.
    if (start.isValid() && end.isValid()) {
        // Along the y axis, the start colour at the lower y.
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        painter.fillPath(bezel, gradient);
    } else {
        painter.fillPath(bezel, currentBackgroundColor(controlView));
    }
    const qreal width = controlView.strokeWidth();
    if (width > 0) {
        // A pen is centred on its path, so insetting by the full width keeps the stroke inside the
        // frame. For example, a width of 2 puts the path 2 points in, and the stroke covers points
        // 1 to 3.
        const QRectF inset = frame.adjusted(width, width, -width, -width);
        painter.strokePath(roundedRect(inset, radius), QPen(controlView.strokeColor(), width));
    }
}

QRectF PushButtonCell::drawTitle(const QString& title, const QRectF& frame, QPainter& painter,
                                 const PushButton& controlView) const {
    const qreal height = frame.height();
    const QPixmap image = currentImage(controlView);
    const QFontMetricsF metrics(controlView.font());
    const QSizeF size = metrics.size(Qt::TextSingleLine, title);
    QRectF rect;
    // The title is centred vertically, rounded, raised by 1 point, then moved by the baseline
    // offset. For example, a height of 32 and text 17 high give round(7.5) - 1 = 7.
    rect.setY(std::round((height - size.height()) / 2) - 1 + controlView.verticalBaselineOffset());
    rect.setHeight(height);
    if (!image.isNull()) {
        // With an image, the title starts after the inset, the image width and the gap. Its rect
        // is only as wide as the text, so horizontal centring has no effect.
        rect.setX(controlView.horizontalContentInset() + sizeOf(image).width() +
                  controlView.imageRightInset());
        rect.setWidth(size.width());
    } else {
        // Without an image, the title is centred across the whole frame.
        rect.setX(frame.x());
        rect.setWidth(frame.width());
    }
    // save and restore keep the pen and font from leaking into the image step or into subclass
    // overrides.
    painter.save();
    painter.setPen(currentTitleColor(controlView));
    painter.setFont(controlView.font());
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
    return rect;
}

void PushButtonCell::drawImage(const QPixmap& image, const QRectF& frame, QPainter& painter,
                               const PushButton& controlView) const {
    // Every image position other than imageLeft draws nothing.
    if (controlView.imagePosition() != PushButton::ImagePosition::imageLeft)
        return;
    const QSizeF size = sizeOf(image);
    // The image is centred vertically and then raised by imageBottomInset.
    const QRectF rect(controlView.horizontalContentInset(),
                      (frame.height() - size.height()) / 2 - controlView.imageBottomInset(), size.width(),
                      size.height());
    // The source rect covers the whole pixmap in pixels, while the target uses logical size, so a
    // high-density pixmap is drawn at its logical size.
    painter.drawPixmap(rect, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

void PushButtonCell::drawFocusRingMask(const QRectF& frame, QPainter& painter,
                                       const PushButton& controlView) const {
    // The painter's current brush is used, so the caller chooses the fill. drawFocusRing sets the
    // highlight colour, and for its inner pass its composition mode turns this fill into erasing.
    painter.fillPath(roundedRect(frame, controlView.cornerRadius()), painter.brush());
}

} // namespace kithbay
