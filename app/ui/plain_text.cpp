// Labels and tool tips that show outside text as plain text.
#include "app/ui/plain_text.h"

#include "platform/widgets/one_line.h"

#include <QPainter>
#include <QStyle>

namespace orvanta::ui {

void setPlainText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

void setPlainText(QLabel& label, const std::string& text) {
    setPlainText(label, QString::fromStdString(text));
}

QLabel* plainTextLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    setPlainText(*label, text);
    return label;
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    // Marked as rich text, with every character escaped, the tip shows exactly the given text.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

ElidedPlainLabel::ElidedPlainLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedPlainLabel::shownText() const {
    const int margins = 2 * margin();
    return fontMetrics().elidedText(widgets::oneLine(text()), Qt::ElideMiddle,
                                    contentsRect().width() - margins);
}

QSize ElidedPlainLabel::sizeHint() const {
    ensurePolished();
    // QLabel would lay out a line feed as a second line, and the label would grow with each.
    const QMargins frame = contentsMargins();
    const int margins = 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(widgets::oneLine(text())) + margins + frame.left() + frame.right(),
            metrics.height() + margins + frame.top() + frame.bottom()};
}

QSize ElidedPlainLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedPlainLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace orvanta::ui
