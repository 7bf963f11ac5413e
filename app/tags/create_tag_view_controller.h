// The sheet in which the user names a new personal tag and picks its colour.
#pragma once

#include "index/controller/projects_controller.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta::tags {

class ColorWell;

/// Checks the name, creates the tag in the store and closes itself; on a problem it stays open
/// and says what is wrong in `messageLabel`. While one creation is pending, further create
/// requests are ignored, so a double click makes one tag.
class CreateTagViewController : public QDialog {
public:
    explicit CreateTagViewController(ProjectsController& projectsController, QWidget* parent = nullptr);

    /// Shows the sheet over the window of `from`, modal for that window only; it deletes itself
    /// when it closes.
    static CreateTagViewController* present(ProjectsController& projectsController, QWidget* from);

    static constexpr int titleMaxLength = 20;

    QLineEdit* titleTextField() const { return titleTextField_; }
    ColorWell* colorPicker() const { return colorPicker_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QPushButton* createButton() const { return createButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    /// True from a create request that reached the store until the store answered.
    bool isCreating() const { return isCreating_; }

    void createButtonClicked();
    void cancelButtonClicked();

private:
    const std::vector<Tag*>& existingTags();
    void showMessage(const QString& text);
    void creationFailed(const std::exception_ptr& error);

    ProjectsController& projectsController_;
    std::optional<std::vector<Tag*>> existingTags_;
    QLineEdit* titleTextField_ = nullptr;
    ColorWell* colorPicker_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool isCreating_ = false;
};

} // namespace orvanta::tags
