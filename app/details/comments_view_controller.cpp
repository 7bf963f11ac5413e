// The comment editor.
#include "app/details/comments_view_controller.h"

#include "app/details/records.h"

#include "platform/dispatch/queue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace orvanta::details {

namespace {

// The editor's text as it was typed. `toPlainText()` is meant for rich text and hands no-break
// spaces back as plain ones, so the raw text is read instead; only the document's own separators
// between blocks and within them (Return and Shift+Return) are line breaks.
QString typedText(const QPlainTextEdit& editor) {
    QString text = editor.document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

} // namespace

ProjectComnentsViewController::ProjectComnentsViewController(ProjectsController& projectsController, QWidget* parent)
    : QWidget(parent), projectsController_(projectsController) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Notes"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    header->addWidget(saveButton_);
    layout->addLayout(header);
    textView_ = new QPlainTextEdit(this);
    textView_->setTabChangesFocus(true);
    textView_->setMinimumHeight(80);
    layout->addWidget(textView_, 1);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveButtonClicked(); });
    refresh();
}

void ProjectComnentsViewController::setEntity(std::optional<persistence::ObjectID> entity) {
    if (entity == entity_)
        return;
    entity_ = std::move(entity);
    refresh();
}

void ProjectComnentsViewController::refresh() {
    const XcodeEntity* entity = record<XcodeEntity>(projectsController_, entity_);
    const QString comment = entity ? QString::fromStdString(entity->comment().value_or("")) : QString();
    if (typedText(*textView_) != comment)
        textView_->setPlainText(comment);
}

QString ProjectComnentsViewController::text() const { return typedText(*textView_); }

void ProjectComnentsViewController::saveButtonClicked() {
    const XcodeEntity* entity = record<XcodeEntity>(projectsController_, entity_);
    if (entity == nullptr)
        return;
    const QString saved = text();
    const QPointer<ProjectComnentsViewController> self(this);
    auto refused = [self, id = *entity_, saved](std::exception_ptr error) {
        if (!error)
            return;
        // The note the store refused gives way to the stored one; typing since then stays.
        dispatch::Queue::main().async([self, id, saved] {
            if (self && self->entity_ == id && self->text() == saved)
                self->refresh();
        });
    };
    projectsController_.saveComment(saved.toStdString(), *entity, std::move(refused));
}

} // namespace orvanta::details
