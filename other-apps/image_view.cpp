// Drawing and background loading of the image view.
#include "other-apps/image_view.h"

#include "other-apps/services.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kithbay {

ImageView::ImageView(ContentsReader& reader, QWidget* parent) : QWidget(parent), reader_(&reader) {}

void ImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void ImageView::setImage(std::string_view urlString) {
    // When secureURL gives no address, the method returns at once and the current image stays.
    const std::optional<QUrl> url = secureURL(urlString);
    if (!url)
        return;
    // The QPointer lets the delayed callback find out whether the view was destroyed while the
    // read was running.
    QPointer<ImageView> view(this);
    reader_->read(*url, [view](std::optional<QByteArray> contents) {
        // A failed read keeps the current image. Bytes that do not decode give a null QImage,
        // which clears the view.
        if (!contents)
            return;
        // Decoded here, off the main thread, so that a large screenshot never stalls the window.
        QImage image = QImage::fromData(*contents);
        // The widget is touched only on the main thread. The view is checked there because it can
        // be deleted between the read and this call.
        onMainThread([view, image = std::move(image)] {
            if (view)
                view->setImage(image);
        });
    });
}

void ImageView::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
        // The clip is set before drawing, so only the image gets rounded corners.
        painter.setClipPath(clip);
    }
    QSizeF size = image_.deviceIndependentSize();
    // The image is scaled to fit and centred. For example, a 200×100 image in a 100×100 view
    // becomes 100×50, with 25 points free above and below.
    size.scale(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(bounds.center());
    painter.drawImage(target, image_);
}

} // namespace kithbay
