// The one-folder dialog, run window-modally in a local event loop.
#include "platform/widgets/folder_chooser.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>

namespace widgets {

std::optional<files::Path> DialogFolderChooser::chooseFolder(QWidget* window, const FolderRequest& request) {
    QFileDialog dialog(window);
    dialog.setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // Qt's own dialog: a desktop's native one cannot be driven or checked, and may ignore settings.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    if (!request.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (request.startFolder)
        dialog.setDirectory(QString::fromStdString(request.startFolder->string()));

    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.open();
    if (dialog.isVisible())
        loop.exec();
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return files::Path(QDir::cleanPath(chosen.front()).toStdString());
}

} // namespace widgets
