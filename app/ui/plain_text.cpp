// Labels and tool tips that show outside text as plain text.
#include "app/ui/plain_text.h"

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
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideMiddle, contentsRect().width() - margins);
}

void ElidedPlainLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace orvanta::ui
