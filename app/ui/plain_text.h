// Text that comes from a project file, a manifest or the store is shown as it stands: never read
// as markup, whatever it holds ("<b>x</b>" shows those eight characters).
#pragma once

#include <QLabel>
#include <QString>

#include <string>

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

/// A one-line label for outside text of any length that never widens its window: it asks for no
/// width of its own and draws its text (plain, on one line as `widgets::oneLine` writes it)
/// shortened in the middle to the width it gets. It is one line tall, whatever its text holds.
/// `text()` stays whole, as it was set.
class ElidedPlainLabel : public QLabel {
public:
    explicit ElidedPlainLabel(QWidget* parent = nullptr);
    /// The text as drawn at the label's present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta::ui
