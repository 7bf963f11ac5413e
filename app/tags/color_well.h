// A button that shows a colour and lets the user pick another one.
#pragma once

#include "index/support/color.h"

#include <QAbstractButton>

namespace orvanta::tags {

/// Shows its colour as a rounded swatch; a click opens the colour chooser.
class ColorWell : public QAbstractButton {
public:
    explicit ColorWell(QWidget* parent = nullptr);

    const Color& color() const { return color_; }
    void setColor(const Color& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseColor();

    Color color_;
};

/// The colour in Qt's terms, and back (the standard RGB space).
QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);

} // namespace orvanta::tags
