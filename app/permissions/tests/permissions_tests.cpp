// The folder panel and the first-run screen on the offscreen platform: the panel's settings, a
// scripted folder choice and a cancelled one, and the real dialog answered by a timer.
#include "app/permissions/disk_permissions_panel.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "index/support/text.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"

#include <QPushButton>

namespace orvanta::permissions {
namespace {

class PermissionScreen : public testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        DiskPermissionsPanel::setFolderChooser(&chooser_);
    }
    void TearDown() override {
        DiskPermissionsPanel::setFolderChooser(nullptr);
        StoreFixture::TearDown();
    }
    widgets::testing::ScriptedFolderChooser chooser_;
};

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
    screen.show();
    std::vector<bool> reports;
    screen.onPermissionChanged = [&](bool ready) { reports.push_back(ready); };
    chooser_.answers = {tree_};
    screen.grantButton()->click();

    ASSERT_EQ(chooser_.asked.size(), 1u);
    EXPECT_EQ(chooser_.asked[0].window, &screen);
    EXPECT_EQ(chooser_.asked[0].request.prompt, "Grant Access");
    EXPECT_EQ(chooser_.asked[0].request.startFolder, realHomeDirectoryURL());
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
    chooser_.answers = {std::nullopt, tree_};
    screen.grantButton()->click();
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(projects.isReady());
    EXPECT_FALSE(projects.rootURL());
    // The button can be used again; each use reports once.
    screen.grantButton()->click();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(PermissionScreen, TheRealDialogStartsAtHomeAndGrantsTheFolderTheUserPicks) {
    DiskPermissionsPanel::setFolderChooser(nullptr);
    ProjectsController& projects = controller(false);
    DiskPermissionsViewController screen(projects);
    screen.resize(600, 400);
    screen.show();
    bool reported = false;
    screen.onPermissionChanged = [&](bool ready) { reported = ready; };
    QString startedIn;
    QString prompt;
    bool directoriesOnly = false;
    testing::whenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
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
    EXPECT_TRUE(reported);
    EXPECT_EQ(projects.rootURL(), std::optional<files::Path>(tree_));
}

TEST_F(PermissionScreen, WithoutAShownWindowTheButtonDoesNothing) {
    DiskPermissionsViewController screen(controller(false));
    bool reported = false;
    screen.onPermissionChanged = [&](bool) { reported = true; };
    screen.grantButtonClicked();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(chooser_.asked.empty());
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
