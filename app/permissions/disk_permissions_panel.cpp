/*
 * Asks the user for one folder through a folder chooser that can be swapped out, and builds the
 * first-run screen that asks for it. makeOpenPanel fixes the panel's settings and run hands them
 * to runPanel, which turns the chooser's answer into okResponse or 0. handleResponse then passes
 * only an OK result that has a folder to the callback. The screen's grant button drives this path,
 * gives the folder to the projects controller, and then reports whether a folder is now known. A
 * file-scope pointer, set by setFolderChooser, replaces the dialog for every caller until it is
 * set back to null.
 */
#include "app/permissions/disk_permissions_panel.h"

#include "app/ui/views.h"
#include "index/support/text.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::permissions {

OpenPanel DiskPermissionsPanel::makeOpenPanel() {
    OpenPanel panel;
    panel.canChooseDirectories = true;
    panel.canChooseFiles = false;
    panel.allowsMultipleSelection = false;
    panel.showsHiddenFiles = false;
    panel.prompt = QStringLiteral("Grant Access");
    panel.directoryURL = realHomeDirectoryURL();
    panel.isAccessoryViewDisclosed = true;
    return panel;
}

void DiskPermissionsPanel::handleResponse(const PanelResult& result, const std::function<void(files::Path)>& onURL) {
    if (result.response == okResponse && result.url && onURL)
        onURL(*result.url);
}

namespace {
// Shared by all panels; while it is null, folderChooser falls back to its own dialog.
widgets::FolderChooser* chosenChooser = nullptr;
}

widgets::FolderChooser& DiskPermissionsPanel::folderChooser() {
    // Made on the first call and kept for the rest of the process, so a scripted chooser can be
    // set and cleared without rebuilding the dialog.
    static widgets::DialogFolderChooser dialog;
    return chosenChooser ? *chosenChooser : dialog;
}

void DiskPermissionsPanel::setFolderChooser(widgets::FolderChooser* chooser) {
    chosenChooser = chooser;
}

PanelResult DiskPermissionsPanel::runPanel(QWidget* window, const OpenPanel& panel) {
    // A missing or hidden window gives the default result, response 0 with no folder, which
    // handleResponse ignores.
    if (!window || !window->isVisible())
        return {};
    widgets::FolderRequest request;
    request.prompt = panel.prompt.toStdString();
    request.startFolder = panel.directoryURL;
    PanelResult result;
    // Only the prompt and the start folder reach the chooser, and its dialog is modal to the
    // widget's top-level window.
    result.url = folderChooser().chooseFolder(window->window(), request);
    // A chooser that returns no folder, as on cancel, counts as response 0.
    result.response = result.url ? okResponse : 0;
    return result;
}

void DiskPermissionsPanel::run(QWidget* window, const OpenPanel& panel, const std::function<void(files::Path)>& onURL) {
    if (!window || !window->isVisible())
        return;
    handleResponse(runPanel(window, panel), onURL);
}

DiskPermissionsViewController::DiskPermissionsViewController(ProjectsController& projectsController, QWidget* parent)
    : QWidget(parent), projectsController_(projectsController) {
    title_ = new ui::WrappingLabel(QStringLiteral("Choose the folder of your projects"), this);
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title_->setFont(big);
    title_->setAlignment(Qt::AlignCenter);
    // The texts wrap to the room the pane has (the folder's path anywhere), never widen the window
    // and show the path as it stands.
    explanation_ = new ui::WrappingLabel(
        QStringLiteral("Orvanta finds the Xcode projects, workspaces, playgrounds and Swift packages inside one "
                       "folder that you grant it. It only reads that folder and never changes your projects."),
        this);
    explanation_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    explanation_->setMaximumWidth(kTextWidth);
    // Read when the screen is made: the screen shows while the folder is missing.
    lostFolderLabel_ = new ui::WrappingLabel(lostFolderText(projectsController_.rootURLProvider().lostFolder()), this);
    lostFolderLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lostFolderLabel_->setMaximumWidth(kTextWidth);
    lostFolderLabel_->setContentsMargins(0, 8, 0, 0); // apart from the explanation, and no room when hidden
    // An empty text means no folder was lost, so the line takes no room in the layout.
    lostFolderLabel_->setVisible(!lostFolderLabel_->text().isEmpty());
    grantButton_ = new QPushButton(QStringLiteral("Grant Access\u2026"), this);
    grantButton_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addSpacing(8);
    layout->addWidget(explanation_, 0, Qt::AlignHCenter);
    layout->addWidget(lostFolderLabel_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(grantButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(grantButton_, &QPushButton::clicked, this, &DiskPermissionsViewController::grantButtonClicked);
}

void DiskPermissionsViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!layout())
        return;
    // A wrapped text in a centred cell gets no height for its width from the layout: give it the
    // height of the width it will have.
    const QMargins margins = layout()->contentsMargins();
    // Clamped to 1, so a pane narrower than its margins still asks for a positive width.
    const int room = std::max(1, width() - margins.left() - margins.right());
    for (QLabel* label : {title_, explanation_, lostFolderLabel_}) {
        // For example, with room 600, kTextWidth 420 and a hint of 500, the label gets width 420.
        // The title has no maximum of its own, so only the room and its hint limit it.
        const int width = std::min({room, label->maximumWidth(), label->sizeHint().width()});
        // This is set again on every resize, so a narrower pane makes the labels taller instead of
        // clipping their wrapped lines.
        label->setMinimumHeight(label->heightForWidth(width));
    }
}

QString DiskPermissionsViewController::lostFolderText(const std::optional<LostFolder>& lost) {
    if (!lost)
        return {};
    const QString folder = QString::fromStdString(lost->path.string());
    switch (lost->why) {
    case LostFolder::Why::gone:
        return QStringLiteral(
                   "The folder you granted, \u201c%1\u201d, is gone. Its projects stay in the index: "
                   "grant it again once it is back, or choose another folder.")
            .arg(folder);
    case LostFolder::Why::replaced:
        return QStringLiteral(
                   "The folder you granted, \u201c%1\u201d, has been replaced by another folder at "
                   "the same place, such as a disk that is not mounted. Its projects stay in the "
                   "index: grant it again once it is back, or choose another folder.")
            .arg(folder);
    }
    // This is reached only for a Why outside the two cases above; the empty text keeps the line
    // hidden.
    return {};
}

void DiskPermissionsViewController::grantButtonClicked() {
    QWidget* window = this->window();
    if (!window || !window->isVisible())
        return;
    // The chooser runs modally and its event loop may delete this screen, so this guard lets the
    // callback and the report after it skip a deleted screen.
    QPointer<DiskPermissionsViewController> self(this);
    DiskPermissionsPanel::run(window, DiskPermissionsPanel::makeOpenPanel(), [self](files::Path url) {
        if (self)
            self->projectsController_.setRootURL(std::move(url));
    });
    // This runs whether or not a folder was chosen, and isReady tells the listener whether one is
    // now known.
    if (self && self->onPermissionChanged)
        self->onPermissionChanged(self->projectsController_.isReady());
}

} // namespace orvanta::permissions
