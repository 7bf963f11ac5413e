// Labels and tool tips that show outside text as plain text.
#include "app/ui/plain_text.h"

#include <QLabel>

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

} // namespace orvanta::ui
