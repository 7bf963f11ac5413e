/*
 * Builds a modal sheet with a name field, a colour well and an error label. On Create it checks
 * the name and asks the project storage to create the tag, passing the chosen colour as a hex
 * string. Failed checks and store errors both go through showMessage and leave the sheet open; a
 * successful store answer accepts the dialog. Between the request and the answer, isCreating_ and
 * the disabled Create button block further requests, and creationFailed restores both. Existing
 * tags are fetched on the first Create and reused afterwards.
 */
#include "app/tags/create_tag_view_controller.h"

#include "app/tags/color_well.h"
#include "app/ui/plain_text.h"
#include "index/support/text.h"
#include "platform/promise/promise.h"
#include "platform/widgets/one_line.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta::tags {

CreateTagViewController::CreateTagViewController(ProjectsController& projectsController, QWidget* parent)
    : QDialog(parent), projectsController_(projectsController) {
    setWindowTitle(QStringLiteral("New Tag"));
    titleTextField_ = new QLineEdit(this);
    titleTextField_->setPlaceholderText(QStringLiteral("Tag name"));
    colorPicker_ = new ColorWell(this);
    // A new colour for every sheet: the user sees at once that tags differ by colour.
    colorPicker_->setColor(Color::random());
    messageLabel_ = ui::plainTextLabel(QString(), this);
    messageLabel_->setWordWrap(true);
    messageLabel_->setStyleSheet(QStringLiteral("color: #d70015;"));
    messageLabel_->setVisible(false);
    createButton_ = new QPushButton(QStringLiteral("Create"), this);
    createButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), titleTextField_);
    form->addRow(QStringLiteral("Colour:"), colorPicker_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(messageLabel_);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(createButton_, &QPushButton::clicked, this, &CreateTagViewController::createButtonClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &CreateTagViewController::cancelButtonClicked);
}

CreateTagViewController* CreateTagViewController::present(ProjectsController& projectsController, QWidget* from) {
    // With no `from`, the sheet has no parent and blocks the whole application instead of one
    // window.
    auto* sheet = new CreateTagViewController(projectsController, from ? from->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(from ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->show();
    sheet->titleTextField_->setFocus();
    return sheet;
}

// The optional tells "not fetched" apart from "fetched, none", so an empty result is kept and not
// fetched again.
const std::vector<Tag*>& CreateTagViewController::existingTags() {
    // Fetched once: the sheet checks against the tags there were when the user first asked.
    if (!existingTags_)
        existingTags_ = projectsController_.fetchTags();
    return *existingTags_;
}

void CreateTagViewController::showMessage(const QString& text) {
    messageLabel_->setVisible(true);
    ui::setPlainText(*messageLabel_, text);
}

void CreateTagViewController::creationFailed(const std::exception_ptr& error) {
    isCreating_ = false;
    createButton_->setEnabled(true);
    showMessage(QString::fromStdString(promise::describe(error)));
}

void CreateTagViewController::createButtonClicked() {
    if (isCreating_)
        return;
    const std::string name = titleTextField_->text().toStdString();
    // An empty name and a name longer than titleMaxLength (20) by characterCount both get the same
    // message.
    if (name.empty() || characterCount(name) > titleMaxLength) {
        showMessage(QStringLiteral("Name should be up to %1 symbols").arg(titleMaxLength));
        return;
    }
    // The duplicate check ignores case: with a tag "Work" already present, the name "work" is
    // refused. Tags whose name is absent are skipped.
    const std::string lowered = lowercased(name);
    for (const Tag* tag : existingTags()) {
        const std::optional<std::string> existing = tag->name();
        if (existing && lowercased(*existing) == lowered) {
            showMessage(QStringLiteral("Tag \"%1\" already exists").arg(widgets::oneLine(name)));
            return;
        }
    }

    isCreating_ = true;
    createButton_->setEnabled(false);
    const std::string color = colorPicker_->color().hexString();
    // The sheet deletes itself when it closes, so it can be gone before the store answers; both
    // callbacks check the guarded pointer before touching it.
    QPointer<CreateTagViewController> self(this);
    // createTag can also throw before any promise exists; the catch sends that through the same
    // creationFailed path, so the Create button is enabled again.
    try {
        projectsController_.storage()
            .createTag(name, color)
            .done([self](const persistence::ObjectID&) {
                if (!self)
                    return;
                self->isCreating_ = false;
                self->accept();
            })
            .catchError(dispatch::Queue::main(), promise::CatchPolicy::allErrors,
                        [self](std::exception_ptr error) {
                            if (self)
                                self->creationFailed(error);
                        });
    } catch (...) {
        creationFailed(std::current_exception());
    }
}

void CreateTagViewController::cancelButtonClicked() {
    reject();
}

} // namespace orvanta::tags
