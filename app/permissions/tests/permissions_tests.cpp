// The folder panel and the first-run screen on the offscreen platform: the panel's settings, a
// scripted folder choice and a cancelled one, the real dialog answered by a timer, and what the
// screen says of a folder granted before that is gone or replaced.
#include "app/permissions/disk_permissions_panel.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "index/support/text.h"
#include "platform/widgets/testing/scripted_folder_chooser.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace orvanta::permissions {
namespace {

// Each test gets a store from StoreFixture and a scripted folder chooser in place of the dialog.
// The chooser is installed through a static hook on DiskPermissionsPanel, so TearDown must clear
// it; otherwise later tests would be handed a pointer to this fixture's destroyed member.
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
    // Answers each question with the next entry of answers and records every request in asked.
    widgets::testing::ScriptedFolderChooser chooser_;
};

// The panel allows folders only, a single choice and no hidden files. It keeps the accessory view
// open, uses the "Grant Access" prompt and starts at the real home folder.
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
    // controller(false) gives a controller with no root folder, so the screen starts out not
    // ready.
    ProjectsController& projects = controller(false);
    ASSERT_FALSE(projects.isReady());
    DiskPermissionsViewController screen(projects);
    screen.show();
    std::vector<bool> reports;
    screen.onPermissionChanged = [&](bool ready) { reports.push_back(ready); };
    // One queued answer: the chooser's next question is answered with tree_.
    chooser_.answers = {tree_};
    screen.grantButton()->click();

    // A single click asks exactly once. It passes the screen as the parent window, along with the
    // panel's prompt and start folder.
    ASSERT_EQ(chooser_.asked.size(), 1u);
    EXPECT_EQ(chooser_.asked[0].window, &screen);
    EXPECT_EQ(chooser_.asked[0].request.prompt, "Grant Access");
    EXPECT_EQ(chooser_.asked[0].request.startFolder, realHomeDirectoryURL());
    // onPermissionChanged fires once, with true, and the root becomes tree_.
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
    // The two answers are used in turn: the first click gets nullopt (a cancel) and the second
    // gets tree_.
    chooser_.answers = {std::nullopt, tree_};
    screen.grantButton()->click();
    // A cancel still reports, with false, and the controller is left without a root.
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(projects.isReady());
    EXPECT_FALSE(projects.rootURL());
    // The button can be used again; each use reports once.
    screen.grantButton()->click();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(PermissionScreen, TheRealDialogStartsAtHomeAndGrantsTheFolderTheUserPicks) {
    // Removes the fixture's chooser so the click reaches the real QFileDialog.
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
    // Registers a handler for the next modal QFileDialog. It records what the dialog opened with,
    // picks tree_ and accepts, so the click below returns with the dialog already answered.
    testing::whenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        startedIn = dialog.directory().absolutePath();
        prompt = dialog.labelText(QFileDialog::Accept);
        directoriesOnly = dialog.fileMode() == QFileDialog::Directory;
        dialog.selectFile(QString::fromStdString(tree_.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    screen.grantButton()->click();
    // The home folder can be unknown, so the start folder is compared only when one exists.
    if (realHomeDirectoryURL()) {
        EXPECT_EQ(startedIn.toStdString(), realHomeDirectoryURL()->string());
    }
    EXPECT_EQ(prompt, QStringLiteral("Grant Access"));
    EXPECT_TRUE(directoriesOnly);
    EXPECT_TRUE(reported);
    EXPECT_EQ(projects.rootURL(), std::optional<files::Path>(tree_));
}

/// A root-folder keeper that answers what the test says of the folder granted before.
class LostFolderProvider final : public ResourceURLProvider {
public:
    // Keeps the case's answer. url() always answers nullopt and setURL() keeps nothing, so
    // lostFolder() is the only thing this keeper reports.
    explicit LostFolderProvider(std::optional<LostFolder> lost) : lost_(std::move(lost)) {}
    std::optional<files::Path> url() override { return std::nullopt; }
    void setURL(std::optional<files::Path>) override {}
    std::optional<LostFolder> lostFolder() override { return lost_; }

private:
    std::optional<LostFolder> lost_;
};

// A folder granted before that is gone, or replaced at its path, is named on the screen with what
// became of it; without one the screen shows what it always showed.
TEST_F(PermissionScreen, TheScreenSaysWhatBecameOfTheFolderGrantedBefore) {
    const files::Path dev("/home/me/Dev");
    // Each case pairs a lostFolder() answer with the expected label text. No answer gives empty
    // text; gone and replaced each name the path in curly quotes.
    const std::pair<std::optional<LostFolder>, QString> cases[] = {
        {std::nullopt, QString()},
        {LostFolder{LostFolder::Why::gone, dev},
         QStringLiteral("The folder you granted, \u201c/home/me/Dev\u201d, is gone. Its projects stay in the "
                        "index: grant it again once it is back, or choose another folder.")},
        {LostFolder{LostFolder::Why::replaced, dev},
         QStringLiteral(
             "The folder you granted, \u201c/home/me/Dev\u201d, has been replaced by another folder "
             "at the same place, such as a disk that is not mounted. Its projects stay in the index: "
             "grant it again once it is back, or choose another folder.")},
    };
    // Builds a fresh controller and screen for each case, each on its own keeper.
    for (const auto& [lost, text] : cases) {
        ProjectsController projects(
            testing::localComputerQuery(),
            std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storeOptions(1)),
            std::make_unique<LostFolderProvider>(lost), nullptr);
        DiskPermissionsViewController screen(projects);
        screen.resize(600, 400);
        screen.show();
        EXPECT_EQ(screen.lostFolderLabel()->text(), text);
        // The label is visible exactly when it has text.
        EXPECT_EQ(screen.lostFolderLabel()->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            // The whole text shows, between the explanation and the button.
            EXPECT_GE(screen.lostFolderLabel()->height(),
                      screen.lostFolderLabel()->heightForWidth(screen.lostFolderLabel()->width()));
            EXPECT_LT(screen.lostFolderLabel()->geometry().bottom(), screen.grantButton()->geometry().top());
        }
    }
}

// In the narrow middle pane of a small window, and with a folder whose path has no place to break,
// both texts wrap within the screen instead of being cut or asking for more width, and a path that
// looks like markup shows as it stands.
TEST_F(PermissionScreen, ItsTextsWrapWithinANarrowPaneWhateverThePath) {
    // A 200-letter folder name leaves the path no place to break, and "<b>Dev</b>" would show as
    // bold if the label read rich text.
    const files::Path path("/Volumes/" + std::string(200, 'x') + "/<b>Dev</b>");
    ProjectsController projects(
        testing::localComputerQuery(),
        std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storeOptions(1)),
        std::make_unique<LostFolderProvider>(LostFolder{LostFolder::Why::replaced, path}), nullptr);
    // Three widths: narrower than the label's 420-pixel cap, equal to it, and wider.
    for (const int width : {260, 420, 900}) {
        DiskPermissionsViewController screen(projects);
        screen.resize(width, 500);
        screen.show();
        // Lets the layout finish after show() before any sizes are read.
        QApplication::processEvents();
        // Whatever the window width, the screen asks for at most 260 pixels.
        EXPECT_LE(screen.minimumSizeHint().width(), 260) << "at " << width;
        const QList<QLabel*> texts = {screen.findChildren<QLabel*>()};
        for (QLabel* label : texts) {
            // Only visible, non-empty labels that do not wrap are checked here to lie within the
            // screen's width. The lost-folder label is checked separately below.
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().left(40).toStdString());
            EXPECT_LE(label->geometry().right(), screen.width()) << "at " << width;
            EXPECT_GE(label->geometry().left(), 0) << "at " << width;
        }
        QLabel* lost = screen.lostFolderLabel();
        // Plain-text format keeps the markup in the path literal, as the next line checks.
        EXPECT_EQ(lost->textFormat(), Qt::PlainText);
        EXPECT_TRUE(lost->text().contains(QStringLiteral("<b>Dev</b>")));
        // The label never grows past 420 pixels and shrinks with a narrower window: at a width of
        // 260 it must fit in 260.
        EXPECT_LE(lost->width(), std::min(width, 420));
        EXPECT_GE(lost->height(), lost->heightForWidth(lost->width())) << "at " << width;
        EXPECT_LT(lost->geometry().bottom(), screen.grantButton()->geometry().top()) << "at " << width;
    }
}

TEST_F(PermissionScreen, WithoutAShownWindowTheButtonDoesNothing) {
    // The screen is never shown, so there is no window to put the panel on.
    DiskPermissionsViewController screen(controller(false));
    bool reported = false;
    screen.onPermissionChanged = [&](bool) { reported = true; };
    // Calls the handler directly, bypassing the button, to reach its guard.
    screen.grantButtonClicked();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(chooser_.asked.empty());
}

TEST_F(PermissionScreen, OnlyAnOkResponseWithAFolderIsHandedOn) {
    std::vector<std::string> handed;
    const auto onURL = [&](files::Path url) { handed.push_back(url.string()); };
    // Each response pairs a code with an optional folder. Only code 1 with a folder reaches onURL,
    // so code 0 with "/a" and code 1 with no folder are both dropped.
    DiskPermissionsPanel::handleResponse({0, files::Path("/a")}, onURL);
    DiskPermissionsPanel::handleResponse({1, std::nullopt}, onURL);
    DiskPermissionsPanel::handleResponse({1, files::Path("/b")}, onURL);
    EXPECT_EQ(handed, std::vector<std::string>{"/b"});
}

} // namespace
} // namespace orvanta::permissions
