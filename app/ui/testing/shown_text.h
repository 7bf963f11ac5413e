// Test support: what a label or a tool tip shows of its text, markup read as Qt reads it.
#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace orvanta::ui::testing {

/// What a text in this format shows: markup, where Qt takes it as markup (a tool tip is taken as
/// markup when it looks like markup), shows as its text only.
inline QString shown(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shown(const QLabel* label) {
    return label ? shown(label->text(), label->textFormat()) : QStringLiteral("(no label)");
}

} // namespace orvanta::ui::testing
