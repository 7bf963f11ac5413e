#include "app/permissions/disk_permissions_panel.h"

#include "index/support/text.h"

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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

PanelRunner& DiskPermissionsPanel::runner() {
    static PanelRunner current = &DiskPermissionsPanel::runFileDialog;
    return current;
}

void DiskPermissionsPanel::run(QWidget* window, const OpenPanel& panel, const std::function<void(files::Path)>& onURL) {
    if (!window)
        return;
    handleResponse(runner()(window->window(), panel), onURL);
}

PanelResult DiskPermissionsPanel::runFileDialog(QWidget* window, const OpenPanel& panel) {
    QFileDialog dialog(window);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(panel.canChooseFiles ? QFileDialog::ExistingFile : QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, !panel.canChooseFiles);
    if (panel.showsHiddenFiles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!panel.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (panel.directoryURL)
        dialog.setDirectory(QString::fromStdString(panel.directoryURL->string()));
    PanelResult result;
    result.response = dialog.exec() == QDialog::Accepted ? okResponse : 0;
    const QStringList chosen = dialog.selectedFiles();
    if (result.response == okResponse && !chosen.isEmpty())
        result.url = files::Path(chosen.front().toStdString());
    return result;
}

DiskPermissionsViewController::DiskPermissionsViewController(ProjectsController& projectsController, QWidget* parent)
    : QWidget(parent), projectsController_(projectsController) {
    auto* title = new QLabel(QStringLiteral("Choose the folder of your projects"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto* explanation = new QLabel(
        QStringLiteral("Orvanta finds the Xcode projects, workspaces, playgrounds and Swift packages inside one "
                       "folder that you grant it. It only reads that folder and never changes your projects."),
        this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setMaximumWidth(420);
    grantButton_ = new QPushButton(QStringLiteral("Grant Access\u2026"), this);
    grantButton_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(explanation, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(grantButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(grantButton_, &QPushButton::clicked, this, &DiskPermissionsViewController::grantButtonClicked);
}

void DiskPermissionsViewController::grantButtonClicked() {
    QWidget* window = this->window();
    if (!window || !window->isVisible())
        return;
    QPointer<DiskPermissionsViewController> self(this);
    DiskPermissionsPanel::run(window, DiskPermissionsPanel::makeOpenPanel(), [self](files::Path url) {
        if (self)
            self->projectsController_.setRootURL(std::move(url));
    });
    if (self && self->onPermissionChanged)
        self->onPermissionChanged(self->projectsController_.isReady());
}

} // namespace orvanta::permissions
