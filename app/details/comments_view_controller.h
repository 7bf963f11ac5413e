// The details pane's notes: a text area with the shown item's comment and a button that saves it.
#pragma once

#include "platform/persistence/value.h"

#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace orvanta {
class ProjectsController;
}

namespace orvanta::details {

/// The editor holds the item by identifier. Typing lives in the text area until it is saved: the
/// text is replaced only when another item is assigned, never by assigning the same item again or
/// by a merge, so a save or an index run elsewhere cannot discard what is being typed.
class ProjectComnentsViewController : public QWidget {
    Q_OBJECT
public:
    explicit ProjectComnentsViewController(ProjectsController& projectsController, QWidget* parent = nullptr);

    const std::optional<persistence::ObjectID>& entity() const { return entity_; }
    /// Another item (or none) shows its stored comment; the same item again keeps the text as it
    /// stands.
    void setEntity(std::optional<persistence::ObjectID> entity);

    /// Shows the stored comment of the item (empty text without one, or without an item).
    void refresh();
    /// Writes the whole text, as typed, as the item's comment; without an item, nothing. When the
    /// store refuses it, the editor shows the stored comment again, unless the user has typed on or
    /// moved to another item since.
    void saveButtonClicked();
    /// The text as typed, every character kept (no-break spaces too); line breaks are "\n".
    QString text() const;

    QPlainTextEdit* textView() const { return textView_; }
    QPushButton* saveButton() const { return saveButton_; }

private:
    ProjectsController& projectsController_;
    std::optional<persistence::ObjectID> entity_;
    QPlainTextEdit* textView_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace orvanta::details
