// Setting a control from the record without it telling the store: only the user's action writes.
//
// Store writes connect to the signals that only the user causes (QComboBox::activated,
// QAbstractButton::clicked, QLineEdit::textEdited). Code that rebuilds or sets a control from the
// record (a pop-up rebuilt after a merge, a check box set from the record) goes through these
// helpers, which block the control's signals while it changes, so that even a write connected to a
// change signal (toggled, currentIndexChanged, textChanged) does not run.
#pragma once

#include <QSignalBlocker>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace widgets {

/// Runs `change` on the control with its signals blocked.
template <class Control, class Change> void updateSilently(Control* control, Change&& change) {
    const QSignalBlocker blocker(control);
    change(control);
}

void setCheckedSilently(QAbstractButton* button, bool checked);
void setCurrentIndexSilently(QComboBox* box, int index);
/// Replaces the pop-up's items and selects `current` (-1: none).
void setItemsSilently(QComboBox* box, const QStringList& items, int current);
void setTextSilently(QLineEdit* field, const QString& text);

} // namespace widgets
