// Tests of the push button: its defaults, what each state draws, where title and image go, its size
// and when it redraws; drawn into images on the offscreen platform.
#include "other-apps/push_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <gtest/gtest.h>

namespace {

using kithbay::PushButton;
using kithbay::PushButtonCell;

// Pure primaries, far from the white, black and gray the button draws by default, so `boxOf` finds
// only what a test set.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// Renders into a transparent image, so pixels the button leaves undrawn keep alpha 0; the
// rounded-corner checks rely on this.
QImage draw(PushButton& button, QSize size = {100, 30}) {
    button.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A solid square used as a button image whose drawn box can be measured.
QPixmap filled(QColor colour, QSize size = {16, 16}) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// The box around every pixel that is close to `colour`; empty when there is none.
QRect boxOf(const QImage& image, QColor colour, int tolerance = 60) {
    // Only nearly opaque pixels (alpha above 200) count, which drops antialiased edges. Each
    // channel must differ by less than `tolerance`, so with 60, (200, 30, 30) counts as red.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < tolerance &&
                std::abs(c.green() - colour.green()) < tolerance &&
                std::abs(c.blue() - colour.blue()) < tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Passes only for a fully opaque pixel within 2 per channel of `colour`.
void expectColour(const QImage& image, QPoint at, QColor colour, const char* what) {
    const QColor c = image.pixelColor(at);
    EXPECT_TRUE(std::abs(c.red() - colour.red()) <= 2 && std::abs(c.green() - colour.green()) <= 2 &&
                std::abs(c.blue() - colour.blue()) <= 2 && c.alpha() == 255)
        << what << " at " << at.x() << "," << at.y() << ": " << c.name(QColor::HexArgb).toStdString()
        << " not " << colour.name().toStdString();
}

TEST(PushButton, StartsWithItsEighteenDefaultsReachableByName) {
    PushButton button;
    // Sixteen plain defaults. The highlighted image and the highlighted background make eighteen;
    // the background is checked only as a gray near half intensity.
    const std::pair<const char*, QVariant> defaults[] = {
        {"cornerRadius", 8.0},
        {"verticalBaselineOffset", 0.0},
        {"horizontalContentInset", 0.0},
        {"imageBottomInset", 0.0},
        {"imageRightInset", 0.0},
        {"gradientStartColor", QColor()},
        {"gradientEndColor", QColor()},
        {"gradientStartColorHighlighted", QColor()},
        {"gradientEndColorHighlighted", QColor()},
        {"backgroundColor", QColor(Qt::white)},
        {"titleColor", QColor(Qt::black)},
        {"highlightedTitleColor", QColor(Qt::black)},
        {"disabledBackgroundColor", QColor(Qt::black)},
        {"disabledTitleColor", QColor(Qt::white)},
        {"strokeWidth", 0.0},
        {"strokeColor", QColor(Qt::transparent)},
    };
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(button.property(name), value) << name;
    EXPECT_TRUE(button.property("highlightedImage").value<QPixmap>().isNull());
    const QColor gray = button.property("highlightedBackgroundColor").value<QColor>();
    EXPECT_NEAR(gray.redF(), 0.5, 0.01);
    EXPECT_EQ(gray.red(), gray.green());
    EXPECT_EQ(gray.green(), gray.blue());

    // `setProperty` returns true only for a declared property, so this also proves the names are
    // reachable through the meta-object system.
    ASSERT_TRUE(button.setProperty("cornerRadius", 3.5));
    ASSERT_TRUE(button.setProperty("backgroundColor", kRed));
    EXPECT_EQ(button.cornerRadius(), 3.5);
    EXPECT_EQ(button.backgroundColor(), kRed);
    // Both accessors return the same cell object.
    EXPECT_EQ(button.pushButtonCell(), button.cell());
    EXPECT_NE(button.cell(), nullptr);
}

TEST(PushButton, DefaultsDrawAWhiteRoundedRectangleWithABlackCentredTitle) {
    PushButton button("Go");
    const QImage image = draw(button);
    // (4, 15) and (50, 1) lie inside the radius-8 rounding, while the two opposite corners must
    // stay transparent.
    expectColour(image, {4, 15}, Qt::white, "fill");
    expectColour(image, {50, 1}, Qt::white, "fill");
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is rounded";
    EXPECT_EQ(image.pixelColor(99, 29).alpha(), 0) << "the corner is rounded";
    const QRect title = boxOf(image, Qt::black);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), 50, 2);
    // Nothing green is drawn, so no stroke appears by default.
    EXPECT_TRUE(boxOf(image, kGreen).isEmpty());
}

TEST(PushButton, StateChoosesTheFillAndTitleColours) {
    struct Case {
        const char* name;
        bool enabled;
        bool down;
        QColor fill;
        QColor title;
    };
    // Disabled wins over pressed: both disabled cases use the default black disabled fill and the
    // yellow title.
    const Case cases[] = {
        {"normal", true, false, kBlue, kRed},
        {"highlighted", true, true, kGreen, Qt::white},
        {"disabled", false, false, Qt::black, Qt::yellow},
        {"disabled while highlighted", false, true, Qt::black, Qt::yellow},
    };
    for (const Case& c : cases) {
        PushButton button("MMMM");
        button.setBackgroundColor(kBlue);
        button.setTitleColor(kRed);
        button.setHighlightedBackgroundColor(kGreen);
        button.setHighlightedTitleColor(Qt::white);
        button.setDisabledTitleColor(Qt::yellow);
        button.setEnabled(c.enabled);
        button.setDown(c.down);
        const QImage image = draw(button);
        expectColour(image, {4, 15}, c.fill, c.name);
        EXPECT_FALSE(boxOf(image, c.title, 40).isEmpty()) << c.name;
    }
}

// A gradient is drawn only when both colours of the pair for the current state are set; otherwise
// the plain state fill is used. The gray 128 is the default highlighted background. A 100 × 100
// frame lets the top and bottom rows be sampled far apart.
TEST(PushButton, GradientNeedsBothColoursOfTheCurrentPair) {
    struct Case {
        const char* name;
        bool enabled;
        bool down;
        bool highlightedPair;
        bool onlyStart;
        std::optional<std::pair<QColor, QColor>> gradient; // top, bottom
        QColor fill;
    };
    const Case cases[] = {
        {"both set", true, false, false, false, std::pair{kRed, kBlue}, {}},
        {"only the start", true, false, false, true, std::nullopt, Qt::white},
        {"pressed without a highlighted pair", true, true, false, false, std::nullopt, QColor(128, 128, 128)},
        {"pressed with a highlighted pair", true, true, true, false, std::pair{kGreen, Qt::yellow}, {}},
        {"disabled still draws the gradient", false, false, false, false, std::pair{kRed, kBlue}, {}},
    };
    for (const Case& c : cases) {
        PushButton button;
        button.setGradientStartColor(kRed);
        if (!c.onlyStart)
            button.setGradientEndColor(kBlue);
        if (c.highlightedPair) {
            button.setGradientStartColorHighlighted(kGreen);
            button.setGradientEndColorHighlighted(Qt::yellow);
        }
        button.setEnabled(c.enabled);
        button.setDown(c.down);
        // Only the colour channels that differ between the gradient ends are compared, within 8.
        const QImage image = draw(button, {100, 100});
        if (c.gradient) {
            const QColor top = image.pixelColor(50, 0);
            const QColor bottom = image.pixelColor(50, 99);
            EXPECT_NEAR(top.red(), c.gradient->first.red(), 8) << c.name;
            EXPECT_NEAR(top.green(), c.gradient->first.green(), 8) << c.name;
            EXPECT_NEAR(bottom.blue(), c.gradient->second.blue(), 8) << c.name;
            EXPECT_NEAR(bottom.green(), c.gradient->second.green(), 8) << c.name;
        } else {
            expectColour(image, {50, 2}, c.fill, c.name);
            expectColour(image, {50, 97}, c.fill, c.name);
        }
    }
}

TEST(PushButton, StrokeRunsAlongTheFrameInsetByTheFullWidth) {
    PushButton button;
    button.setStrokeColor(kGreen);
    // With width 0, or below it as checked at the end, no stroke is drawn even though a stroke
    // colour is set.
    EXPECT_TRUE(boxOf(draw(button), kGreen).isEmpty()) << "no stroke at width 0";
    button.setStrokeWidth(2);
    const QImage image = draw(button);
    // The path is the rounded rectangle at (2, 2) of 96 x 26; a line of width 2 covers 1 to 3.
    EXPECT_EQ(boxOf(image, kGreen, 40), QRect(1, 1, 98, 28));
    expectColour(image, {2, 15}, kGreen, "stroke");
    expectColour(image, {15, 2}, kGreen, "stroke");
    // Just inside the stroke the white fill shows.
    expectColour(image, {5, 15}, Qt::white, "inside the stroke");
    button.setStrokeWidth(-1);
    EXPECT_TRUE(boxOf(draw(button), kGreen).isEmpty()) << "no stroke below 0";
}

// With an image, the title starts at inset 4 + image width 16 + right inset 6 = 26, whatever the
// frame's x, and is as wide as the text. Without an image, it spans the frame.
TEST(PushButtonCell, TitleRectangleIsCentredVerticallyOnePointHigh) {
    PushButton button("Title");
    const QFontMetricsF metrics(button.font());
    const qreal th = metrics.size(Qt::TextSingleLine, "Title").height();
    const qreal tw = metrics.size(Qt::TextSingleLine, "Title").width();
    QImage canvas(200, 60, QImage::Format_ARGB32_Premultiplied);
    struct Case {
        QRectF frame;
        qreal offset;
        bool image;
    };
    const Case cases[] = {
        {{0, 0, 100, 30}, 0, false},
        {{10, 20, 100, 31}, 2.5, false},
        {{0, 0, 100, 30}, -1, true},
        {{5, 7, 120, 44}, 0, true},
    };
    for (const Case& c : cases) {
        button.setVerticalBaselineOffset(c.offset);
        button.setHorizontalContentInset(4);
        button.setImageRightInset(6);
        button.setImage(c.image ? filled(kRed) : QPixmap());
        // A new painter on the same canvas for each case, ended when it goes out of scope.
        QPainter painter(&canvas);
        const QRectF drawn = button.cell()->drawTitle("Title", c.frame, painter, button);
        // The frame's own y is not added: the rectangle is placed in the button's coordinates.
        EXPECT_DOUBLE_EQ(drawn.y(), std::round((c.frame.height() - th) / 2) - 1 + c.offset);
        EXPECT_DOUBLE_EQ(drawn.height(), c.frame.height());
        if (c.image) {
            EXPECT_DOUBLE_EQ(drawn.x(), 4 + 16 + 6);
            EXPECT_DOUBLE_EQ(drawn.width(), tw);
        } else {
            EXPECT_DOUBLE_EQ(drawn.x(), c.frame.x());
            EXPECT_DOUBLE_EQ(drawn.width(), c.frame.width());
        }
    }
}

// The title is drawn in the button's own font and title colour. The painter's red pen and 40-point
// font leave no trace: nothing red appears, and the text stays within one line of the button font.
TEST(PushButtonCell, TitleIgnoresThePaintersColourAndFont) {
    PushButton button("WWW");
    button.resize(100, 30);
    QImage canvas(100, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setPen(kRed);
    QFont huge = button.font();
    huge.setPointSize(40);
    painter.setFont(huge);
    button.cell()->drawTitle("WWW", QRectF(0, 0, 100, 30), painter, button);
    painter.end();
    EXPECT_TRUE(boxOf(canvas, kRed, 80).isEmpty());
    const QRect title = boxOf(canvas, Qt::black, 100);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_LT(title.height(), QFontMetrics(button.font()).height() + 1);
}

TEST(PushButtonCell, ImageIsDrawnAtItsOwnSizeOnlyAtTheLeftPosition) {
    PushButton button;
    button.setHorizontalContentInset(4);
    button.setImageBottomInset(2);
    button.setImage(filled(kRed));
    // x = 4, y = (30 - 16) / 2 - 2 = 5
    EXPECT_EQ(boxOf(draw(button), kRed, 10), QRect(4, 5, 16, 16));

    // The highlighted image replaces the normal one at its own 10 × 10 size: y = (30 − 10) / 2 − 2
    // = 8.
    button.setDown(true);
    button.setHighlightedImage(filled(kBlue, {10, 10}));
    EXPECT_EQ(boxOf(draw(button), kBlue, 10), QRect(4, 8, 10, 10));
    button.setDown(false);

    // An image placed above the title is not drawn at all.
    button.setImagePosition(PushButton::ImagePosition::imageAbove);
    const QImage above = draw(button);
    EXPECT_TRUE(boxOf(above, kRed, 10).isEmpty());

    PushButton noImage;
    noImage.setDown(true);
    noImage.setHighlightedImage(filled(kBlue));
    // Without a normal image, the highlighted one is not drawn either.
    EXPECT_TRUE(boxOf(draw(noImage), kBlue, 10).isEmpty()) << "a highlighted image needs an image";
}

TEST(PushButton, IntrinsicWidthAddsTheInsetsAndCountsTheImageWherePlacedOrNot) {
    QPushButton plain("Download");
    PushButton button("Download");
    button.setHorizontalContentInset(10);
    // The width adds twice the horizontal inset to a plain button's hint; the height is the plain
    // one.
    EXPECT_EQ(button.sizeHint(), QSize(plain.sizeHint().width() + 20, plain.sizeHint().height()));

    button.setImageRightInset(3);
    button.setImage(filled(kRed, {20, 12}));
    const qreal title = QFontMetricsF(button.font()).horizontalAdvance("Download");
    // Twice the inset (20) plus the title's advance, the image width (20) and the right inset (3),
    // rounded up.
    const int expected = static_cast<int>(std::ceil(20 + title + 20 + 3));
    EXPECT_EQ(button.sizeHint(), QSize(expected, plain.sizeHint().height()));
    button.setImagePosition(PushButton::ImagePosition::noImage);
    // The image still counts toward the width when its position is `noImage`.
    EXPECT_EQ(button.sizeHint().width(), expected);
}

TEST(PushButton, WithoutItsCellItDrawsAsAPlainButton) {
    PushButton button("Go");
    button.setBackgroundColor(kRed);
    EXPECT_FALSE(boxOf(draw(button), kRed, 10).isEmpty());
    // Without a cell the button draws as a plain push button, so the red background is not used.
    button.setCell(nullptr);
    EXPECT_EQ(button.cell(), nullptr);
    EXPECT_TRUE(boxOf(draw(button), kRed, 10).isEmpty());
}

TEST(PushButtonCell, FocusRingMaskIsTheRoundedFrame) {
    PushButton button;
    button.setCornerRadius(10);
    QImage mask(60, 40, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setBrush(kGreen);
    button.cell()->drawFocusRingMask(QRectF(0, 0, 60, 40), painter, button);
    painter.end();
    // With radius 10 the corner pixel stays clear, while the edges of the rounded frame are filled
    // with the painter's brush.
    EXPECT_EQ(mask.pixelColor(1, 1).alpha(), 0);
    expectColour(mask, {30, 1}, kGreen, "mask");
    expectColour(mask, {1, 20}, kGreen, "mask");
}

TEST(PushButton, PressingHighlightsAndReleasingInsideClicks) {
    PushButton button("Go");
    button.resize(100, 30);
    button.setHighlightedBackgroundColor(kGreen);
    int clicks = 0;
    QObject::connect(&button, &PushButton::clicked, [&] { ++clicks; });
    const QPointF inside(50, 15);
    // A left press inside the button makes it highlighted and drawn with the highlighted fill.
    QMouseEvent press(QEvent::MouseButtonPress, inside, button.mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_TRUE(button.isHighlighted());
    expectColour(draw(button), {4, 15}, kGreen, "pressed");
    QMouseEvent release(QEvent::MouseButtonRelease, inside, button.mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Releasing inside clears the highlight and emits `clicked` once.
    QApplication::sendEvent(&button, &release);
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(clicks, 1);
    expectColour(draw(button), {4, 15}, Qt::white, "released");
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Returning false lets every event still reach the button, so counting does not change its
    // drawing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(PushButton, LookChangesRedrawAtOnceGeometryChangesWait) {
    PushButton button("Go");
    PaintCounter counter;
    button.installEventFilter(&counter);
    button.resize(100, 30);
    button.show();
    // Up to 50 rounds of event processing for the first paint after `show`.
    for (int i = 0; i < 50 && counter.paints == 0; ++i)
        QApplication::processEvents();
    ASSERT_GT(counter.paints, 0) << "the button was never drawn";
    // Five rounds of event processing, so any queued repaint has arrived before counting.
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return counter.paints;
    };
    int before = settle();
    // Radius, insets and offsets are stored without scheduling a repaint; only colour and stroke
    // width changes repaint.
    button.setCornerRadius(2);
    button.setHorizontalContentInset(5);
    button.setVerticalBaselineOffset(1);
    button.setImageBottomInset(1);
    button.setImageRightInset(1);
    EXPECT_EQ(settle(), before) << "geometry values are stored only";
    button.setBackgroundColor(kRed);
    EXPECT_GT(settle(), before) << "a colour redraws";
    before = counter.paints;
    button.setStrokeWidth(1);
    EXPECT_GT(settle(), before) << "the stroke width redraws";
}

} // namespace
