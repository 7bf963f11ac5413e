// Signal-free updates of controls.
#include "platform/widgets/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace widgets {

// Each helper passes one setter call to `updateSilently`, whose blocker covers the whole lambda.
void setCheckedSilently(QAbstractButton* button, bool checked) {
    updateSilently(button, [checked](QAbstractButton* b) { b->setChecked(checked); });
}

void setCurrentIndexSilently(QComboBox* box, int index) {
    updateSilently(box, [index](QComboBox* b) { b->setCurrentIndex(index); });
}

void setItemsSilently(QComboBox* box, const QStringList& items, int current) {
    // Clearing, adding and selecting run under one blocker, so the interim empty pop-up reports no
    // `currentIndexChanged` either.
    updateSilently(box, [&](QComboBox* b) {
        b->clear();
        b->addItems(items);
        b->setCurrentIndex(current);
    });
}

void setTextSilently(QLineEdit* field, const QString& text) {
    updateSilently(field, [&](QLineEdit* f) { f->setText(text); });
}

} // namespace widgets
