// An image view that draws its image scaled to fit, optionally clipped to rounded corners, and
// loads remote images in the background.
#pragma once

#include <QImage>
#include <QWidget>

#include <string_view>

namespace kithbay {

class ContentsReader;

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(ContentsReader& reader, QWidget* parent = nullptr);

    QImage image() const { return image_; }
    /// A null image clears the view.
    void setImage(const QImage& image);

    /// Loads the image at an https address in the background and shows it on the main thread. An
    /// address that is not https (or none at all) leaves the image as it is; so does a read that
    /// fails; bytes that are no image clear it. Loads are not cancelled: the last to end wins.
    void setImage(std::string_view urlString);

    /// Clips the drawing to corners of this radius (0: square).
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentsReader* reader_;
    QImage image_;
    qreal cornerRadius_ = 0;
};

} // namespace kithbay
