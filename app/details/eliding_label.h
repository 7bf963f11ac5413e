// A one-line label for texts from the store (titles, paths, addresses): shown as plain text on one
// line (`widgets::oneLine`) and shortened in the middle rather than widen the pane; the whole text
// is its tool tip.
#pragma once

#include "app/ui/plain_text.h"
#include "platform/widgets/one_line.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace orvanta::details {

class ElidingLabel final : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text) {
        full_ = widgets::oneLine(text);
        setToolTip(ui::plainToolTip(full_));
        elide();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString full_;
};

} // namespace orvanta::details
