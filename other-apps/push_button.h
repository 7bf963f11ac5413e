// Kithbay's custom-drawn push button and the cell that draws it from the button's style values.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QRectF>

#include <memory>

class QPainter;

namespace kithbay {

class PushButtonCell;

/// A push button whose whole look comes from its style properties, drawn by its `PushButtonCell`.
/// Every property is reachable by name through Qt's property system. An invalid QColor stands for
/// "no colour" in the optional ones (the gradient colours); a null pixmap for "no image".
class PushButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(qreal verticalBaselineOffset READ verticalBaselineOffset WRITE setVerticalBaselineOffset)
    Q_PROPERTY(qreal horizontalContentInset READ horizontalContentInset WRITE setHorizontalContentInset)
    Q_PROPERTY(qreal imageBottomInset READ imageBottomInset WRITE setImageBottomInset)
    Q_PROPERTY(qreal imageRightInset READ imageRightInset WRITE setImageRightInset)
    Q_PROPERTY(QColor gradientStartColor READ gradientStartColor WRITE setGradientStartColor)
    Q_PROPERTY(QColor gradientEndColor READ gradientEndColor WRITE setGradientEndColor)
    Q_PROPERTY(QColor gradientStartColorHighlighted READ gradientStartColorHighlighted WRITE
                   setGradientStartColorHighlighted)
    Q_PROPERTY(QColor gradientEndColorHighlighted READ gradientEndColorHighlighted WRITE
                   setGradientEndColorHighlighted)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(
        QColor highlightedBackgroundColor READ highlightedBackgroundColor WRITE setHighlightedBackgroundColor)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(QColor highlightedTitleColor READ highlightedTitleColor WRITE setHighlightedTitleColor)
    Q_PROPERTY(QColor disabledBackgroundColor READ disabledBackgroundColor WRITE setDisabledBackgroundColor)
    Q_PROPERTY(QColor disabledTitleColor READ disabledTitleColor WRITE setDisabledTitleColor)
    Q_PROPERTY(QPixmap highlightedImage READ highlightedImage WRITE setHighlightedImage)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor)
    Q_PROPERTY(QPixmap image READ image WRITE setImage)
    Q_PROPERTY(ImagePosition imagePosition READ imagePosition WRITE setImagePosition)

public:
    /// Where the image stands relative to the title; only `imageLeft` draws it.
    enum class ImagePosition {
        noImage = 0,
        imageOnly = 1,
        imageLeft = 2,
        imageRight = 3,
        imageBelow = 4,
        imageAbove = 5,
        imageOverlaps = 6,
        imageLeading = 7,
        imageTrailing = 8
    };
    Q_ENUM(ImagePosition)

    explicit PushButton(QWidget* parent = nullptr);
    explicit PushButton(const QString& title, QWidget* parent = nullptr);
    ~PushButton() override;

    // Geometry: stored only; whoever changes them asks for a redraw or a new layout.
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal value) { cornerRadius_ = value; }
    qreal verticalBaselineOffset() const { return verticalBaselineOffset_; }
    void setVerticalBaselineOffset(qreal value) { verticalBaselineOffset_ = value; }
    qreal horizontalContentInset() const { return horizontalContentInset_; }
    void setHorizontalContentInset(qreal value) { horizontalContentInset_ = value; }
    qreal imageBottomInset() const { return imageBottomInset_; }
    void setImageBottomInset(qreal value) { imageBottomInset_ = value; }
    qreal imageRightInset() const { return imageRightInset_; }
    void setImageRightInset(qreal value) { imageRightInset_ = value; }

    // Look: each setter redraws the button.
    QColor gradientStartColor() const { return gradientStartColor_; }
    void setGradientStartColor(const QColor& value) { redisplay(gradientStartColor_, value); }
    QColor gradientEndColor() const { return gradientEndColor_; }
    void setGradientEndColor(const QColor& value) { redisplay(gradientEndColor_, value); }
    QColor gradientStartColorHighlighted() const { return gradientStartColorHighlighted_; }
    void setGradientStartColorHighlighted(const QColor& value) {
        redisplay(gradientStartColorHighlighted_, value);
    }
    QColor gradientEndColorHighlighted() const { return gradientEndColorHighlighted_; }
    void setGradientEndColorHighlighted(const QColor& value) {
        redisplay(gradientEndColorHighlighted_, value);
    }
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& value) { redisplay(backgroundColor_, value); }
    QColor highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(const QColor& value) { redisplay(highlightedBackgroundColor_, value); }
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor& value) { redisplay(titleColor_, value); }
    QColor highlightedTitleColor() const { return highlightedTitleColor_; }
    void setHighlightedTitleColor(const QColor& value) { redisplay(highlightedTitleColor_, value); }
    QColor disabledBackgroundColor() const { return disabledBackgroundColor_; }
    void setDisabledBackgroundColor(const QColor& value) { redisplay(disabledBackgroundColor_, value); }
    QColor disabledTitleColor() const { return disabledTitleColor_; }
    void setDisabledTitleColor(const QColor& value) { redisplay(disabledTitleColor_, value); }
    QPixmap highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const QPixmap& value) { redisplay(highlightedImage_, value); }
    qreal strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(qreal value) { redisplay(strokeWidth_, value); }
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& value) { redisplay(strokeColor_, value); }

    /// The button's own image, drawn at its own size left of the title.
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& value);
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition value);

    /// The cell that draws the button; without one it draws as a plain push button.
    PushButtonCell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<PushButtonCell> cell);
    PushButtonCell* pushButtonCell() const { return cell_.get(); }

    /// The cell's highlight: the button is held down.
    bool isHighlighted() const { return isDown(); }

    /// The intrinsic size: the plain button's height; its width plus both content insets, or, with
    /// an image, the insets, the title's width, the image's width and the inset right of it.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename T> void redisplay(T& field, const T& value) {
        field = value;
        update();
    }
    void drawFocusRing(QPainter& painter, const QRectF& frame) const;

    qreal cornerRadius_ = 8.0;
    qreal verticalBaselineOffset_ = 0;
    qreal horizontalContentInset_ = 0;
    qreal imageBottomInset_ = 0;
    qreal imageRightInset_ = 0;
    QColor gradientStartColor_;
    QColor gradientEndColor_;
    QColor gradientStartColorHighlighted_;
    QColor gradientEndColorHighlighted_;
    QColor backgroundColor_ = Qt::white;
    QColor highlightedBackgroundColor_ = QColor::fromRgbF(0.5, 0.5, 0.5);
    QColor titleColor_ = Qt::black;
    QColor highlightedTitleColor_ = Qt::black;
    QColor disabledBackgroundColor_ = Qt::black;
    QColor disabledTitleColor_ = Qt::white;
    QPixmap highlightedImage_;
    qreal strokeWidth_ = 0;
    QColor strokeColor_ = Qt::transparent;
    QPixmap image_;
    ImagePosition imagePosition_ = ImagePosition::imageLeft;
    std::unique_ptr<PushButtonCell> cell_;
};

/// Draws a `PushButton` from its style values: the bezel, the title, then the image. It keeps no
/// state; every value comes from the button it draws (`controlView`), so that each pass draws the
/// button's current look. Subclasses may override any step.
class PushButtonCell {
public:
    virtual ~PushButtonCell();

    /// The whole cell: bezel, title, and the image when the button has one.
    virtual void draw(const QRectF& frame, QPainter& painter, const PushButton& controlView) const;
    /// The rounded fill (gradient or plain colour) and the stroke.
    virtual void drawBezel(const QRectF& frame, QPainter& painter, const PushButton& controlView) const;
    /// Draws the title in the button's title colour and font, and returns where it drew it.
    virtual QRectF drawTitle(const QString& title, const QRectF& frame, QPainter& painter,
                             const PushButton& controlView) const;
    /// Draws the image at its own size at the left, when the image position is `imageLeft`.
    virtual void drawImage(const QPixmap& image, const QRectF& frame, QPainter& painter,
                           const PushButton& controlView) const;
    /// Fills the shape of the keyboard focus ring with the painter's brush.
    virtual void drawFocusRingMask(const QRectF& frame, QPainter& painter,
                                   const PushButton& controlView) const;
};

} // namespace kithbay
