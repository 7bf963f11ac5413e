/*
 * Shows a colour as a rounded swatch on a button, and a click replaces it through Qt's colour
 * dialog. toQColor and fromQColor translate between the app's Color and QColor for the painting
 * and for the dialog.
 */
#include "app/tags/color_well.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

namespace orvanta::tags {

QColor toQColor(const Color& color) {
    const Color c = color.inSRGB();
    // When the sRGB conversion gives no colour space, a plain white swatch is drawn instead.
    if (c.space == ColorSpace::none)
        return QColor(Qt::white);
    // Each channel is clamped into 0–1 before Qt sees it: a red of 1.2 becomes 1.0, and a negative
    // alpha becomes 0.
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

Color fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF(), ColorSpace::sRGB};
}

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Colour"));
    connect(this, &QAbstractButton::clicked, this, &ColorWell::chooseColor);
}

void ColorWell::setColor(const Color& color) {
    color_ = color;
    update();
}

QSize ColorWell::sizeHint() const {
    return {44, 24};
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so antialiasing does not
    // smear it over two pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawRoundedRect(frame, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(color_));
    painter.drawRoundedRect(frame.adjusted(4, 4, -4, -4), 3, 3);
}

void ColorWell::chooseColor() {
    const QColor chosen =
        QColorDialog::getColor(toQColor(color_), window(), QString(), QColorDialog::DontUseNativeDialog);
    // Cancelling the dialog returns an invalid colour, and the current colour then stays in place.
    if (chosen.isValid())
        setColor(fromQColor(chosen));
}

} // namespace orvanta::tags
