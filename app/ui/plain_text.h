// Text that comes from a project file, a manifest or the store is shown as it stands: never read
// as markup, whatever it holds ("<b>x</b>" shows those eight characters).
#pragma once

#include <QString>

#include <string>

class QLabel;
class QWidget;

namespace orvanta::ui {

/// Makes the label show its text as plain text from now on and sets `text`.
void setPlainText(QLabel& label, const QString& text);
void setPlainText(QLabel& label, const std::string& text);
/// A new label that shows `text` as plain text.
QLabel* plainTextLabel(const QString& text, QWidget* parent = nullptr);

/// A tool tip (which Qt reads as markup when it looks like markup) that shows `text` as it stands,
/// line breaks and spaces kept; the empty text stays empty, so no tip shows.
QString plainToolTip(const QString& text);

} // namespace orvanta::ui
