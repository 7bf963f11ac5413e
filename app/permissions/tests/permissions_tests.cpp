// The folder panel and the first-run screen on the offscreen platform, with the panel answered by
// a timer as a user would: its settings, a chosen folder, a cancelled panel.
#include "app/permissions/disk_permissions_panel.h"
#include "app/testing/store_fixture.h"
#include "index/support/text.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

namespace orvanta::permissions {
namespace {

/// Answers the next folder dialog that opens as a modal window: `answer` chooses or cancels.
void whenPanelOpens(std::function<void(QFileDialog&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

class PermissionScreen : public testing::StoreFixture {};

TEST_F(PermissionScreen, ThePanelAsksForOneFolderFromTheRealHomeFolder) {
    const OpenPanel panel = DiskPermissionsPanel::makeOpenPanel();
    EXPECT_TRUE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.canChooseFiles);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.showsHiddenFiles);
    EXPECT_TRUE(panel.isAccessoryViewDisclosed);
    EXPECT_EQ(panel.prompt, QStringLiteral("Grant Access"));
    EXPECT_EQ(panel.directoryURL, realHomeDirectoryURL());
}

TEST_F(PermissionScreen, AChosenFolderBecomesTheRootAndTheScreenReportsIt) {
    ProjectsController& projects = controller(false);
    ASSERT_FALSE(projects.isReady());
    DiskPermissionsViewController screen(projects);
    screen.resize(600, 400);
    screen.show();
    std::vector<bool> reports;
    screen.onPermissionChanged = [&](bool ready) { reports.push_back(ready); };

    QString startedIn;
    QString prompt;
    bool directoriesOnly = false;
    whenPanelOpens([&](QFileDialog& dialog) {
        startedIn = dialog.directory().absolutePath();
        prompt = dialog.labelText(QFileDialog::Accept);
        directoriesOnly = dialog.fileMode() == QFileDialog::Directory;
        dialog.selectFile(QString::fromStdString(tree_.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    screen.grantButton()->click();

    if (realHomeDirectoryURL()) {
        EXPECT_EQ(startedIn.toStdString(), realHomeDirectoryURL()->string());
    }
    EXPECT_EQ(prompt, QStringLiteral("Grant Access"));
    EXPECT_TRUE(directoriesOnly);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(projects.isReady());
    EXPECT_EQ(projects.rootURL(), std::optional<files::Path>(tree_));
}

TEST_F(PermissionScreen, ACancelledPanelReportsNoFolderAndChangesNothing) {
    ProjectsController& projects = controller(false);
    DiskPermissionsViewController screen(projects);
    screen.show();
    std::vector<bool> reports;
    screen.onPermissionChanged = [&](bool ready) { reports.push_back(ready); };
    whenPanelOpens([](QFileDialog& dialog) { dialog.reject(); });
    screen.grantButton()->click();
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(projects.isReady());
    EXPECT_FALSE(projects.rootURL());

    // The button can be used again; each use reports once.
    whenPanelOpens([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(tree_.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    screen.grantButton()->click();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(PermissionScreen, WithoutAShownWindowTheButtonDoesNothing) {
    DiskPermissionsViewController screen(controller(false));
    bool reported = false;
    screen.onPermissionChanged = [&](bool) { reported = true; };
    screen.grantButtonClicked();
    EXPECT_FALSE(reported);
}

TEST_F(PermissionScreen, OnlyAnOkResponseWithAFolderIsHandedOn) {
    std::vector<std::string> handed;
    const auto onURL = [&](files::Path url) { handed.push_back(url.string()); };
    DiskPermissionsPanel::handleResponse({0, files::Path("/a")}, onURL);
    DiskPermissionsPanel::handleResponse({1, std::nullopt}, onURL);
    DiskPermissionsPanel::handleResponse({1, files::Path("/b")}, onURL);
    EXPECT_EQ(handed, std::vector<std::string>{"/b"});
}

} // namespace
} // namespace orvanta::permissions
